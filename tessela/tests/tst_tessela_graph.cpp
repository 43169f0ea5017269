/*
 * Checks tessela's graph measures, spanning trees, spectral distances and running time warnings.
 * Expected values come from small graphs worked out by hand, from closed formulas, or from a
 * second computation such as a union-find or a plain Kruskal. Other tests need no expected values:
 * they check relations between measures, or that spoiled input gives the same result as clean
 * input. Tests with a _data function run once for each row of its table, and random graphs are
 * built from fixed seed numbers.
 */
#include "testgraphs.h"

#include <tessela/features.h>
#include <tessela/tessela.h>

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Counts connected components with a union-find: it starts at n and drops by one whenever an edge
// joins two separate sets. Edges 0-1 and 2-3 among four nodes give 4 - 2 = 2. Only entries above
// the diagonal are read, and NaN is no edge because NaN > 0 is false. An empty matrix gives 0.
int components(const Eigen::MatrixXf &W)
{
    const int n = int(W.rows());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    // Returns the root of x and points each node on the way straight at it, which keeps later
    // lookups short. It is a std::function because a lambda has no name of its own to call itself
    // by.
    std::function<int(int)> find = [&](int x) { return parent[size_t(x)] == x ? x : parent[size_t(x)] = find(parent[size_t(x)]); };
    int count = n;
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            if (W(i, j) > 0 && find(i) != find(j)) {
                // Links root to root. Changing the parent of i itself would tear i away from the
                // rest of its set.
                parent[size_t(find(i))] = find(j);
                --count;
            }
    return count;
}

} // namespace

class TestTesselaGraph : public QObject
{
    Q_OBJECT

private slots:
    void knownGraphs_data();
    void knownGraphs();
    void clusteringOfTriangles_data();
    void clusteringOfTriangles();
    void invariants_data();
    void invariants();
    void badEntriesAreNoEdges_data();
    void badEntriesAreNoEdges();
    void eigenvectorCentrality_data();
    void eigenvectorCentrality();
    void spanningTreeKeepsStrongestEdges();
    void spanningTreeWithDistances();
    void spanningTreeTiesFollowPairOrder();
    void spanningTreeMatchesKruskal();
    void treatmentClearsDiagonalOnly();
    void spectralEuclidean_data();
    void spectralEuclidean();
    void nonSquareInputIsRefused();
    void localEfficiencyAgreesAcrossThreads();
    void slowFeaturesAreNamed_data();
    void slowFeaturesAreNamed();
};

