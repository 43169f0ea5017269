// General linear models of results in memory: covariates found and adjusted
// for, two groups as a model, the same numbers as the two-sample statistics
// on any number of threads, and what the models refuse.

#include "core/groupmodel.h"

#include <tessela/groupstats.h>

#include <QTest>

#include <cmath>
#include <functional>
#include <random>

// QFETCH and addColumn keep values in a QVariant, which needs this type registered. The macro must
// stand at global scope, outside the unnamed namespace, and before its first use.
Q_DECLARE_METATYPE(std::function<void(core::ModelTest &)>)

namespace {

using Change = std::function<void(core::ModelTest &)>;

// Eight nodes give 8 * 7 / 2 = 28 edges, of which the 6 among N0 .. N3 are planted.
constexpr int Nodes = 8;
constexpr int Subjects = 40;

// The edges among N0, N1, N2 and N3: what the effects below raise.
bool planted(int i, int j)
{
    return i < 4 && j < 4;
}

// Two parallel lists with one entry per subject: group is 1 for a patient and 0 for a control, age
// is in years.
struct Cohort
{
    std::vector<double> group, age;
};

// Forty subjects, the first twenty patients. With `confounded` the patients
// are older; the edges among N0 .. N3 rise by `groupEffect` in the patients
// and by `ageEffect` per decade of age.
Cohort cohort(bool confounded, unsigned seed)
{
    // A fixed seed makes the cohort repeatable. One number is drawn per subject whether or not the
    // ages are confounded, so the same seed gives the same spread in both cases.
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Cohort c;
    for (int s = 0; s < Subjects; ++s) {
        const bool patient = s < Subjects / 2;
        c.group.push_back(patient ? 1.0 : 0.0);
        // Ages scatter around 40 with a standard deviation of 8. Confounding moves the patients to
        // about 52 and the controls to about 28, 24 years or 2.4 decades apart.
        c.age.push_back(40 + 8 * normal(rng) + (confounded ? (patient ? 12.0 : -12.0) : 0.0));
    }
    return c;
}

// Builds a complete model for a cohort: one design row, one noisy matrix and one subject entry for
// each person, and a contrast for each effect. The noise has a generator of its own, so the
// effects can be changed while the noise stays the same for a given seed. Tests that need
// something else alter the returned value.
core::ModelTest model(const Cohort &c, double groupEffect, double ageEffect, bool withAge, unsigned seed)
{
    core::ModelTest test;
    test.columns = withAge ? QStringList{"intercept", "group[patients]", "age"} : QStringList{"intercept", "group[patients]"};
    // resize leaves the entries unset; the loop below fills all two or three columns, in the order
    // of the names above.
    test.design.resize(Subjects, test.columns.size());
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int s = 0; s < Subjects; ++s) {
        test.design(s, 0) = 1.0;
        test.design(s, 1) = c.group[size_t(s)];
        if (withAge)
            test.design(s, 2) = c.age[size_t(s)];
        core::GroupSubject subject;
        // Padded to two digits: sub-01 to sub-40.
        subject.name = QStringLiteral("sub-%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < Nodes; ++k)
            subject.nodeLabels.append(QStringLiteral("N%1").arg(k));
        // The matrix stays symmetric with a zero diagonal, as the loop draws one number per pair
        // and writes it to both halves. On a planted edge, a patient aged 50 with effects 1.6 and
        // 1.4 gets 1.6 + 1.4 * (50 - 40) / 10 = 3.0 on top of the noise.
        Eigen::MatrixXf m = Eigen::MatrixXf::Zero(Nodes, Nodes);
        for (int j = 1; j < Nodes; ++j)
            for (int i = 0; i < j; ++i)
                m(i, j) = m(j, i) = noise(rng)
                                    + float(planted(i, j) ? groupEffect * c.group[size_t(s)]
                                                                + ageEffect * (c.age[size_t(s)] - 40) / 10
                                                          : 0.0);
        // Segments and matrices are parallel lists; here both have a single entry.
        subject.segments = QStringList{"run"};
        subject.matrices = {m};
        test.subjects.append(subject);
    }
    // A t contrast that picks out a single coefficient: one row of zeros with a 1 at the given
    // column. The number of weights must equal the number of design columns.
    const auto contrast = [&](const QString &name, int column) {
        core::ModelContrast c;
        c.name = name;
        c.weights = Eigen::MatrixXd::Zero(1, test.columns.size());
        c.weights(0, column) = 1.0;
        return c;
    };
    test.contrasts = {contrast("group", 1)};
    // The age contrast, at index 1, exists just when the age column does; the refusal rows below
    // change contrasts[1] and so need a model with age.
    if (withAge)
        test.contrasts.append(contrast("age", 2));
    test.features = QStringList{"strength"};
    test.parameters.permutations = 999;
    test.parameters.seed = 3;
    test.threads = 2;
    return test;
}

// Returns a reference into the statistics passed in, which must outlive it. A contrast name that
// is not found gives the first segment, so the list must not be empty.
const core::SegmentStatistics &segmentOf(const core::GroupStatistics &statistics, const QString &contrast)
{
    for (const core::SegmentStatistics &segment : statistics.segments) {
        if (segment.contrast == contrast)
            return segment;
    }
    return statistics.segments.first();
}

// The planted component, found with p < 0.05, and nothing else significant.
bool findsThePlanted(const core::SegmentStatistics &segment)
{
    // Reads the first two components alone, so it counts on the list being ordered with the
    // strongest evidence first.
    if (segment.components.isEmpty() || !segment.components.first().significant)
        return false;
    // The component need not hold all six planted edges, but a stray one fails it: N0-N3 is
    // accepted, N2-N5 is not.
    for (const auto &[i, j] : segment.components.first().component.edges) {
        if (!planted(i, j))
            return false;
    }
    return segment.components.size() < 2 || !segment.components.at(1).significant;
}

bool findsNothing(const core::SegmentStatistics &segment)
{
    // Components may still be listed, as long as the first is not significant.
    return segment.components.isEmpty() || !segment.components.first().significant;
}

} // namespace

