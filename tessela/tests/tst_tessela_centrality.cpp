#include "testgraphs.h"

#include <tessela/tessela.h>
#include <tessela/threads.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const float noValue = std::numeric_limits<float>::quiet_NaN();

// Betweenness by its definition for graphs without ties: the share of the
// ordered pairs (s, t) of other nodes with d(s, v) + d(v, t) = d(s, t), from
// Floyd-Warshall distances in double precision.
Eigen::VectorXf pairsThrough(const Eigen::MatrixXf &W)
{
    const int n = int(W.rows());
    const double inf = std::numeric_limits<double>::infinity();
    Eigen::MatrixXd D = Eigen::MatrixXd::Constant(n, n, inf);
    for (int j = 0; j < n; ++j) {
        D(j, j) = 0.0;
        for (int i = 0; i < j; ++i) {
            if (W(i, j) > 0)
                D(i, j) = D(j, i) = 1.0 / double(W(i, j));
        }
    }
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                D(i, j) = std::min(D(i, j), D(i, k) + D(k, j));
    Eigen::VectorXf b = Eigen::VectorXf::Zero(n);
    for (int v = 0; v < n; ++v) {
        double count = 0;
        for (int s = 0; s < n; ++s)
            for (int t = 0; t < n; ++t)
                if (s != v && t != v && s != t && D(s, t) < inf
                    && std::abs(D(s, v) + D(v, t) - D(s, t)) <= 1e-9 * D(s, t))
                    ++count;
        b[v] = float(count / (double(n - 1) * double(n - 2)));
    }
    return b;
}

// The nodes left after repeatedly removing those whose degree (or strength)
// among the others left is below the threshold.
std::vector<bool> survivors(const Eigen::MatrixXf &W, double threshold, bool strengths)
{
    const int n = int(W.rows());
    std::vector<bool> in(size_t(n), true);
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            if (!in[size_t(i)])
                continue;
            double total = 0;
            for (int j = 0; j < n; ++j)
                if (j != i && in[size_t(j)] && W(std::min(i, j), std::max(i, j)) > 0)
                    total += strengths ? double(W(std::min(i, j), std::max(i, j))) : 1.0;
            if (total < threshold) {
                in[size_t(i)] = false;
                changed = true;
            }
        }
    }
    return in;
}

void compareScalar(float actual, float expected)
{
    if (std::isnan(expected))
        QVERIFY2(std::isnan(actual), qPrintable(QString::number(double(actual))));
    else
        QVERIFY2(std::abs(actual - expected) <= 1e-6f * std::max(1.0f, std::abs(expected)),
                 qPrintable(QString("got %1, expected %2").arg(double(actual)).arg(double(expected))));
}

} // namespace

class TestTesselaCentrality : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { tessela::set_thread_count(0); }
    void betweenness_data();
    void betweenness();
    void betweennessByDefinition_data();
    void betweennessByDefinition();
    void betweennessIndependentOfThreads();
    void transitivity_data();
    void transitivity();
    void assortativity_data();
    void assortativity();
    void cores_data();
    void cores();
    void coresByDefinition();
};