void TestTesselaGraph::knownGraphs_data()
{
    // An edge of weight w has length 1/w, and a pair of nodes counts with 1 / (shortest length),
    // or 0 if no path joins it. In the "path" row, 0 to 3 has length 1 + 0.5 + 0.25 = 1.75, hence
    // the 4/7.
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Eigen::VectorXf>("degree");
    QTest::addColumn<Eigen::VectorXf>("strength");
    // The sum over ordered pairs of neighbours is divided by k(k - 1), with k the degree. Node 0
    // of the triangle with tail has k = 3 and two ordered pairs of 0.5, so 1 / 6. Nodes with fewer
    // than two neighbours get 0.
    QTest::addColumn<Eigen::VectorXf>("clustering");
    // Efficiency among the neighbours of a node, with the node itself taken out. In the triangle
    // with tail, node 1 has neighbours 0 and 2, joined by weight 4, so its value is 4.
    QTest::addColumn<Eigen::VectorXf>("localEfficiency");
    // Mean over the n - 1 other nodes, unreachable ones included. That is why the same triangle
    // among twelve nodes is divided by 11 instead of 3.
    QTest::addColumn<Eigen::VectorXf>("nodalEfficiency");
    // Mean over all n(n - 1) ordered pairs, which equals the mean of the nodal values: (2 + 4 *
    // 1.25) / 5 = 1.4 for the star.
    QTest::addColumn<float>("globalEfficiency");

    // K4, all weights 0.5: every path is one edge of length 2.
    QTest::newRow("complete") << complete(4, 0.5f) << vec({3, 3, 3, 3}) << vec({1.5f, 1.5f, 1.5f, 1.5f})
                              << vec({1, 1, 1, 1}) << vec({0.5f, 0.5f, 0.5f, 0.5f})
                              << vec({0.5f, 0.5f, 0.5f, 0.5f}) << 0.5f;

    //    1   2
    //     \ /        centre 0, weight 2: leaves are 1/2 from it and 1 from each other
    //      0
    //     / \      .
    //    3   4
    QTest::newRow("star") << graph(5, {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {0, 4, 2}})
                          << vec({4, 1, 1, 1, 1}) << vec({8, 2, 2, 2, 2}) << vec({0, 0, 0, 0, 0})
                          << vec({0, 0, 0, 0, 0})
                          << vec({2, 1.25f, 1.25f, 1.25f, 1.25f}) << 1.4f;

    // 0 -1- 1 -2- 2 -4- 3: lengths 1, 0.5, 0.25.
    QTest::newRow("path") << graph(4, {{0, 1, 1}, {1, 2, 2}, {2, 3, 4}}) << vec({1, 2, 2, 1})
                          << vec({1, 3, 6, 4}) << vec({0, 0, 0, 0}) << vec({0, 0, 0, 0})
                          << vec({(1 + 2.f / 3 + 4.f / 7) / 3, (1 + 2 + 4.f / 3) / 3,
                                  (2.f / 3 + 2 + 4) / 3, (4.f / 7 + 4.f / 3 + 4) / 3})
                          << (1 + 2.f / 3 + 4.f / 7 + 1 + 2 + 4.f / 3 + 2.f / 3 + 2 + 4 + 4.f / 7 + 4.f / 3 + 4) / 12;

    // Triangle 0-1-2 (weights 1, 2, 4) with a tail 0-3 (weight 1).
    // Clustering: (1*2*4 / 4^3)^(1/3) = 0.5 per ordered pair of the triangle.
    // Local efficiency of 0: among {1, 2, 3} only 1-2 (weight 2): 2 * 2 / 6.
    // Lengths: 0-1 is 1, but 0-2-1 only 0.25 + 0.5.
    QTest::newRow("triangle with tail")
        << graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}}) << vec({3, 2, 2, 1}) << vec({6, 3, 6, 1})
        << vec({1.f / 6, 0.5f, 0.5f, 0}) << vec({2.f / 3, 4, 1, 0})
        << vec({(4.f / 3 + 4 + 1) / 3, (4.f / 3 + 2 + 4.f / 7) / 3, (4 + 2 + 0.8f) / 3, (1 + 4.f / 7 + 0.8f) / 3})
        << (4.f / 3 + 4 + 1 + 4.f / 3 + 2 + 4.f / 7 + 4 + 2 + 0.8f + 1 + 4.f / 7 + 0.8f) / 12;

    // The same among eight isolated nodes: so few edges that clustering takes
    // its edge-by-edge road.
    QTest::newRow("triangle with tail, sparse")
        << graph(12, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}})
        << vec({3, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}) << vec({6, 3, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0})
        << vec({1.f / 6, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0}) << vec({2.f / 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        << vec({(4.f / 3 + 4 + 1) / 11, (4.f / 3 + 2 + 4.f / 7) / 11, (4 + 2 + 0.8f) / 11, (1 + 4.f / 7 + 0.8f) / 11,
                0, 0, 0, 0, 0, 0, 0, 0})
        << (4.f / 3 + 4 + 1 + 4.f / 3 + 2 + 4.f / 7 + 4 + 2 + 0.8f + 1 + 4.f / 7 + 0.8f) / 132;

    // Shortcut: 0-2 directly has length 2, through 1 only 1 + 0.25.
    QTest::newRow("shortcut through a neighbour")
        << graph(3, {{0, 1, 1}, {1, 2, 4}, {0, 2, 0.5f}}) << vec({2, 2, 2}) << vec({1.5f, 5, 4.5f})
        << vec({std::cbrt(0.25f * 1 * 0.125f), std::cbrt(0.25f * 1 * 0.125f), std::cbrt(0.25f * 1 * 0.125f)})
        << vec({4, 0.5f, 1})
        << vec({(1 + 0.8f) / 2, (1 + 4) / 2.f, (0.8f + 4) / 2}) << (1.8f + 5 + 4.8f) / 6;

    // Two components: an edge 0-1 (weight 1) and an edge 2-3 (weight 3); no path between them.
    QTest::newRow("two components") << graph(4, {{0, 1, 1}, {2, 3, 3}}) << vec({1, 1, 1, 1})
                                    << vec({1, 1, 3, 3}) << vec({0, 0, 0, 0}) << vec({0, 0, 0, 0})
                                    << vec({1.f / 3, 1.f / 3, 1, 1}) << (2 * 1 + 2 * 3) / 12.f;

    // The 5 on the diagonal must not count as an edge from the node to itself, and with n - 1 = 0
    // the averages must come out as 0, not NaN. The outer MatrixXf turns Eigen's expression into
    // the exact type that the column was declared with.
    QTest::newRow("single node") << Eigen::MatrixXf(Eigen::MatrixXf::Constant(1, 1, 5.0f)) << vec({0}) << vec({0})
                                 << vec({0}) << vec({0}) << vec({0}) << 0.0f;
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << vec({0, 0, 0}) << vec({0, 0, 0})
                              << vec({0, 0, 0}) << vec({0, 0, 0}) << vec({0, 0, 0}) << 0.0f;
    // With no nodes the vectors must be empty, while the global value is still 0.
    QTest::newRow("no nodes") << Eigen::MatrixXf(0, 0) << Eigen::VectorXf() << Eigen::VectorXf()
                              << Eigen::VectorXf() << Eigen::VectorXf() << Eigen::VectorXf() << 0.0f;
}

void TestTesselaGraph::knownGraphs()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::VectorXf, degree);
    QFETCH(Eigen::VectorXf, strength);
    QFETCH(Eigen::VectorXf, clustering);
    QFETCH(Eigen::VectorXf, localEfficiency);
    QFETCH(Eigen::VectorXf, nodalEfficiency);
    QFETCH(float, globalEfficiency);

    COMPARE_VEC(tessela::degree(W), degree);
    COMPARE_VEC(tessela::strength(W), strength);
    COMPARE_VEC(tessela::clustering_coeff(W), clustering);
    COMPARE_VEC(tessela::local_efficiency(W), localEfficiency);
    COMPARE_VEC(tessela::nodal_global_efficiency(W), nodalEfficiency);
    // The scalar is wrapped in a vector of one, so it goes through the same comparison as the
    // others.
    COMPARE_VEC(vec({tessela::global_efficiency(W)}), vec({globalEfficiency}));
}

