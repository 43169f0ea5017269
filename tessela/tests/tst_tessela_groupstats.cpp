#include "testgraphs.h"

#include <tessela/groupstats.h>

#include <QTest>

#include <algorithm>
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

Q_DECLARE_METATYPE(std::vector<Eigen::MatrixXf>)
Q_DECLARE_METATYPE(std::vector<bool>)
Q_DECLARE_METATYPE(tessela::groupstats::Tail)

class TestTesselaGroupStats : public QObject
{
    Q_OBJECT

private slots:
    void edgeT();
    void edgeTAgainstDirectSums_data();
    void edgeTAgainstDirectSums();
    void edgePermutationP();
    void nanEdgeTakesNoPart();
    void badGroups_data();
    void badGroups();
    void nbsFindsPlantedComponent();
    void nbsFalsePositivesAtNominalRate_data();
    void nbsFalsePositivesAtNominalRate();
    void nbsOneSidedMissesTheOtherDirection();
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

void TestTesselaGroupStats::edgeTAgainstDirectSums_data()
{
    QTest::addColumn<int>("inFirst");
    QTest::addColumn<int>("inSecond");
    QTest::addColumn<float>("offset");
    QTest::newRow("equal groups") << 10 << 10 << 0.0f;
    QTest::newRow("unequal groups") << 3 << 17 << 0.0f;
    QTest::newRow("smallest groups") << 2 << 2 << 0.0f;
    QTest::newRow("large offset") << 7 << 5 << 500.0f;
}

void TestTesselaGroupStats::edgeTAgainstDirectSums()
{
    // Student's t with pooled variance, from two-pass means and sums of
    // squares in double precision, for every edge of a 9-node graph; labels
    // shuffled so that subject order does not line up with the groups.
    QFETCH(int, inFirst);
    QFETCH(int, inSecond);
    QFETCH(float, offset);
    const int n = 9, subjects = inFirst + inSecond;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<Eigen::MatrixXf> matrices;
    std::vector<bool> first(size_t(subjects), false);
    std::fill(first.begin(), first.begin() + inFirst, true);
    std::shuffle(first.begin(), first.end(), rng);
    for (int s = 0; s < subjects; ++s) {
        Eigen::MatrixXf M = Eigen::MatrixXf::Zero(n, n);
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                M(i, j) = M(j, i) = offset + noise(rng) * float(1 + i) + (first[size_t(s)] ? 0.3f * float(j) : 0.0f);
        matrices.push_back(M);
    }
    std::string error;
    const Eigen::MatrixXf t = tessela::groupstats::edge_t(matrices, first, error);
    QVERIFY(error.empty());
    for (int j = 1; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double mean[2] = {0, 0}, squares[2] = {0, 0};
            double count[2] = {double(inSecond), double(inFirst)};
            for (int s = 0; s < subjects; ++s)
                mean[first[size_t(s)]] += double(matrices[size_t(s)](i, j)) / count[first[size_t(s)]];
            for (int s = 0; s < subjects; ++s)
                squares[first[size_t(s)]] += std::pow(double(matrices[size_t(s)](i, j)) - mean[first[size_t(s)]], 2);
            const double pooled = (squares[0] + squares[1]) / double(subjects - 2);
            const double expected = (mean[1] - mean[0]) / std::sqrt(pooled * (1.0 / inFirst + 1.0 / inSecond));
            QVERIFY2(std::abs(double(t(i, j)) - expected) <= 1e-5 * std::max(1.0, std::abs(expected)),
                     qPrintable(QStringLiteral("edge %1-%2: %3, expected %4").arg(i).arg(j).arg(t(i, j)).arg(expected)));
            QCOMPARE(t(j, i), t(i, j));
        }
    }
}