void TestTesselaCentrality::betweenness_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Eigen::VectorXf>("expected");

    // 0 - 1 - 2 - 3: 1 and 2 each lie on two of the three pairs of other nodes.
    QTest::newRow("path") << graph(4, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}) << vec({0, 2.f / 3, 2.f / 3, 0});
    //    1   2
    //     \ /
    //      0       the centre is on every path between leaves
    //     / \      .
    //    3   4
    QTest::newRow("star") << graph(5, {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {0, 4, 2}}) << vec({1, 0, 0, 0, 0});
    //      1
    //  1 /   \ 1       0-2 directly is 1/0.25 = 4 long, through 1 only 2:
    //   0 ----- 2      weights are strengths, not lengths
    //      0.25
    QTest::newRow("weak shortcut") << graph(3, {{0, 1, 1}, {1, 2, 1}, {0, 2, 0.25f}}) << vec({0, 1, 0});
    QTest::newRow("strong shortcut") << graph(3, {{0, 1, 1}, {1, 2, 1}, {0, 2, 4}}) << vec({0, 0, 0});
    //  0 - 1
    //  |   |     two shortest paths for each opposite pair: half of each
    //  3 - 2     through either middle node
    QTest::newRow("square: tied paths share")
        << graph(4, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 3, 1}}) << vec({1.f / 6, 1.f / 6, 1.f / 6, 1.f / 6});
    //  0 -0.5- 1 -0.5- 2     ties only when summed: 2 + 2 = 4 = 1 / 0.25,
    //   \_____0.25_____/     so 0-2 has two shortest paths
    QTest::newRow("tie of a path and an edge")
        << graph(3, {{0, 1, 0.5f}, {1, 2, 0.5f}, {0, 2, 0.25f}}) << vec({0, 0.5f, 0});
    // Triangle 0-1-2 (weights 1, 2, 4) with a tail 0-3: 0-1 runs through 2
    // (0.25 + 0.5 < 1), 1-3 through 2 and 0, 2-3 through 0.
    QTest::newRow("triangle with tail")
        << graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}}) << vec({2.f / 3, 0, 2.f / 3, 0});
    // 0 - 1 - 2 and 3 - 4: unconnected pairs add nothing, but are counted.
    QTest::newRow("two components") << graph(5, {{0, 1, 1}, {1, 2, 1}, {3, 4, 1}}) << vec({0, 1.f / 6, 0, 0, 0});
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(4, 4)) << vec({0, 0, 0, 0});
    QTest::newRow("two nodes") << graph(2, {{0, 1, 1}}) << vec({0, 0});
    QTest::newRow("no nodes") << Eigen::MatrixXf(0, 0) << Eigen::VectorXf();
}

void TestTesselaCentrality::betweenness()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::VectorXf, expected);
    COMPARE_VEC(tessela::betweenness_centrality(W), expected);
}

void TestTesselaCentrality::betweennessByDefinition_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::newRow("dense 40") << randomGraph(40, 1.0, 11);
    QTest::newRow("sparse 60") << randomGraph(60, 0.1, 12);
    QTest::newRow("fragmented 50") << randomGraph(50, 0.03, 13);
    // Large enough to be shared between threads.
    QTest::newRow("dense 210") << randomGraph(210, 0.9, 14);
}

void TestTesselaCentrality::betweennessByDefinition()
{
    QFETCH(Eigen::MatrixXf, W);
    COMPARE_VEC(tessela::betweenness_centrality(W), pairsThrough(W));
}

void TestTesselaCentrality::betweennessIndependentOfThreads()
{
    const Eigen::MatrixXf W = randomGraph(260, 0.5, 21);
    const Eigen::VectorXf shared = tessela::betweenness_centrality(W);
    tessela::set_thread_count(1);
    QVERIFY(tessela::betweenness_centrality(W) == shared);
}

void TestTesselaCentrality::transitivity_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<float>("expected");

    QTest::newRow("complete") << complete(5, 0.4f) << 1.0f;
    // Triangle 0-1-2 with a pendant 3 at 0, equal weights: 3 triangles x 3 over
    // 3 + 1 + 1 connected triples (Newman's transitivity).
    QTest::newRow("triangle with pendant") << graph(4, {{0, 1, 1}, {1, 2, 1}, {0, 2, 1}, {0, 3, 1}}) << 0.6f;
    // The same with weights 1, 2, 4 on the triangle: each ordered pair of the
    // triangle gives (1 * 2 * 4 / 4^3)^(1/3) = 1/2, so 6 * 1/2 over 6 + 2 + 2.
    QTest::newRow("weighted triangle with pendant") << graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}}) << 0.3f;
    QTest::newRow("star: triples, no triangle") << graph(4, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}}) << 0.0f;
    QTest::newRow("single edge") << graph(3, {{0, 1, 1}}) << 0.0f;
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << 0.0f;
    QTest::newRow("not square") << Eigen::MatrixXf(Eigen::MatrixXf::Ones(2, 3)) << noValue;
}

void TestTesselaCentrality::transitivity()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(float, expected);
    compareScalar(tessela::transitivity(W), expected);
}