void TestTesselaGraph::clusteringOfTriangles_data()
{
    // The three weights of a single triangle. The tiny ones check that small ratios aren't flushed
    // to 0: 1e-39 lies below the smallest normal float, yet its cube root, 1e-13, is an ordinary
    // one.
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<float>("c");
    QTest::newRow("powers of two") << 1.0f << 2.0f << 4.0f;
    QTest::newRow("uneven") << 0.3f << 0.7f << 0.01f;
    QTest::newRow("tiny ratio") << 1.0f << 1e-30f << 1.0f;
    QTest::newRow("subnormal ratio") << 1.0f << 1e-39f << 1.0f;
    QTest::newRow("all equal") << 0.5f << 0.5f << 0.5f;
}

void TestTesselaGraph::clusteringOfTriangles()
{
    // Every node of a triangle has C = (a b c)^(1/3) / max(a, b, c).
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(float, c);
    const double top = std::max({double(a), double(b), double(c)});
    // Each ratio is rooted by itself, in double. Weights 1, 2, 4 give cbrt(0.25) * cbrt(0.5) * 1 =
    // 0.5.
    const double expected = std::cbrt(double(a) / top) * std::cbrt(double(b) / top) * std::cbrt(double(c) / top);
    const Eigen::VectorXf C = tessela::clustering_coeff(graph(3, {{0, 1, a}, {1, 2, b}, {0, 2, c}}));
    // The tolerance is relative, since a fixed one of 1e-6 would accept 0 where 1e-10 is expected.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(C[i] - expected) <= 1e-6 * std::max(expected, 1e-30), qPrintable(QString::number(double(C[i]))));
}

void TestTesselaGraph::invariants_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::newRow("dense 12") << randomGraph(12, 1.0, 1);
    QTest::newRow("sparse 30") << randomGraph(30, 0.1, 2);
    QTest::newRow("fragmented 40") << randomGraph(40, 0.03, 3);
    QTest::newRow("medium 25") << randomGraph(25, 0.4, 4);
}