// Every test builds its own model from fixed seeds, so results repeat from run to run and no test
// depends on another.
class TestGroupModel : public QObject
{
    Q_OBJECT

private slots:
    // Whether the planted effects are found, the group's with and without age beside it.
    void effectsAndCovariates_data()
    {
        QTest::addColumn<bool>("confounded");
        QTest::addColumn<double>("groupEffect");
        QTest::addColumn<double>("ageEffect");
        QTest::addColumn<bool>("withAge");
        QTest::addColumn<bool>("groupFound");
        QTest::addColumn<bool>("ageFound");
        QTest::newRow("an age effect is found") << false << 0.0 << 1.4 << true << false << true;
        QTest::newRow("a group effect survives age") << false << 1.6 << 0.0 << true << true << false;
        QTest::newRow("both at once") << false << 1.6 << 1.4 << true << true << true;
        // No group effect is planted, yet one must be found: the patients are about 24 years
        // older, which at 1.0 per decade lifts their planted edges by about 2.4.
        QTest::newRow("age alone, the groups of other ages") << true << 0.0 << 1.0 << false << true << false;
        // The same data with an age column: the difference now belongs to age, and the group
        // contrast must come out empty.
        QTest::newRow("age beside the groups explains it") << true << 0.0 << 1.0 << true << false << true;
    }

    void effectsAndCovariates()
    {
        QFETCH(bool, confounded);
        QFETCH(double, groupEffect);
        QFETCH(double, ageEffect);
        QFETCH(bool, withAge);
        QFETCH(bool, groupFound);
        QFETCH(bool, ageFound);
        // The result is kept in a named variable because the segments below are references into
        // it.
        const core::Result<core::GroupStatistics> result =
            core::testModel(model(cohort(confounded, 7), groupEffect, ageEffect, withAge, 11));
        QVERIFY2(result, qPrintable(result.error().reason));
        const core::SegmentStatistics &group = segmentOf(result.value(), "group");
        QVERIFY(groupFound ? findsThePlanted(group) : findsNothing(group));
        if (withAge) {
            const core::SegmentStatistics &age = segmentOf(result.value(), "age");
            QVERIFY(ageFound ? findsThePlanted(age) : findsNothing(age));
        }
        // The features follow: N0's strength holds the planted edges.
        const core::FeatureTest &n0 = group.features.first();
        QCOMPARE(n0.node, QStringLiteral("N0"));
        // Three of N0's seven edges are planted, so its strength must be significant exactly when
        // the component is.
        QCOMPARE(n0.significant, groupFound);
    }

