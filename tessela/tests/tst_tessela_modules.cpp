#include "testgraphs.h"

#include <tessela/modules.h>
#include <tessela/richclub.h>

#include <QTest>

Q_DECLARE_METATYPE(Eigen::VectorXi)
Q_DECLARE_METATYPE(tessela::modules::Method)

namespace {

using tessela::modules::Method;

// Two triangles joined by a bridge, all weights 1:
//   0 - 1        3 - 4
//    \ /          \ /
//     2 ---------- 3 ... (2-3 the bridge; 3, 4, 5 the second triangle)
Eigen::MatrixXf twoTriangles()
{
    return graph(6, {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}, {3, 4, 1}, {3, 5, 1}, {4, 5, 1}, {2, 3, 1}});
}

// Four 5-cliques in a ring, one edge between neighbouring cliques.
Eigen::MatrixXf ringOfCliques()
{
    std::vector<Edge> edges;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j)
                edges.push_back({5 * c + i, 5 * c + j, 1.0f});
        edges.push_back({5 * c + 4, (5 * c + 5) % 20, 1.0f});
    }
    return graph(20, edges);
}

Eigen::VectorXi labels(std::initializer_list<int> values)
{
    Eigen::VectorXi v(Eigen::Index(values.size()));
    Eigen::Index k = 0;
    for (int x : values)
        v[k++] = x;
    return v;
}

} // namespace

class TestTesselaModules : public QObject
{
    Q_OBJECT

private slots:
    void detectsKnownModules_data();
    void detectsKnownModules();
    void sameSeedSamePartition();
    void modularityOfGivenPartitions_data();
    void modularityOfGivenPartitions();
    void nodeRoles();
    void mismatchedLabelsAreRefused();
    void richClub_data();
    void richClub();
};

void TestTesselaModules::detectsKnownModules_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Method>("method");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<Eigen::VectorXi>("module");
    QTest::addColumn<double>("q");

    // Q = sum over modules of [inside / 2m - (strength / 2m)^2]; 2m = 14 for
    // the triangles: 2 (6/14 - (7/14)^2) = 5/14.
    QTest::newRow("triangles, Louvain") << twoTriangles() << Method::Louvain << 1.0 << labels({0, 0, 0, 1, 1, 1})
                                        << 5.0 / 14.0;
    QTest::newRow("triangles, Leiden") << twoTriangles() << Method::Leiden << 1.0 << labels({0, 0, 0, 1, 1, 1})
                                       << 5.0 / 14.0;
    // At resolution 0 only the weight inside counts: one module holds it all.
    QTest::newRow("resolution 0 joins everything") << twoTriangles() << Method::Louvain << 0.0
                                                   << labels({0, 0, 0, 0, 0, 0}) << 1.0;
    // 2m = 88; each clique holds 20 of it and has strength 22: 4 (20/88 - 1/16).
    Eigen::VectorXi cliques(20);
    for (int i = 0; i < 20; ++i)
        cliques[i] = i / 5;
    QTest::newRow("ring of cliques, Louvain") << ringOfCliques() << Method::Louvain << 1.0 << cliques
                                              << 80.0 / 88.0 - 0.25;
    QTest::newRow("ring of cliques, Leiden") << ringOfCliques() << Method::Leiden << 1.0 << cliques
                                             << 80.0 / 88.0 - 0.25;
    // An isolated node is a module of its own and adds nothing to Q.
    Eigen::MatrixXf withIsolated = Eigen::MatrixXf::Zero(7, 7);
    withIsolated.topLeftCorner(6, 6) = twoTriangles();
    QTest::newRow("isolated node") << withIsolated << Method::Louvain << 1.0 << labels({0, 0, 0, 1, 1, 1, 2})
                                   << 5.0 / 14.0;
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << Method::Leiden << 1.0
                              << labels({0, 1, 2}) << 0.0;
    QTest::newRow("empty graph") << Eigen::MatrixXf(0, 0) << Method::Louvain << 1.0 << Eigen::VectorXi() << 0.0;
}

void TestTesselaModules::detectsKnownModules()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Method, method);
    QFETCH(double, resolution);
    QFETCH(Eigen::VectorXi, module);
    QFETCH(double, q);
    const tessela::modules::Partition p = tessela::modules::detect(W, method, resolution, 7);
    QCOMPARE(p.module, module);
    QCOMPARE(p.count, module.size() ? module.maxCoeff() + 1 : 0);
    QVERIFY2(std::abs(p.modularity - q) < 1e-6, QByteArray::number(p.modularity).constData());
}

void TestTesselaModules::sameSeedSamePartition()
{
    // A random graph has many near-optimal partitions, so the seed matters.
    const Eigen::MatrixXf W = randomGraph(60, 0.2, 5);
    for (Method method : {Method::Louvain, Method::Leiden}) {
        const auto a = tessela::modules::detect(W, method, 1.0, 3);
        const auto b = tessela::modules::detect(W, method, 1.0, 3);
        QCOMPARE(a.module, b.module);
        QCOMPARE(a.modularity, b.modularity);
        QVERIFY(a.count > 1);
        QCOMPARE(a.modularity, tessela::modules::modularity(W, a.module));
    }
}