void TestTesselaGraph::invariants()
{
    QFETCH(Eigen::MatrixXf, W);
    const int n = int(W.rows());

    const Eigen::VectorXf nodal = tessela::nodal_global_efficiency(W);
    // Both sides average the same ordered pairs, first by node or all at once. The tolerance grows
    // with the mean above 1 and stays at 1e-5 below it.
    QVERIFY(std::abs(nodal.mean() - tessela::global_efficiency(W)) <= 1e-5f * std::max(1.0f, nodal.mean()));

    const Eigen::VectorXf k = tessela::degree(W);
    // Counts the whole row, lower triangle included, so W has to be symmetric and without positive
    // diagonal entries here.
    for (int i = 0; i < n; ++i)
        QCOMPARE(k[i], float((W.row(i).array() > 0).count()));

    // Efficiencies lie in [0, max weight], clustering in [0, 1].
    const Eigen::VectorXf c = tessela::clustering_coeff(W);
    QVERIFY(c.minCoeff() >= 0.0f && c.maxCoeff() <= 1.0f + 1e-6f);
    const Eigen::VectorXf local = tessela::local_efficiency(W);
    // Any path has at least one edge, so its length is at least 1 / (max weight) and its inverse
    // can't exceed the max weight.
    QVERIFY(local.minCoeff() >= 0.0f && local.maxCoeff() <= W.maxCoeff() + 1e-6f);

    const auto tree = tessela::mst::minimum_spanning_tree(W, false, false);
    // A spanning forest has one edge fewer than nodes in each component, so n - components in
    // total. The last argument is false so that each edge is marked once; marked in both
    // triangles, the sum would be twice as large.
    QCOMPARE(int(tree.second.sum()), n - components(W));
    // Together with the edge count this rules out cycles: an edge closing a cycle would use up one
    // of the n - components edges and leave a piece unconnected.
    QCOMPARE(components(tree.first + Eigen::MatrixXf(tree.first.transpose())), components(W));
}

void TestTesselaGraph::badEntriesAreNoEdges_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Eigen::MatrixXf>("clean");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Six of the ten pairs are edges. The bad values below go into the other four, (0, 3), (1, 3),
    // (0, 4) and (2, 4), so the clean counterpart is the base itself.
    const Eigen::MatrixXf base = graph(5, {{0, 1, 0.5f}, {1, 2, 0.8f}, {0, 2, 0.3f}, {2, 3, 0.9f}, {3, 4, 0.2f}, {1, 4, 0.7f}});

    Eigen::MatrixXf withNan = base;
    withNan(0, 3) = nan;
    withNan(1, 3) = nan;
    QTest::newRow("NaN entries") << withNan << base;

    Eigen::MatrixXf negative = base;
    negative(0, 4) = -0.9f;
    // Larger in size than any real weight here, so taking absolute values or scaling by the
    // largest size would show up.
    negative(2, 4) = -5.0f;
    QTest::newRow("negative entries") << negative << base;

    // Only the upper triangle counts; the lower one and the diagonal are never read.
    Eigen::MatrixXf lower = base;
    // Rows start at i = j, which leaves the upper triangle alone. The diagonal becomes 7, and
    // below it odd i + j gets NaN and even gets 3: (1, 0) is NaN, (2, 0) is 3.
    for (int j = 0; j < 5; ++j)
        for (int i = j; i < 5; ++i)
            lower(i, j) = (i == j) ? 7.0f : (i + j) % 2 ? nan : 3.0f;
    QTest::newRow("lower triangle and diagonal") << lower << base;
}

// Both sides come from the library, so this shows only that bad entries change nothing, not that
// the values are right.
void TestTesselaGraph::badEntriesAreNoEdges()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::MatrixXf, clean);

    COMPARE_VEC(tessela::degree(W), tessela::degree(clean));
    COMPARE_VEC(tessela::strength(W), tessela::strength(clean));
    COMPARE_VEC(tessela::clustering_coeff(W), tessela::clustering_coeff(clean));
    COMPARE_VEC(tessela::local_efficiency(W), tessela::local_efficiency(clean));
    COMPARE_VEC(tessela::nodal_global_efficiency(W), tessela::nodal_global_efficiency(clean));
    COMPARE_VEC(tessela::eigenvector_centrality(W), tessela::eigenvector_centrality(clean));
    QCOMPARE(tessela::global_efficiency(W), tessela::global_efficiency(clean));
    COMPARE_VEC(tessela::betweenness_centrality(W), tessela::betweenness_centrality(clean));
    QCOMPARE(tessela::transitivity(W), tessela::transitivity(clean));
    QCOMPARE(tessela::assortativity(W), tessela::assortativity(clean));
    COMPARE_VEC(tessela::k_core(W), tessela::k_core(clean));
    COMPARE_VEC(tessela::s_core(W), tessela::s_core(clean));
    const auto tree = tessela::mst::minimum_spanning_tree(W, false, false);
    const auto cleanTree = tessela::mst::minimum_spanning_tree(clean, false, false);
    QVERIFY(tree.second == cleanTree.second);
    // Compared exactly. A NaN carried over into the tree would fail here, as NaN is not equal even
    // to itself.
    QVERIFY(tree.first == cleanTree.first);
}

