// A result's filtered matrices and included nodes, kept together.

#include "core/resultselection.h"

#include <QtTest>

namespace {

// Three nodes; the first matrix's strongest pair is (0, 1), the second's (1, 2).
QVector<Eigen::MatrixXf> twoIntervals()
{
    Eigen::MatrixXf a(3, 3), b(3, 3);
    a << 0, 0.9f, 0.2f, //
        0.9f, 0, 0.4f,  //
        0.2f, 0.4f, 0;
    b << 0, 0.1f, 0.3f, //
        0.1f, 0, 0.8f,  //
        0.3f, 0.8f, 0;
    return {a, b};
}

} // namespace

class TestResultSelection : public QObject
{
    Q_OBJECT

private slots:
    void filterPerMatrix();
    void includedNodes();
};

void TestResultSelection::filterPerMatrix()
{
    core::ResultSelection selection(twoIntervals());
    QCOMPARE(selection.filteredMatrices(), selection.matrices());

    core::ConnectionFilter strongest;
    strongest.strongest = true;
    strongest.percent = 30; // one of three pairs, in each matrix on its own
    QVERIFY(selection.setFilter(strongest));
    QVERIFY(!selection.setFilter(strongest));
    QVERIFY(selection.isFiltered());
    QCOMPARE(selection.filteredMatrices().size(), 2);
    QCOMPARE(core::connectionCount(selection.filteredMatrices().at(0)), 1);
    QCOMPARE(selection.filteredMatrices().at(0)(0, 1), 0.9f);
    QCOMPARE(selection.filteredMatrices().at(1)(1, 2), 0.8f);
    QCOMPARE(selection.matrices(), twoIntervals()); // the full ones stay

    QVERIFY(selection.setFilter(core::ConnectionFilter()));
    QCOMPARE(selection.filteredMatrices(), selection.matrices());
}

void TestResultSelection::includedNodes()
{
    core::ResultSelection selection(twoIntervals());
    QCOMPARE(selection.nodeCount(), 3);
    QCOMPARE(selection.includedNodes(), (QVector<bool>{true, true, true}));
    QVERIFY(selection.allIncluded());
    QCOMPARE(selection.selectedMatrices(false), twoIntervals());

    QVERIFY(selection.setIncludedNodes({true, false}));
    QVERIFY(!selection.setIncludedNodes({true, false, true, false}));
    QCOMPARE(selection.includedIndices(), (QVector<int>{0, 2}));

    core::ConnectionFilter strongest;
    strongest.strongest = true;
    strongest.percent = 30;
    selection.setFilter(strongest);
    // The percentage is taken over all nodes: in the first matrix (0, 1) is
    // kept and (0, 2) is not, so the subgraph of 0 and 2 has no connection.
    const QVector<Eigen::MatrixXf> filtered = selection.selectedMatrices(true);
    QCOMPARE(filtered.size(), 2);
    QCOMPARE(filtered.at(0), Eigen::MatrixXf::Zero(2, 2).eval());
    Eigen::MatrixXf unfiltered(2, 2);
    unfiltered << 0, 0.2f, 0.2f, 0;
    QCOMPARE(selection.selectedMatrices(false).at(0), unfiltered);
}

QTEST_APPLESS_MAIN(TestResultSelection)
#include "tst_resultselection.moc"