void TestTesselaModules::modularityOfGivenPartitions_data()
{
    QTest::addColumn<Eigen::VectorXi>("module");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<double>("q");

    // The triangles again (2m = 14).
    QTest::newRow("the two triangles") << labels({0, 0, 0, 1, 1, 1}) << 1.0 << 5.0 / 14.0;
    QTest::newRow("labels need not be consecutive") << labels({4, 4, 4, 9, 9, 9}) << 1.0 << 5.0 / 14.0;
    QTest::newRow("one module") << labels({0, 0, 0, 0, 0, 0}) << 1.0 << 0.0;
    // Singletons: nothing inside, minus the sum of (s_i / 14)^2 = (4 * 4 + 2 * 9) / 196.
    QTest::newRow("singletons") << labels({0, 1, 2, 3, 4, 5}) << 1.0 << -34.0 / 196.0;
    QTest::newRow("resolution 2") << labels({0, 0, 0, 1, 1, 1}) << 2.0 << 12.0 / 14.0 - 2 * 0.5;
}

void TestTesselaModules::modularityOfGivenPartitions()
{
    QFETCH(Eigen::VectorXi, module);
    QFETCH(double, resolution);
    QFETCH(double, q);
    QVERIFY(std::abs(tessela::modules::modularity(twoTriangles(), module, resolution) - q) < 1e-6);
}

void TestTesselaModules::nodeRoles()
{
    //  module 0: 0-1, 0-2, 0-3, 1-2 (weight 1)   module 1: 4-5 (weight 2)
    //  between them 3-4 (weight 0.5); node 6 alone in module 2
    const Eigen::MatrixXf W = graph(7, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {1, 2, 1}, {4, 5, 2}, {3, 4, 0.5f}});
    const Eigen::VectorXi module = labels({0, 0, 0, 0, 1, 1, 2});
    // Node 3: 1 inside, 0.5 out of 1.5: 1 - (4 + 1) / 9; node 4: 1 - (0.8^2 + 0.2^2).
    COMPARE_VEC(tessela::modules::participation_coefficient(W, module), vec({0, 0, 0, 4.0f / 9, 0.32f, 0, 0}));
    // Strengths inside module 0 are 3, 2, 2, 1: mean 2, population sd sqrt(1/2).
    // Module 1 has equal strengths inside (sd 0), node 6 is alone: z = 0.
    const float r2 = std::sqrt(2.0f);
    COMPARE_VEC(tessela::modules::within_module_degree_z(W, module), vec({r2, 0, 0, -r2, 0, 0, 0}));
}

void TestTesselaModules::mismatchedLabelsAreRefused()
{
    const Eigen::MatrixXf W = twoTriangles();
    QVERIFY(std::isnan(tessela::modules::modularity(W, labels({0, 0, 1}))));
    QVERIFY(std::isnan(tessela::modules::modularity(W, labels({0, 0, 0, 1, 1, -1}))));
    QVERIFY(tessela::modules::participation_coefficient(W, labels({0})).array().isNaN().all());
    QVERIFY(tessela::modules::within_module_degree_z(Eigen::MatrixXf::Zero(2, 3), labels({0, 0})).array().isNaN().all());
    QCOMPARE(tessela::modules::detect(Eigen::MatrixXf::Zero(2, 3)).module.size(), Eigen::Index(0));
}

void TestTesselaModules::richClub_data()
{
    QTest::addColumn<Eigen::MatrixXf>("W");
    QTest::addColumn<Eigen::VectorXf>("unweighted");
    QTest::addColumn<Eigen::VectorXf>("weighted");

    //   1 --2-- 2        degrees 3, 2, 2, 2, 1
    //    \0.5  /1
    //      0 --0.25-- 3 --4-- 4
    // k = 0: all 5 nodes, 5 edges: 2*5/20; weight 7.75 of the 5 largest (all) = 1.
    // k = 1: nodes 0-3, 4 edges: 8/12; weight 3.75 of the 4 largest 4+2+1+0.5.
    // k = 2: only node 0 is left: the curve ends.
    QTest::newRow("known graph") << graph(5, {{0, 1, 0.5f}, {0, 2, 1}, {0, 3, 0.25f}, {1, 2, 2}, {3, 4, 4}})
                                 << vec({0.5f, 2.0f / 3}) << vec({1.0f, 0.5f});
    // Complete graph on 4 nodes: every level k < 3 keeps all nodes and edges.
    QTest::newRow("complete graph") << complete(4, 0.5f) << vec({1, 1, 1}) << vec({1, 1, 1});
    // Two separate edges: degrees 1, so only k = 0, with 2 of 6 pairs connected.
    QTest::newRow("two edges") << graph(4, {{0, 1, 1}, {2, 3, 3}}) << vec({2.0f / 6}) << vec({1});
    QTest::newRow("no edges") << Eigen::MatrixXf(Eigen::MatrixXf::Zero(3, 3)) << Eigen::VectorXf() << Eigen::VectorXf();
    // A star and an isolated node: at k = 0 the 3 edges among the 4 connected
    // nodes (6 pairs); above that only the hub is left.
    // The weight 1.75 of the 3 largest (all of them) gives 1.
    QTest::newRow("star") << graph(5, {{0, 1, 1}, {0, 2, 0.5f}, {0, 3, 0.25f}}) << vec({3.0f / 6}) << vec({1});
}

void TestTesselaModules::richClub()
{
    QFETCH(Eigen::MatrixXf, W);
    QFETCH(Eigen::VectorXf, unweighted);
    QFETCH(Eigen::VectorXf, weighted);
    COMPARE_VEC(tessela::rich_club(W, false), unweighted);
    COMPARE_VEC(tessela::rich_club(W, true), weighted);
}

QTEST_GUILESS_MAIN(TestTesselaModules)
#include "tst_tessela_modules.moc"