void TestTesselaGraph::eigenvectorCentrality_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    // The expected vectors have length 1 and no negative entries, apart from graphs without edges,
    // which give zeros. An eigenvector's sign is free, so the comparison also pins the sign.
    QTest::addColumn<Eigen::VectorXf>("expected");

    QTest::newRow("complete") << complete(4, 0.3f) << vec({0.5f, 0.5f, 0.5f, 0.5f});
    // A star is bipartite: its spectrum is symmetric about 0.
    const float leaf = 1.0f / std::sqrt(8.0f);
    // The leading eigenvalue is 2, and a leaf gets half the centre's value: 1/sqrt(8) against
    // sqrt(1/2). The squares add up to 1/2 + 4/8 = 1. As -2 is an eigenvalue too, plain power
    // iteration would swing between two vectors and not settle.
    QTest::newRow("star") << graph(5, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}})
                          << vec({std::sqrt(0.5f), leaf, leaf, leaf, leaf});
    // A long path has a tiny spectral gap; its leading eigenvector is a sine arc.
    const int n = 40;
    std::vector<Edge> edges;
    Eigen::VectorXf arc(n);
    for (int i = 0; i < n; ++i) {
        // The eigenvalues of this path are 2 cos(k pi / 41) for k = 1 to 40. The two largest,
        // about 1.994 and 1.977, are so close that an iteration which stops at the first small
        // change can end far from the arc.
        arc[i] = float(std::sin(M_PI * (i + 1) / (n + 1)));
        if (i + 1 < n)
            edges.push_back({i, i + 1, 1.0f});
    }
    QTest::newRow("long path") << graph(n, edges) << Eigen::VectorXf(arc / arc.norm());
    // There is no leading direction to choose here, and the result must be zeros rather than an
    // even share for each node.
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << vec({0, 0, 0});
    // Two equal components: the weight is shared evenly.
    QTest::newRow("two equal edges") << graph(4, {{0, 1, 2}, {2, 3, 2}}) << vec({0.5f, 0.5f, 0.5f, 0.5f});
    // Isolated nodes get nothing.
    QTest::newRow("triangle and isolated node")
        << graph(4, {{0, 1, 1}, {1, 2, 1}, {0, 2, 1}})
        << vec({1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 0});
}

void TestTesselaGraph::eigenvectorCentrality()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::VectorXf, expected);
    COMPARE_VEC(tessela::eigenvector_centrality(W), expected);
}

void TestTesselaGraph::spanningTreeKeepsStrongestEdges()
{
    // Triangle 0-1 (1), 1-2 (2), 0-2 (4), tail 0-3 (1): the strongest tree drops 0-1.
    const Eigen::MatrixXf W = graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}});
    // With the second argument false, large weights win: 0-2 (4) and 1-2 (2) are taken, 0-1 would
    // close a cycle, and 0-3 joins the last node. The third argument true fills both triangles of
    // the two results.
    const auto symmetric = tessela::mst::minimum_spanning_tree(W, false, true);
    QVERIFY(symmetric.first == graph(4, {{1, 2, 2}, {0, 2, 4}, {0, 3, 1}}));
    Eigen::MatrixXi membership = Eigen::MatrixXi::Zero(4, 4);
    // Three edges, each marked in both directions. The second result says which pairs belong to
    // the tree, the first holds their weights.
    membership(1, 2) = membership(2, 1) = membership(0, 2) = membership(2, 0) = membership(0, 3) = membership(3, 0) = 1;
    QVERIFY(symmetric.second == membership);

    const auto upper = tessela::mst::minimum_spanning_tree(W, false, false);
    // Building a matrix from the triangular view writes zeros on and below the diagonal, just what
    // the one-sided result must hold.
    QVERIFY(upper.second == Eigen::MatrixXi(membership.triangularView<Eigen::StrictlyUpper>()));
    QVERIFY(upper.first == Eigen::MatrixXf(symmetric.first.triangularView<Eigen::StrictlyUpper>()));
}

void TestTesselaGraph::spanningTreeWithDistances()
{
    const Eigen::MatrixXf W = graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 2, 4}, {0, 3, 1}});
    // With the second argument true, weights are distances and small ones win: 0-1 and 0-3 (1
    // each), then 1-2 (2), while 0-2 (4) would close a cycle. The tree keeps the given weights,
    // not their inverses.
    const auto tree = tessela::mst::minimum_spanning_tree(W, true, true);
    QVERIFY(tree.first == graph(4, {{0, 1, 1}, {1, 2, 2}, {0, 3, 1}}));
}

