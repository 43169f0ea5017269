// The group tests on results in memory: what they find, which subjects take
// part, and what they refuse. The batch tool's tables from the same API are
// checked in tests/batch/tst_batch_groupstats.cpp.

#include "core/groupstatistics.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <random>
#include <utility>

// Lets the test table hold functions as column values; it has to come before the first addColumn
// or QFETCH of the type, at global scope.
Q_DECLARE_METATYPE(std::function<void(core::GroupComparison &)>)

namespace {

using Change = std::function<void(core::GroupComparison &)>;

constexpr int Nodes = 8;

// Six subjects per group of noisy weights on 8 nodes; in the first group the
// triangle of N0, N1 and N2 is stronger by `planted` in the segment "task" only.
core::GroupComparison comparison(float planted = 0.6f)
{
    // Called without arguments, this gives equal data each time, because the generator starts from
    // a constant seed. The tests rely on that when they call it again to recompute or compare a
    // result.
    core::GroupComparison c;
    c.groups = QStringList{"patients", "controls"};
    // Three kinds of feature: strength has a value per node, global_efficiency one per matrix, and
    // rich_club yields no test, as the feature count below shows.
    c.features = QStringList{"strength", "global_efficiency", "rich_club"};
    c.parameters.threshold = 3.0;
    c.parameters.permutations = 499;
    c.parameters.seed = 11;
    std::mt19937 rng(5);
    // Weights lie between 0.2 and 0.4. With the default 0.6 added, the planted edges reach 0.8 to
    // 1.0, clear of all the controls' values.
    std::uniform_real_distribution<float> noise(0.2f, 0.4f);
    for (int s = 0; s < 12; ++s) {
        core::GroupSubject subject;
        subject.name = QStringLiteral("s%1").arg(s);
        subject.group = s < 6 ? 0 : 1;
        for (int k = 0; k < Nodes; ++k)
            subject.nodeLabels.append(QStringLiteral("N%1").arg(k));
        // The order fixes the indices used by the tests: matrix and segment 0 are rest, 1 is task.
        for (const char *segment : {"rest", "task"}) {
            Eigen::MatrixXf m = Eigen::MatrixXf::Zero(Nodes, Nodes);
            for (int j = 1; j < Nodes; ++j)
                for (int i = 0; i < j; ++i)
                    m(i, j) = m(j, i) = noise(rng);
            if (subject.group == 0 && QLatin1String(segment) == QLatin1String("task")) {
                // The old weight is read before both halves are written, so the matrix stays
                // symmetric and the increase is added once.
                for (const auto &[i, j] : {std::pair{0, 1}, {0, 2}, {1, 2}})
                    m(i, j) = m(j, i) = m(i, j) + planted;
            }
            subject.segments.append(QLatin1String(segment));
            subject.matrices.append(m);
        }
        c.subjects.append(subject);
    }
    return c;
}

} // namespace

// One test checks the findings in detail; the others vary the same comparison and look at who
// takes part and what is refused.
class TestGroupStatistics : public QObject
{
    Q_OBJECT

private slots:
    void findsThePlantedEdge()
    {
        const core::Result<core::GroupStatistics> result = core::compareGroups(comparison());
        QVERIFY2(result, qPrintable(result.error().reason));
        const core::GroupStatistics &statistics = result.value();
        // One contrast times two segments.
        QCOMPARE(statistics.segments.size(), 2);
        QCOMPARE(statistics.segments.at(0).segment, QStringLiteral("rest"));
        for (const core::SegmentStatistics &segment : statistics.segments) {
            // Every edge once, column by column.
            QCOMPARE(segment.edges.size(), Nodes * (Nodes - 1) / 2);
            // Column by column means N0-N1, N0-N2, N1-N2, N0-N3 and so on, so index 1 is the pair
            // 0, 2 and i is the smaller node.
            QCOMPARE(segment.edges.at(1).i, 0);
            QCOMPARE(segment.edges.at(1).j, 2);
            QCOMPARE(segment.contrast, QStringLiteral("patients-controls"));
            for (const core::EdgeTest &edge : segment.edges)
                QCOMPARE(edge.statistic, segment.statistic(edge.i, edge.j));
        }
        const core::SegmentStatistics &task = statistics.segments.at(1);
        // The first edge is N0-N1, one of the three planted.
        QVERIFY(task.edges.first().statistic > 3.0f);
        QVERIFY(task.edges.first().q < 0.05);
        // At least the three planted edges pass the threshold; noise may add others.
        QVERIFY(task.supraThreshold >= 3);
        const core::ComponentTest &component = task.components.first();
        QVERIFY(component.significant);
        // Direction 1 goes with the patients, the first group, having the stronger edges.
        QCOMPARE(component.component.direction, 1);
        QCOMPARE(component.nodes, (QStringList{"N0", "N1", "N2"}));
        const Eigen::MatrixXf matrix = core::componentMatrix(component.component, task.statistic);
        // The edge is stored as 1, 2 in the statistic; reading it as 2, 1 shows that the matrix
        // fills both halves.
        QCOMPARE(matrix(2, 1), task.statistic(1, 2));
        QCOMPARE(matrix(3, 4), 0.0f);
        // Three edges, each entered twice, and zero elsewhere.
        QCOMPARE((matrix.array() != 0).count(), Eigen::Index(6));
        QVERIFY(statistics.segments.at(0).components.isEmpty()
                || !statistics.segments.at(0).components.first().significant);

        // Global efficiency once, then strength per node; levels are not tested.
        QCOMPARE(task.features.size(), 1 + Nodes);
        // The whole-matrix feature comes before the per-node one, although strength was asked for
        // first. Its node is empty because it belongs to none.
        QCOMPARE(task.features.first().feature, QStringLiteral("global_efficiency"));
        QVERIFY(task.features.first().node.isEmpty());
        const core::FeatureTest &n0 = task.features.at(1);
        QCOMPARE(n0.feature, QStringLiteral("strength"));
        QCOMPARE(n0.node, QStringLiteral("N0"));
        // Its estimate is the difference of the group means of N0's strength.
        const core::GroupComparison c = comparison();
        double sum[2] = {0, 0};
        // A row sum is the node's strength, as the diagonal is zero. Index 1 is the task segment,
        // and the group number picks the total to add to.
        for (const core::GroupSubject &subject : c.subjects)
            sum[subject.group] += double(subject.matrices.at(1).row(0).sum());
        // Six subjects per group, hence the division by 6. Two of N0's edges are planted, so the
        // difference is near 2 * 0.6 = 1.2.
        QVERIFY(std::abs(n0.estimate - (sum[0] - sum[1]) / 6.0) < 1e-5);
        QVERIFY(n0.estimate > 0);
    }