    // Two groups through compareGroups are the model of their indicator:
    // the same numbers, and the two-sample statistic's own t and p.
    void twoGroupsAreAModel()
    {
        // Without an age column the design is the intercept and the group indicator, the same two
        // columns compareGroups is expected to build.
        const core::ModelTest test = model(cohort(false, 5), 1.2, 0.0, false, 13);
        core::GroupComparison comparison;
        comparison.groups = QStringList{"patients", "controls"};
        comparison.features = test.features;
        comparison.parameters = test.parameters;
        // A thread count other than the model's 2; the numbers must agree all the same.
        comparison.threads = 3;
        for (int s = 0; s < Subjects; ++s) {
            core::GroupSubject subject = test.subjects.at(s);
            // The first half gets group 0, the patients, matching the 1 in the model's indicator.
            // Swapping the two would turn the sign of the statistic.
            subject.group = s < Subjects / 2 ? 0 : 1;
            comparison.subjects.append(subject);
        }
        const core::Result<core::GroupStatistics> groups = core::compareGroups(comparison);
        const core::Result<core::GroupStatistics> glm = core::testModel(test);
        QVERIFY2(groups && glm, qPrintable(groups ? glm.error().reason : groups.error().reason));
        const core::SegmentStatistics &a = groups.value().segments.first(), &b = glm.value().segments.first();
        QCOMPARE(a.contrast, QStringLiteral("patients-controls"));
        QCOMPARE(groups.value().columns, (QStringList{"intercept", "group[patients]"}));
        QCOMPARE(a.statistic, b.statistic);
        // Sizes are compared before the loops, which index both lists by the same position.
        QCOMPARE(a.edges.size(), b.edges.size());
        for (int e = 0; e < a.edges.size(); ++e)
            QCOMPARE(a.edges.at(e).p, b.edges.at(e).p);
        QCOMPARE(a.components.size(), b.components.size());
        QCOMPARE(a.components.first().component.p, b.components.first().component.p);
        for (int f = 0; f < a.features.size(); ++f)
            QCOMPARE(a.features.at(f).p, b.features.at(f).p);

        // Student's t and the same relabellings as the two-sample statistic's.
        std::vector<Eigen::MatrixXf> matrices;
        // True marks a member of the first group, here the patients, in the order of the matrices.
        std::vector<bool> first;
        for (const core::GroupSubject &subject : comparison.subjects) {
            matrices.push_back(subject.matrices.first());
            first.push_back(subject.group == 0);
        }
        // Permutation count and seed must be the model's own, or the relabellings and with them
        // the p values would differ.
        tessela::groupstats::NbsOptions options;
        options.permutations = test.parameters.permutations;
        options.seed = std::uint64_t(test.parameters.seed);
        const tessela::groupstats::NbsResult student = tessela::groupstats::nbs(matrices, first, options);
        QVERIFY(student.error.empty());
        // The t values are floats reached by different arithmetic, so they may differ by rounding.
        // The bound grows with t: at t = 4 it is 1e-5 * 5 = 5e-5, and near zero it stays at 1e-5.
        QVERIFY(((student.t - a.statistic).array().abs() <= 1e-5f * (1.0f + student.t.array().abs())).all());
        for (const core::EdgeTest &edge : a.edges)
            QCOMPARE(float(edge.p), student.p(edge.i, edge.j)); // the two-sample p is kept as a float
        QCOMPARE(a.components.first().component.p, student.components.front().p);
    }

    // The seed alone decides: one thread and four give the same numbers.
    void threadsChangeNothing()
    {
        core::ModelTest test = model(cohort(false, 9), 0.8, 0.8, true, 17);
        test.parameters.componentSize = tessela::glm::ComponentSize::Intensity;
        // The same object is tested twice with nothing but the thread count changed in between.
        test.threads = 1;
        const core::Result<core::GroupStatistics> one = core::testModel(test);
        test.threads = 4;
        const core::Result<core::GroupStatistics> four = core::testModel(test);
        QVERIFY(one && four);
        // With age in the model there are two contrasts, so this loop covers more than one
        // segment.
        for (int s = 0; s < one.value().segments.size(); ++s) {
            const core::SegmentStatistics &a = one.value().segments.at(s), &b = four.value().segments.at(s);
            for (int e = 0; e < a.edges.size(); ++e)
                QCOMPARE(a.edges.at(e).p, b.edges.at(e).p);
            QCOMPARE(a.components.size(), b.components.size());
            for (int c = 0; c < a.components.size(); ++c)
                QCOMPARE(a.components.at(c).component.p, b.components.at(c).component.p);
        }
    }