void TestTesselaGraph::spanningTreeTiesFollowPairOrder()
{
    // All weights equal: (0, 1), (0, 2), (0, 3) come first, so the tree is a star at 0.
    const auto tree = tessela::mst::minimum_spanning_tree(complete(4, 1.0f), false, false);
    Eigen::MatrixXi star = Eigen::MatrixXi::Zero(4, 4);
    star(0, 1) = star(0, 2) = star(0, 3) = 1;
    QVERIFY(tree.second == star);

    // 2-3 and 0-1 tie at 5, 1-2 and 0-3 at 1: (0, 3) precedes (1, 2).
    const Eigen::MatrixXf cycle = graph(4, {{0, 1, 5}, {2, 3, 5}, {1, 2, 1}, {0, 3, 1}});
    // Both edges of weight 5 go in first, and then either edge of weight 1 would join the two
    // halves, so the tie order alone decides. Walking the matrix column by column would meet (1,
    // 2) before (0, 3) and give the other tree; the star above can't tell the two orders apart.
    const auto cycleTree = tessela::mst::minimum_spanning_tree(cycle, false, false);
    QCOMPARE(cycleTree.second(0, 3), 1);
    QCOMPARE(cycleTree.second(1, 2), 0);
}

void TestTesselaGraph::spanningTreeMatchesKruskal()
{
    // An independent Kruskal with (weight, i, j) order on coarse random weights,
    // so that ties are frequent.
    for (unsigned seed = 10; seed < 30; ++seed) {
        Eigen::MatrixXf W = randomGraph(9, 0.6, seed);
        // Rounds weights up to quarters, so 0.3 becomes 0.5. Rounding up keeps small positive
        // weights above zero: 0.1 becomes 0.25, where rounding to the nearest quarter would delete
        // the edge.
        W = (W * 4).array().ceil() / 4;
        struct E { float w; int i, j; };
        std::vector<E> edges;
        for (int j = 1; j < 9; ++j)
            for (int i = 0; i < j; ++i)
                if (W(i, j) > 0)
                    edges.push_back({W(i, j), i, j});
        // Strongest first, then by i, then by j. Two different pairs never compare equal, so it
        // doesn't matter that std::sort may reorder equal elements.
        std::sort(edges.begin(), edges.end(), [](const E &a, const E &b) {
            return a.w != b.w ? a.w > b.w : a.i != b.i ? a.i < b.i : a.j < b.j;
        });
        std::vector<int> parent(9);
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) { return parent[size_t(x)] == x ? x : parent[size_t(x)] = find(parent[size_t(x)]); };
        Eigen::MatrixXi expected = Eigen::MatrixXi::Zero(9, 9);
        for (const E &e : edges) {
            // Edges within one set would close a cycle and are skipped. Nodes that no edge reaches
            // stay alone, so a graph in several pieces yields a forest.
            if (find(e.i) != find(e.j)) {
                parent[size_t(find(e.i))] = find(e.j);
                expected(e.i, e.j) = 1;
            }
        }
        // A strict order of the edges leaves only one possible tree, so an exact match can be
        // asked for in spite of the ties.
        QVERIFY2(tessela::mst::minimum_spanning_tree(W, false, false).second == expected,
                 qPrintable(QString("seed %1").arg(seed)));
    }
}

void TestTesselaGraph::treatmentClearsDiagonalOnly()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Eigen::MatrixXf W(3, 3);
    // Filled row by row, so the diagonal is 1, NaN, 9. The NaN must become 0 as well, which
    // multiplying by zero would not do.
    W << 1, -2, nan, 4, nan, 6, 7, 8, 9;
    tessela::treatment(W);
    QCOMPARE(W(0, 0), 0.0f);
    QCOMPARE(W(1, 1), 0.0f);
    QCOMPARE(W(2, 2), 0.0f);
    // The values -2 at (0, 1) and 4 at (1, 0) must both survive: negative entries aren't cut off
    // and the two triangles aren't averaged.
    QCOMPARE(W(0, 1), -2.0f);
    QVERIFY(std::isnan(W(0, 2)));
    QCOMPARE(W(1, 0), 4.0f);
    QCOMPARE(W(2, 1), 8.0f);
}