void TestTesselaGroupStats::edgePermutationP()
{
    // 1, 2, 3 | 4, 5, 6 is the most extreme of the 20 splits of six subjects
    // into two threes, with its mirror image: the two-sided p tends to 2/20,
    // the one-sided p of the direction it lies in to 1/20, the other to 1.
    const std::vector<bool> first{true, true, true, false, false, false};
    for (const auto &[tail, expected] : {std::pair{tessela::groupstats::Tail::Both, 0.1},
                                         std::pair{tessela::groupstats::Tail::SecondGreater, 0.05},
                                         std::pair{tessela::groupstats::Tail::FirstGreater, 1.0}}) {
        NbsOptions options;
        options.permutations = 20000;
        options.tail = tail;
        const auto result = tessela::groupstats::nbs(oneEdge({1, 2, 3, 4, 5, 6}), first, options);
        QVERIFY(result.error.empty());
        QVERIFY2(std::abs(result.p(0, 1) - expected) < 0.01, QByteArray::number(result.p(0, 1)).constData());
        QCOMPARE(result.p(1, 0), result.p(0, 1));
        QCOMPARE(result.p(0, 0), 0.0f);
    }
}

void TestTesselaGroupStats::nanEdgeTakesNoPart()
{
    // Edge 0-1 is NaN in one subject (a segment left empty): its t and p are
    // NaN and it joins no component; edge 1-2 separates the groups fully.
    std::vector<Eigen::MatrixXf> matrices;
    for (int s = 0; s < 6; ++s)
        matrices.push_back(graph(3, {{0, 1, s == 2 ? NAN : 10.0f}, {1, 2, float(s < 3 ? 10 + s : s)}, {0, 2, float(s % 2)}}));
    NbsOptions options;
    options.permutations = 100;
    options.threshold = 2.0;
    const auto result = tessela::groupstats::nbs(matrices, {true, true, true, false, false, false}, options);
    QVERIFY(result.error.empty());
    QVERIFY(std::isnan(result.t(0, 1)) && std::isnan(result.p(0, 1)));
    QVERIFY(std::isfinite(result.t(1, 2)) && std::isfinite(result.p(1, 2)));
    QCOMPARE(result.components.size(), size_t(1));
    QCOMPARE(result.components.front().edges, (std::vector<std::pair<int, int>>{{1, 2}}));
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

void TestTesselaGroupStats::nbsFalsePositivesAtNominalRate_data()
{
    QTest::addColumn<tessela::groupstats::Tail>("tail");
    QTest::newRow("both directions") << tessela::groupstats::Tail::Both;
    QTest::newRow("first greater") << tessela::groupstats::Tail::FirstGreater;
    QTest::newRow("second greater") << tessela::groupstats::Tail::SecondGreater;
}

void TestTesselaGroupStats::nbsFalsePositivesAtNominalRate()
{
    // Exchangeable groups: with 99 permutations p <= 0.05 has probability
    // 0.05 (a little less, as equal component sizes tie), so over 1000 null
    // studies about 50 have such a component, whichever the tail (for both,
    // over both directions together: counting each direction against its own
    // null gives about 80). The 99.9 % range of that binomial count is 27 to
    // 73. A threshold of 2 leaves components in most studies.
    QFETCH(tessela::groupstats::Tail, tail);
    NbsOptions options;
    options.threshold = 2.0;
    options.permutations = 99;
    options.threads = 1;
    options.tail = tail;
    int positives = 0;
    for (unsigned s = 0; s < 1000; ++s) {
        options.seed = s;
        const auto result = tessela::groupstats::nbs(study(20, 8, 0.0f, 1000 + s), halves(8), options);
        positives += std::any_of(result.components.begin(), result.components.end(),
                                 [](const tessela::groupstats::Component &c) { return c.p <= 0.05; });
    }
    QVERIFY2(positives >= 27 && positives <= 73, QByteArray::number(positives).constData());
}

void TestTesselaGroupStats::nbsOneSidedMissesTheOtherDirection()
{
    // The planted study of nbsFindsPlantedComponent, looked at from the other side.
    NbsOptions options;
    options.permutations = 200;
    options.seed = 1;
    options.tail = tessela::groupstats::Tail::SecondGreater;
    const auto result = tessela::groupstats::nbs(study(20, 12, 2.0f, 42), halves(12), options);
    QVERIFY(result.error.empty());
    for (const auto &c : result.components) {
        QCOMPARE(c.direction, -1);
        QVERIFY(c.p >= 0.05);
    }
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
    QVERIFY(five.p == one.p);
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
