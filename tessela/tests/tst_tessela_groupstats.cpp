#include "testgraphs.h"

#include <tessela/groupstats.h>

#include <QTest>

#include <random>
#include <vector>

namespace {

using tessela::groupstats::NbsOptions;

// One 2 x 2 matrix per subject whose single edge has the given value.
std::vector<Eigen::MatrixXf> oneEdge(const std::vector<float> &values)
{
    std::vector<Eigen::MatrixXf> matrices;
    for (float v : values)
        matrices.push_back(graph(2, {{0, 1, v}}));
    return matrices;
}

// A study of `perGroup` + `perGroup` subjects with independent normal edges;
// with `effect` > 0 the edges among nodes 0 .. 4 of the first group are
// raised by that many standard deviations.
std::vector<Eigen::MatrixXf> study(int n, int perGroup, float effect, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<Eigen::MatrixXf> matrices;
    for (int s = 0; s < 2 * perGroup; ++s) {
        Eigen::MatrixXf M = Eigen::MatrixXf::Zero(n, n);
        for (int j = 1; j < n; ++j) {
            for (int i = 0; i < j; ++i) {
                M(i, j) = noise(rng) + (s < perGroup && j < 5 ? effect : 0.0f);
                M(j, i) = M(i, j);
            }
        }
        matrices.push_back(M);
    }
    return matrices;
}

std::vector<bool> halves(int perGroup)
{
    std::vector<bool> first(size_t(2 * perGroup), false);
    std::fill(first.begin(), first.begin() + perGroup, true);
    return first;
}

} // namespace

class TestTesselaGroupStats : public QObject
{
    Q_OBJECT

private slots:
    void edgeT();
    void badGroups_data();
    void badGroups();
    void nbsFindsPlantedComponent();
    void nbsFalsePositivesAtNominalRate();
    void nbsIndependentOfThreads();
    void permutationTest();
    void falseDiscoveryRate();
};

void TestTesselaGroupStats::edgeT()
{
    // Groups 1, 2, 3 and 4, 5, 6: difference -3, pooled variance 1, so
    // t = -3 / sqrt(2/3) (scipy.stats.ttest_ind: -3.6742346).
    std::string error;
    const Eigen::MatrixXf t = tessela::groupstats::edge_t(oneEdge({1, 2, 3, 4, 5, 6}),
                                                          {true, true, true, false, false, false}, error);
    QCOMPARE(QString::fromStdString(error), QString());
    QVERIFY(std::abs(t(0, 1) + 3.6742346f) < 1e-5f);
    QCOMPARE(t(1, 0), t(0, 1));
    QCOMPARE(t(0, 0), 0.0f);
    // Labels in any order: the same t from the same split. Values near 1e4
    // differ in their last digits only; centring keeps their t exact.
    const Eigen::MatrixXf shifted = tessela::groupstats::edge_t(
        oneEdge({10005, 10001, 10006, 10002, 10004, 10003}), {false, true, false, true, false, true}, error);
    QVERIFY(std::abs(shifted(0, 1) + 3.6742346f) < 1e-4f);
}

void TestTesselaGroupStats::badGroups_data()
{
    QTest::addColumn<std::vector<Eigen::MatrixXf>>("matrices");
    QTest::addColumn<std::vector<bool>>("first");
    QTest::addColumn<QString>("error");

    QTest::newRow("one in a group") << oneEdge({1, 2, 3}) << std::vector<bool>{true, false, false}
                                    << "each group needs at least two subjects (the groups have 1 and 2)";
    QTest::newRow("labels and subjects differ") << oneEdge({1, 2, 3, 4}) << std::vector<bool>{true, false}
                                                << "there are 4 subjects but 2 group labels";
    std::vector<Eigen::MatrixXf> mixed = oneEdge({1, 2, 3});
    mixed.push_back(Eigen::MatrixXf::Zero(3, 3));
    QTest::newRow("sizes differ") << mixed << std::vector<bool>{true, true, false, false}
                                  << "matrix 4 is 3 x 3, the first is 2 x 2";
}

Q_DECLARE_METATYPE(std::vector<Eigen::MatrixXf>)
Q_DECLARE_METATYPE(std::vector<bool>)

void TestTesselaGroupStats::badGroups()
{
    QFETCH(std::vector<Eigen::MatrixXf>, matrices);
    QFETCH(std::vector<bool>, first);
    QFETCH(QString, error);
    std::string message;
    QCOMPARE(tessela::groupstats::edge_t(matrices, first, message).size(), Eigen::Index(0));
    QCOMPARE(QString::fromStdString(message), error);
    const auto nbs = tessela::groupstats::nbs(matrices, first);
    QCOMPARE(QString::fromStdString(nbs.error), error);
    QVERIFY(nbs.components.empty());
}