void TestTesselaGraph::spectralEuclidean_data()
{
    QTest::addColumn<Eigen::MatrixXf>("A");
    QTest::addColumn<Eigen::MatrixXf>("B");
    // Number of eigenvalues to compare, with zeros added to a shorter spectrum. 0 does not mean an
    // empty comparison: `swap` against zero still gives sqrt(1 + 1).
    QTest::addColumn<int>("m");
    QTest::addColumn<float>("expected");

    Eigen::MatrixXf swap(2, 2);
    swap << 0, 1, 1, 0; // eigenvalues 1, -1
    Eigen::MatrixXf skewed(2, 2);
    // The symmetric part is (A + A^T) / 2, so each entry off the diagonal is (2 + 0) / 2 = 1.
    skewed << 0, 2, 0, 0; // symmetric part is `swap`
    const Eigen::MatrixXf a = Eigen::Vector2f(3, -1).asDiagonal();
    const Eigen::MatrixXf b = Eigen::Vector2f(-1, 3).asDiagonal();
    const Eigen::MatrixXf c = Eigen::Vector2f(2, 0).asDiagonal();
    const Eigen::MatrixXf d = Eigen::Vector2f(0, -2).asDiagonal();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Eigen::MatrixXf withNan = swap;
    withNan(0, 0) = nan;

    QTest::newRow("same matrix") << swap << swap << 0 << 0.0f;
    QTest::newRow("against zero") << swap << Eigen::MatrixXf(Eigen::MatrixXf::Zero(2, 2)) << 0 << std::sqrt(2.0f);
    QTest::newRow("padding adds zero eigenvalues") << swap << Eigen::MatrixXf(Eigen::MatrixXf::Zero(2, 2)) << 5 << std::sqrt(2.0f);
    QTest::newRow("symmetric part") << skewed << swap << 2 << 0.0f;
    QTest::newRow("order of nodes does not matter") << a << b << 2 << 0.0f;
    // The spectra are (2, 0) and (0, -2), which differ by 2 twice: sqrt(4 + 4). Sorting by
    // absolute value would pair 2 with -2 and give 4.
    QTest::newRow("descending spectra compared") << c << d << 2 << std::sqrt(8.0f);
    QTest::newRow("different sizes") << Eigen::MatrixXf(Eigen::MatrixXf::Constant(1, 1, 1.0f))
                                     << Eigen::MatrixXf(Eigen::Vector3f(2, 0, 0).asDiagonal()) << 0 << 1.0f;
    // The added zeros have to be sorted in with the rest: (1, 0, 0) against (0, 0, -1) gives
    // sqrt(2). Appended after the -1, they would give 2.
    QTest::newRow("padded beyond both") << Eigen::MatrixXf(Eigen::MatrixXf::Constant(1, 1, 1.0f))
                                        << Eigen::MatrixXf(Eigen::MatrixXf::Constant(1, 1, -1.0f)) << 3 << std::sqrt(2.0f);
    QTest::newRow("NaN") << withNan << swap << 2 << nan;
    QTest::newRow("empty") << Eigen::MatrixXf(0, 0) << Eigen::MatrixXf(0, 0) << 0 << 0.0f;
}

void TestTesselaGraph::spectralEuclidean()
{
    QFETCH(Eigen::MatrixXf, A);
    QFETCH(Eigen::MatrixXf, B);
    QFETCH(int, m);
    QFETCH(float, expected);
    const float actual = tessela::distances::spectral_euclidean(A, B, m);
    // NaN needs a branch of its own because any comparison with it is false, so the tolerance
    // check could never pass.
    if (std::isnan(expected))
        QVERIFY(std::isnan(actual));
    else
        QVERIFY2(std::abs(actual - expected) < 1e-5f, qPrintable(QString::number(double(actual))));
    // A distance must not depend on the order of its arguments.
    const float swapped = tessela::distances::spectral_euclidean(B, A, m);
    QVERIFY(std::isnan(expected) ? std::isnan(swapped) : std::abs(swapped - actual) < 1e-6f);
    // The same from spectra computed once each (the group distance's way).
    const float fromSpectra = tessela::distances::spectral_distance(tessela::distances::spectrum(A),
                                                                    tessela::distances::spectrum(B), m);
    QVERIFY2(std::isnan(expected) ? std::isnan(fromSpectra) : std::abs(fromSpectra - actual) < 1e-6f,
             qPrintable(QString::number(double(fromSpectra))));
}

