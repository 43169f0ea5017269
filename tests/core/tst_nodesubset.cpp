// Graph measures on the subgraph of the included nodes.

#include "core/nodesubset.h"
#include "tessela/tessela.h"

#include <QtTest>

#include <cmath>

namespace {

// The path 0 - 1 - 2 - 3 with weights 1, plus the chord 0 - 2 of weight 0.5.
Eigen::MatrixXf pathWithChord()
{
    // The diagonal stays 0, so there are no self-connections, and each edge is entered in both
    // triangles.
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(4, 4);
    m(0, 1) = m(1, 0) = 1.0f;
    m(1, 2) = m(2, 1) = 1.0f;
    m(2, 3) = m(3, 2) = 1.0f;
    m(0, 2) = m(2, 0) = 0.5f;
    return m;
}

// This wrapper and the next share one signature, so perNode() can choose between them with a
// conditional expression.
Eigen::VectorXf degree(const Eigen::MatrixXf &m)
{
    return tessela::degree(m);
}

Eigen::VectorXf nodalEfficiency(const Eigen::MatrixXf &m)
{
    return tessela::nodal_global_efficiency(m);
}

// NaN never equals itself, so excluded nodes need the first test. If only one side is NaN, the
// difference is NaN, the comparison fails and so does the check.
bool sameOrBothNaN(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) < 1e-6f;
}

} // namespace

class TestNodeSubset : public QObject
{
    Q_OBJECT

private slots:
    void subgraphKeepsOrder();
    void perNode_data();
    void perNode();
    void wholeGraphOnTheSubgraph();
};

void TestNodeSubset::subgraphKeepsOrder()
{
    Eigen::MatrixXf m(3, 3);
    // Deliberately not symmetric, with entry (r, c) equal to 3r + c, so that exchanged rows and
    // columns would be noticed.
    m << 0, 1, 2, //
        3, 4, 5,  //
        6, 7, 8;
    Eigen::MatrixXf expected(2, 2);
    // Rows and columns both follow the list {2, 0}: entry (0,1) is m(2,0) = 6 and entry (1,0) is
    // m(0,2) = 2.
    expected << 8, 6, //
        2, 0;
    QCOMPARE(core::subgraph(m, {2, 0}), expected);
    // The indices of the set flags, in ascending order.
    QCOMPARE(core::includedNodes({true, false, true, true}), (QVector<int>{0, 2, 3}));
}

// Expected values are listed by original node number. An excluded node gets NaN, which keeps it
// apart from an included node whose measure is 0.
void TestNodeSubset::perNode_data()
{
    const float nan = std::nanf("");
    QTest::addColumn<bool>("efficiency"); // else degree
    QTest::addColumn<QVector<bool>>("included");
    QTest::addColumn<QVector<float>>("expected");
    // Degree counts edges and ignores weights: node 2 has three neighbours, although the chord
    // weighs only 0.5.
    QTest::newRow("degree, all included") << false << QVector<bool>{true, true, true, true}
                                          << QVector<float>{2, 2, 3, 1};
    // Without node 1 the edges 0-1 and 1-2 go; 0 keeps its chord to 2.
    QTest::newRow("degree, node 1 out") << false << QVector<bool>{true, false, true, true}
                                        << QVector<float>{1, nan, 2, 1};
    // Nodes 2 and 3 have no flag and count as included, so the result is that of the row above.
    QTest::newRow("degree, short flags count as included") << false << QVector<bool>{true, false}
                                                           << QVector<float>{1, nan, 2, 1};
    QTest::newRow("degree, none included") << false << QVector<bool>{false, false, false, false}
                                           << QVector<float>{nan, nan, nan, nan};
    // Without node 2, node 3 has no neighbour left: efficiency 0, a value.
    // Nodes 0 and 1 reach each other only: (1/1 + 0) / 2.
    QTest::newRow("efficiency, node 2 out") << true << QVector<bool>{true, true, false, true}
                                            << QVector<float>{0.5f, 0.5f, nan, 0.0f};
    // Without node 1 the path 0 - 2 has length 2 (weight 0.5): 0 reaches 2 at
    // 1/2 and 3 at 1/3; over the two others that is (1/2 + 1/3) / 2.
    QTest::newRow("efficiency, node 1 out") << true << QVector<bool>{true, false, true, true}
                                            << QVector<float>{(0.5f + 1.0f / 3) / 2, nan, (0.5f + 1.0f) / 2,
                                                              (1.0f / 3 + 1.0f) / 2};
}

void TestNodeSubset::perNode()
{
    QFETCH(bool, efficiency);
    QFETCH(QVector<bool>, included);
    QFETCH(QVector<float>, expected);
    const QVector<float> values =
        core::onIncludedNodes(efficiency ? nodalEfficiency : degree, pathWithChord(), included);
    // There is one value per node of the whole graph, not per node of the subgraph.
    QCOMPARE(values.size(), expected.size());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(sameOrBothNaN(values.at(i), expected.at(i)),
                 qPrintable(QStringLiteral("node %1: %2, expected %3").arg(i).arg(values.at(i)).arg(expected.at(i))));
}

void TestNodeSubset::wholeGraphOnTheSubgraph()
{
    // Wrapped in a lambda to pass a callable that takes just the matrix.
    const auto global = [](const Eigen::MatrixXf &m) { return tessela::global_efficiency(m); };
    const Eigen::MatrixXf m = pathWithChord();
    // With all nodes included, the detour through the subgraph must change nothing.
    QCOMPARE(core::onIncludedGraph(global, m, {true, true, true, true}), tessela::global_efficiency(m));
    // Nodes 0, 1, 3: only 0 - 1 remains, 2 of the 6 ordered pairs at distance 1.
    QVERIFY(std::abs(core::onIncludedGraph(global, m, {true, true, false, true}) - 2.0f / 6) < 1e-6f);
    // An empty selection has no efficiency, and NaN says so where 0 would look like a result.
    QVERIFY(std::isnan(core::onIncludedGraph(global, m, {false, false, false, false})));
}

QTEST_APPLESS_MAIN(TestNodeSubset)
#include "tst_nodesubset.moc"