void TestTesselaCentrality::assortativity_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<float>("expected");

    // Every edge joins the centre (3) to a leaf (1).
    QTest::newRow("star") << graph(4, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}}) << -1.0f;
    // 0 - 1 - 2 - 3: ends (1, 2) four times, (2, 2) twice.
    QTest::newRow("path") << graph(4, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}) << -0.5f;
    // 0 -1- 1 -3- 2: strengths 1, 4, 3; ends (1, 4), (4, 3) both ways, mean 3:
    // (2 (-2)(1) + 2 (1)(0)) / (4 + 1 + 1 + 0). Degrees alone would give -1.
    QTest::newRow("weighted path") << graph(3, {{0, 1, 1}, {1, 2, 3}}) << -2.0f / 3.0f;
    // 0 -1- 1   2 -3- 3: like joins like.
    QTest::newRow("two unequal edges") << graph(4, {{0, 1, 1}, {2, 3, 3}}) << 1.0f;
    QTest::newRow("ring: all strengths equal")
        << graph(5, {{0, 1, 0.3f}, {1, 2, 0.3f}, {2, 3, 0.3f}, {3, 4, 0.3f}, {0, 4, 0.3f}}) << noValue;
    // Each node has one edge of each weight, summed in a different order.
    std::vector<Edge> circulant;
    for (int i = 0; i < 7; ++i)
        for (const auto &[offset, w] : {std::pair{1, 1.0f}, {2, 3e-9f}, {3, 0.7f}})
            circulant.push_back({i, (i + offset) % 7, w});
    QTest::newRow("circulant: strengths equal but for rounding") << graph(7, circulant) << noValue;
    QTest::newRow("single edge") << graph(3, {{0, 1, 2}}) << noValue;
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << noValue;
}

void TestTesselaCentrality::assortativity()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(float, expected);
    compareScalar(tessela::assortativity(W), expected);
}

void TestTesselaCentrality::cores_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Eigen::VectorXf>("k");
    QTest::addColumn<Eigen::VectorXf>("s");

    //      1
    //  1 /   \ 2      strengths 6, 3, 6, 1: 3 goes at 1, then 1 at 3,
    //   0 --4-- 2     leaving 0 and 2 with 4 each
    //   |
    //  1|
    //   3
    QTest::newRow("triangle with tail")
        << graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}}) << vec({2, 2, 2, 1}) << vec({4, 3, 4, 1});
    // K4 with a pendant 4 at node 0, equal weights: s-cores are k-cores.
    QTest::newRow("K4 with pendant")
        << graph(5, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 3, 1}, {0, 4, 1}})
        << vec({3, 3, 3, 3, 1}) << vec({3, 3, 3, 3, 1});
    // A star with leaves of weight 1, 2, 3: the leaves go one by one, and the
    // centre keeps the level at which the last one went.
    QTest::newRow("weighted star") << graph(4, {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}}) << vec({1, 1, 1, 1})
                                   << vec({3, 1, 2, 3});
    QTest::newRow("isolated node") << graph(3, {{0, 1, 0.5f}}) << vec({1, 1, 0}) << vec({0.5f, 0.5f, 0});
    QTest::newRow("no nodes") << Eigen::MatrixXf(0, 0) << Eigen::VectorXf() << Eigen::VectorXf();
}

void TestTesselaCentrality::cores()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::VectorXf, k);
    QFETCH(Eigen::VectorXf, s);
    COMPARE_VEC(tessela::k_core(W), k);
    COMPARE_VEC(tessela::s_core(W), s);
}

void TestTesselaCentrality::coresByDefinition()
{
    // A node's core is the largest threshold at which pruning keeps it.
    for (const auto &[n, density, seed] : {std::tuple{30, 0.2, 31u}, {40, 0.6, 32u}, {25, 0.05, 33u}}) {
        const Eigen::MatrixXf W = randomGraph(n, density, seed);
        const Eigen::VectorXf k = tessela::k_core(W), s = tessela::s_core(W);
        for (int i = 0; i < n; ++i) {
            const QByteArray where = QByteArray::number(seed) + ", node " + QByteArray::number(i);
            QVERIFY2(survivors(W, k[i], false)[size_t(i)], where.constData());
            QVERIFY2(!survivors(W, k[i] + 1, false)[size_t(i)], where.constData());
            QVERIFY2(survivors(W, double(s[i]) * (1 - 1e-6), true)[size_t(i)], where.constData());
            QVERIFY2(!survivors(W, double(s[i]) * (1 + 1e-6) + 1e-30, true)[size_t(i)], where.constData());
        }
    }
}

QTEST_APPLESS_MAIN(TestTesselaCentrality)
#include "tst_tessela_centrality.moc"