void TestTesselaGraph::nonSquareInputIsRefused()
{
    const Eigen::MatrixXf W = Eigen::MatrixXf::Ones(2, 3);
    const Eigen::VectorXf k = tessela::degree(W);
    QCOMPARE(k.size(), Eigen::Index(2));
    // The size is checked first because all() is true for an empty array, so an empty result would
    // pass this line.
    QVERIFY(k.array().isNaN().all());
    QVERIFY(tessela::local_efficiency(W).array().isNaN().all());
    QVERIFY(tessela::eigenvector_centrality(W).array().isNaN().all());
    QVERIFY(std::isnan(tessela::global_efficiency(W)));
    QVERIFY(tessela::betweenness_centrality(W).array().isNaN().all());
    QVERIFY(std::isnan(tessela::assortativity(W)));
    QVERIFY(tessela::k_core(W).array().isNaN().all() && tessela::s_core(W).array().isNaN().all());
    const auto tree = tessela::mst::minimum_spanning_tree(W, false, true);
    // The membership matrix holds integers and has no NaN, so here a refusal shows as a tree
    // without edges.
    QCOMPARE(tree.second.sum(), 0);
}

void TestTesselaGraph::localEfficiencyAgreesAcrossThreads()
{
    // Large enough to be shared between threads; compared with a node-by-node
    // computation through the public global efficiency of each neighbourhood.
    const Eigen::MatrixXf W = randomGraph(150, 0.9, 7);
    const Eigen::VectorXf local = tessela::local_efficiency(W);
    // The first and last nodes and two in between, so that both ends of the node range are
    // sampled.
    for (int i : {0, 17, 74, 149}) {
        std::vector<int> nodes;
        for (int j = 0; j < 150; ++j)
            if (W(i, j) > 0)
                nodes.push_back(j);
        Eigen::MatrixXf sub(int(nodes.size()), int(nodes.size()));
        // The nodes were collected in ascending order, so the upper triangle of `sub` is taken
        // from the upper triangle of W, the only part that the measures read.
        for (size_t a = 0; a < nodes.size(); ++a)
            for (size_t b = 0; b < nodes.size(); ++b)
                sub(int(a), int(b)) = W(nodes[a], nodes[b]);
        QVERIFY(std::abs(local[i] - tessela::global_efficiency(sub)) < 1e-5f);
    }
}

// The estimates behind the warnings before a feature of minutes: every
// feature has one, and it passes a minute where a feature really does.
void TestTesselaGraph::slowFeaturesAreNamed_data()
{
    // The rows come in contrasting cases: the same feature with fewer nodes or fewer
    // randomisations, or a cheap feature on as many nodes. They pin the side of the limit, not the
    // estimated time.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("randomisations");
    QTest::addColumn<bool>("warned");
    QTest::newRow("local efficiency, 2000 nodes") << "local_efficiency" << 2000 << 100 << true;
    QTest::newRow("local efficiency, 400 nodes") << "local_efficiency" << 400 << 100 << false;
    QTest::newRow("degree, 2000 nodes") << "degree" << 2000 << 100 << false;
    QTest::newRow("small world, 2000 nodes") << "small_world" << 2000 << 100 << true;
    // The graph is as large as in the row above. Only the drop from 100 to 5 randomisations takes
    // the estimate below the limit, so the count must enter into it.
    QTest::newRow("small world, 2000 nodes, 5 randomisations") << "small_world" << 2000 << 5 << false;
}

void TestTesselaGraph::slowFeaturesAreNamed()
{
    QFETCH(QString, key);
    QFETCH(int, nodes);
    QFETCH(int, randomisations);
    QFETCH(bool, warned);
    for (const tessela::Feature &feature : tessela::features())
        QVERIFY2(tessela::estimated_seconds(feature, 100, tessela::FeatureParameters()) > 0, feature.key);
    tessela::FeatureParameters parameters;
    parameters.randomisations = randomisations;
    // The result of findFeature is dereferenced at once, so a key in the table has to name an
    // existing feature.
    const std::string warning = tessela::slow_feature_warning(*tessela::findFeature(key.toStdString()), nodes, parameters);
    QCOMPARE(!warning.empty(), warned);
    // A find result of 0 means that the warning starts with this text. The time that follows is
    // left open, so estimates can be tuned without changing the test.
    if (warned)
        QVERIFY2(warning.find(key.toStdString() + " on " + std::to_string(nodes) + " nodes takes about ") == 0,
                 warning.c_str());
}

// Runs the tests without creating an application object. The .moc file is included because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestTesselaGraph)
#include "tst_tessela_graph.moc"