    // A one-sample test (the intercept alone) flips signs; is the network connected at all?
    void theMeanIsTestedBySignFlips()
    {
        core::ModelTest test = model(cohort(false, 2), 0.0, 0.0, false, 19);
        // Column names, design and contrast weights have to shrink together, since a mismatch
        // between them is refused.
        test.columns = QStringList{"intercept"};
        test.design = Eigen::MatrixXd::Ones(Subjects, 1);
        test.contrasts.first().weights = Eigen::MatrixXd::Ones(1, 1);
        // The planted edges now have a mean near 1 with noise of standard deviation 1, so over 40
        // subjects t is about the square root of 40, or 6.3.
        for (core::GroupSubject &subject : test.subjects)
            subject.matrices.first().topLeftCorner(4, 4).array() += 1.0f;
        const core::Result<core::GroupStatistics> result = core::testModel(test);
        QVERIFY2(result, qPrintable(result.error().reason));
        // With a constant column alone, reordering the subjects leaves the fit unchanged, so there
        // is nothing to permute and signs are flipped instead.
        QCOMPARE(result.value().contrasts.first().exchange, tessela::glm::Exchange::SignFlips);
        QVERIFY(findsThePlanted(result.value().segments.first()));
    }

    // Each row spoils one thing in a valid model and gives the whole message expected, so a change
    // of wording in the library has to be made here too.
    void refusals_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("reason");
        // Column 2 is age; it is overwritten with twice the group indicator, and the message must
        // name both columns.
        QTest::newRow("a column twice") << Change([](core::ModelTest &t) {
            t.design.col(2) = t.design.col(1) * 2.0;
        }) << "the design's columns are not independent: age is a multiple of group[patients] for every subject "
              "taking part; leave one of them out";
        QTest::newRow("a contrast too short") << Change([](core::ModelTest &t) {
            t.contrasts[1].weights = Eigen::RowVector2d(0, 1);
        }) << "contrast age has 2 weights for the 3 columns intercept, group[patients], age";
        // Two independent rows are fine for an F contrast; the refusal comes from the flag f being
        // left unset.
        QTest::newRow("a t contrast of two rows") << Change([](core::ModelTest &t) {
            t.contrasts[1].weights = Eigen::MatrixXd::Identity(2, 3);
        }) << "contrast age has 2 rows; a t contrast has one (several rows are an F test)";
        // Both rows become 0, 0, 1, so the second adds nothing and the rank is 1.
        QTest::newRow("dependent rows of an F contrast") << Change([](core::ModelTest &t) {
            t.contrasts[1].f = true;
            t.contrasts[1].weights = Eigen::MatrixXd::Zero(2, 3);
            t.contrasts[1].weights.col(2).setOnes();
        }) << "contrast age, segment run: the contrast's 2 rows are not independent (their rank is 1)";
        QTest::newRow("two contrasts of one name")
            << Change([](core::ModelTest &t) { t.contrasts[1].name = "group"; })
            << "two contrasts are named \"group\"; each needs a name of its own";
        QTest::newRow("a row too few") << Change([](core::ModelTest &t) { t.subjects.removeLast(); })
                                       << "the design has 40 rows for 39 subjects; one row per subject";
        QTest::newRow("as many columns as subjects")
            << Change([](core::ModelTest &t) {
                   // eval copies the three rows before the assignment; without it the design would
                   // be resized while it is still being read.
                   t.design = t.design.topRows(3).eval();
                   // The three left are all patients, so the group column equals the intercept as
                   // well. The expected text shows that the count has to be reported ahead of the
                   // dependence.
                   t.subjects = t.subjects.mid(0, 3);
               })
            << "Design: the design has 3 columns for 3 subjects; a fit needs more subjects than columns.";
    }

    void refusals()
    {
        QFETCH(Change, change);
        QFETCH(QString, reason);
        core::ModelTest test = model(cohort(false, 1), 0.0, 0.0, true, 23);
        // Nine permutations will do, since a refusal is expected and no p value is read.
        test.parameters.permutations = 9;
        // Applied to a fresh model for each row, so one row's damage does not reach the next.
        change(test);
        const core::Result<core::GroupStatistics> result = core::testModel(test);
        QVERIFY(!result);
        QCOMPARE(result.error().reason, reason);
    }
};

QTEST_APPLESS_MAIN(TestGroupModel)
#include "tst_groupmodel.moc"