void TestTesselaGroupStats::nbsFindsPlantedComponent()
{
    // 20 nodes, 12 + 12 subjects, the 10 edges among nodes 0-4 raised by 2 sd
    // in the first group (t about 4.9 on average against the threshold 3).
    NbsOptions options;
    options.permutations = 500;
    options.seed = 1;
    const auto result = tessela::groupstats::nbs(study(20, 12, 2.0f, 42), halves(12), options);
    QVERIFY(result.error.empty());
    QVERIFY(!result.components.empty());
    const tessela::groupstats::Component &found = result.components.front();
    QCOMPARE(found.direction, 1);
    QVERIFY2(found.p < 0.01, QByteArray::number(found.p).constData());
    int planted = 0;
    for (const auto &[i, j] : found.edges)
        planted += (i < 5 && j < 5);
    QVERIFY2(planted >= 8, QByteArray::number(planted).constData());
    QVERIFY(int(found.edges.size()) - planted <= 2); // chance edges at |t| > 3 are rare
    for (size_t c = 1; c < result.components.size(); ++c)
        QVERIFY(result.components[c].p >= 0.05);

    const Eigen::MatrixXf mask = tessela::groupstats::significant_edges(result, 20, 0.05);
    QCOMPARE(int(mask.sum()), 2 * int(found.edges.size()));
    QCOMPARE(mask(found.edges.front().first, found.edges.front().second), 1.0f);
}

void TestTesselaGroupStats::nbsFalsePositivesAtNominalRate()
{
    // Exchangeable groups: over 200 null studies a component is significant at
    // 0.05 in about 10 for each direction; the 99.9 % range of that binomial
    // count is 2 to 21. A threshold of 2 leaves components in most studies.
    NbsOptions options;
    options.threshold = 2.0;
    options.permutations = 99;
    options.threads = 1;
    int positives[2] = {0, 0};
    for (unsigned s = 0; s < 200; ++s) {
        options.seed = s;
        const auto result = tessela::groupstats::nbs(study(20, 8, 0.0f, 1000 + s), halves(8), options);
        bool hit[2] = {false, false};
        for (const auto &c : result.components)
            hit[c.direction > 0 ? 0 : 1] |= c.p < 0.05;
        positives[0] += hit[0];
        positives[1] += hit[1];
    }
    for (int count : positives)
        QVERIFY2(count >= 2 && count <= 21, (QByteArray::number(positives[0]) + " " + QByteArray::number(positives[1])).constData());
}

void TestTesselaGroupStats::nbsIndependentOfThreads()
{
    NbsOptions options;
    options.permutations = 300; // several batches
    options.threshold = 2.5;
    options.seed = 9;
    options.threads = 1;
    const auto one = tessela::groupstats::nbs(study(12, 6, 1.0f, 3), halves(6), options);
    options.threads = 5;
    const auto five = tessela::groupstats::nbs(study(12, 6, 1.0f, 3), halves(6), options);
    QCOMPARE(five.largestPositive, one.largestPositive);
    QCOMPARE(five.largestNegative, one.largestNegative);
    QCOMPARE(five.components.size(), one.components.size());
}

void TestTesselaGroupStats::permutationTest()
{
    // Columns: 1, 2 | 3, 4 (difference -2); the same shifted; a column with NaN.
    // Of the 6 splits of four subjects into two pairs, 2 reach |difference| >= 2,
    // so p tends to 1/3.
    Eigen::MatrixXd values(4, 3);
    values << 1, 101, 0, 2, 102, std::nan(""), 3, 103, 0, 4, 104, 1;
    const auto r = tessela::groupstats::permutation_test(values, {true, true, false, false}, 20000, 4);
    QVERIFY(r.error.empty());
    QCOMPARE(r.difference[0], -2.0);
    QVERIFY2(std::abs(r.p[0] - 1.0 / 3.0) < 0.015, QByteArray::number(r.p[0]).constData());
    QCOMPARE(r.p[1], r.p[0]);
    QVERIFY(std::isnan(r.difference[2]) && std::isnan(r.p[2]) && std::isnan(r.q[2]));
    QCOMPARE(r.q[0], r.p[0]); // two equal p values: BH leaves them as they are

    QCOMPARE(QString::fromStdString(tessela::groupstats::permutation_test(values, {true, false, false, false}).error),
             QString("each group needs at least two subjects (the groups have 1 and 3)"));
}

void TestTesselaGroupStats::falseDiscoveryRate()
{
    // Sorted 0.005, 0.01, 0.03, 0.04 of m = 4: 0.02, 0.02, 0.04, 0.04
    // (R: p.adjust(c(0.01, 0.04, 0.03, 0.005), "BH")); NaN is left out of m.
    const std::vector<double> q = tessela::groupstats::fdr({0.01, 0.04, std::nan(""), 0.03, 0.005});
    const std::vector<double> expected = {0.02, 0.04, std::nan(""), 0.04, 0.02};
    QCOMPARE(q.size(), expected.size());
    for (size_t k = 0; k < q.size(); ++k)
        QVERIFY(std::isnan(expected[k]) ? std::isnan(q[k]) : std::abs(q[k] - expected[k]) < 1e-12);
    // A large p is capped at 1 and monotonicity runs from the top.
    const std::vector<double> capped = tessela::groupstats::fdr({0.9, 0.8});
    QCOMPARE(capped[0], 0.9);
    QCOMPARE(capped[1], 0.9);
    QVERIFY(tessela::groupstats::fdr({}).empty());
}

QTEST_GUILESS_MAIN(TestTesselaGroupStats)
#include "tst_tessela_groupstats.moc"