    void takesPartOnlyInAGroup()
    {
        core::GroupComparison c = comparison();
        core::GroupSubject outsider = c.subjects.first();
        outsider.name = QStringLiteral("outsider");
        // Group -1 means in neither group. The other label and the single 2 x 2 matrix would be
        // refused in a subject that takes part, so success here shows they were not looked at.
        outsider.group = -1;
        outsider.nodeLabels = QStringList{"other"};
        outsider.matrices = {Eigen::MatrixXf::Ones(2, 2)};
        // Inserted in the middle rather than at the end, so the subjects after it move by one and
        // must still be matched with their own groups.
        c.subjects.insert(3, outsider);
        const core::Result<core::GroupStatistics> with = core::compareGroups(c);
        QVERIFY2(with, qPrintable(with.error().reason));
        QVERIFY(!with.value().subjects.contains("outsider"));
        // The statistic has to equal that of the comparison without the outsider, entry by entry.
        QCOMPARE(with.value().segments.at(1).statistic, core::compareGroups(comparison()).value().segments.at(1).statistic);
    }

    void refusals_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parameters out of range")
            << Change([](core::GroupComparison &c) { c.parameters.permutations = 0; })
            << "Permutations: expected a whole number of permutations from 1 to 10000000, such as 5000.";
        // Subjects s7 to s11 leave, and s6 is the one control left.
        QTest::newRow("a group of one") << Change([](core::GroupComparison &c) {
            for (int s = 7; s < 12; ++s)
                c.subjects[s].group = -1;
        }) << "group \"controls\" has 1 subject; each group needs at least two";
        // Subjects are checked against the first one, s0, so the message names the odd subject and
        // then the reference.
        QTest::newRow("other nodes") << Change([](core::GroupComparison &c) { c.subjects[4].nodeLabels[2] = "X"; })
                                     << "s4 has the seeds N0, N1, X, N3, N4, N5, N6, N7, s0 has N0, N1, N2, N3, N4, N5, N6, N7; "
                                        "the tests compare the same regions in every subject";
        // Segment and matrix are removed together to keep the two lists parallel; the refusal is
        // then about the segment itself.
        QTest::newRow("a segment missing") << Change([](core::GroupComparison &c) {
            c.subjects[2].segments.removeLast();
            c.subjects[2].matrices.removeLast();
        }) << "s2 has the segments rest, s0 has rest, task; the tests compare segment by segment, so every subject "
              "needs the same ones";
        // The number of segments still agrees with s0, so the names have to be compared and not
        // just counted.
        QTest::newRow("a segment twice") << Change([](core::GroupComparison &c) { c.subjects[2].segments[1] = "rest"; })
                                         << "s2 has the segments rest, rest, s0 has rest, task; the tests compare "
                                            "segment by segment, so every subject needs the same ones";
        // The labels still say eight nodes, and index 1 makes the message name the segment task.
        QTest::newRow("a matrix of another size")
            << Change([](core::GroupComparison &c) { c.subjects[5].matrices[1] = Eigen::MatrixXf::Zero(4, 4); })
            << "s5: the matrix of segment task is 4 x 4, but there are 8 nodes";
    }

    void refusals()
    {
        QFETCH(Change, change);
        QFETCH(QString, reason);
        core::GroupComparison c = comparison();
        // The change works on this row's own copy, before anything is computed.
        change(c);
        const core::Result<core::GroupStatistics> result = core::compareGroups(c);
        // Checked first, because the error is read on the next line and exists only when there is
        // no value.
        QVERIFY(!result);
        QCOMPARE(result.error().reason, reason);
    }
};

// No application object is created, which suffices here: the tests compute in memory and need no
// event loop.
QTEST_APPLESS_MAIN(TestGroupStatistics)
#include "tst_groupstatistics.moc"
