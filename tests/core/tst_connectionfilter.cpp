// Thresholding by value range and by the percentage of strongest connections.

#include "core/connectionfilter.h"

#include <QtTest>

#include <cmath>

using Pairs = QVector<QPair<int, int>>;
// addColumn() and QFETCH carry values through Qt's meta type system, so the filter type has to be
// declared to it before keeps_data() can use it as a column.
Q_DECLARE_METATYPE(core::ConnectionFilter)

namespace {

//        0.9
//    0 ------- 1       0 - 2 and 0 - 3 at 0.5, 1 - 2 at 0.3, 1 - 3 at 0.1;
//    |  .      |  .    2 - 3 is 0: no connection.
//    2    .    |    3
// Upper triangle: (0,1) 0.9, (0,2) 0.5, (0,3) 0.5, (1,2) 0.3, (1,3) 0.1, (2,3) 0.
Eigen::MatrixXf fixture()
{
    Eigen::MatrixXf m(4, 4);
    // The matrix is symmetric, and its diagonal holds 0.7, a value that no pair has. A diagonal
    // entry mistaken for a connection would therefore show up in the counts below.
    m << 0.7f, 0.9f, 0.5f, 0.5f, //
        0.9f, 0.7f, 0.3f, 0.1f,  //
        0.5f, 0.3f, 0.7f, 0.0f,  //
        0.5f, 0.1f, 0.0f, 0.7f;
    return m;
}

// Switches on the range criterion alone; the percentage fields keep their defaults.
core::ConnectionFilter range(double low, double upper)
{
    core::ConnectionFilter f;
    f.withinRange = true;
    f.lowBound = low;
    f.upperBound = upper;
    return f;
}

// Switches on the percentage criterion alone; the bounds keep their defaults.
core::ConnectionFilter strongest(int percent)
{
    core::ConnectionFilter f;
    f.strongest = true;
    f.percent = percent;
    return f;
}

// Both criteria at once. The range is applied first, and the percentage then refers to the
// connections left inside it.
core::ConnectionFilter both(double low, double upper, int percent)
{
    core::ConnectionFilter f = range(low, upper);
    f.strongest = true;
    f.percent = percent;
    return f;
}

} // namespace

class TestConnectionFilter : public QObject
{
    Q_OBJECT

private slots:
    void keeps_data();
    void keeps();
    void inactiveFilterChangesNothing();
    void notANumberIsNoConnection();
    void tiesAtTheCutOnALargerMatrix();
};

// Each row lists the pairs that must survive. Write them with the smaller index first: keeps()
// looks up only pairs with i < j, so {2, 0} would never be found.
void TestConnectionFilter::keeps_data()
{
    QTest::addColumn<core::ConnectionFilter>("filter");
    QTest::addColumn<Pairs>("kept");
    QTest::newRow("range, bounds inclusive") << range(0.3, 0.5) << Pairs{{0, 2}, {0, 3}, {1, 2}};
    // 0.3f is slightly larger than the double 0.3, so comparing the stored weight with the bound
    // in double precision would drop (1,2). The row requires it to be kept.
    QTest::newRow("range at an upper bound stored as float") << range(0.0, 0.3) << Pairs{{1, 2}, {1, 3}};
    // The diagonal value 0.7 lies between these bounds, yet the expected count is zero.
    QTest::newRow("range holding nothing") << range(0.6, 0.8) << Pairs{};
    // Reversed bounds select nothing and are not swapped: from 0.2 to 0.9 four connections would
    // remain.
    QTest::newRow("low above upper") << range(0.9, 0.2) << Pairs{};
    QTest::newRow("20 % of 5: the strongest") << strongest(20) << Pairs{{0, 1}};
    // 40 % of 5 is 2, so the cut falls on 0.5. Both pairs with that weight stay, which makes
    // three.
    QTest::newRow("40 % of 5: two, and the tie at the cut") << strongest(40) << Pairs{{0, 1}, {0, 2}, {0, 3}};
    QTest::newRow("50 % of 5 rounds up to three") << strongest(50) << Pairs{{0, 1}, {0, 2}, {0, 3}};
    // 1 % of 5 is 0.05 of a connection, which still has to keep one.
    QTest::newRow("1 % keeps at least one") << strongest(1) << Pairs{{0, 1}};
    QTest::newRow("100 %") << strongest(100) << Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}};
    // Within [0.2, 1]: 0.9, 0.5, 0.5, 0.3; half of those is two, the tie makes three.
    QTest::newRow("range first, then the percentage of what is left")
        << both(0.2, 1.0, 50) << Pairs{{0, 1}, {0, 2}, {0, 3}};
    // Within [0, 0.4]: 0.3 and 0.1; half of those is 0.3 alone.
    QTest::newRow("percentage of a low range") << both(0.0, 0.4, 50) << Pairs{{1, 2}};
}

// Compares every entry of the filtered matrix with the fixture: kept pairs retain their weight,
// dropped ones become 0, and the result stays symmetric.
void TestConnectionFilter::keeps()
{
    QFETCH(core::ConnectionFilter, filter);
    QFETCH(Pairs, kept);
    const Eigen::MatrixXf m = fixture();
    const Eigen::MatrixXf f = core::filterConnections(m, filter);
    QCOMPARE(f.rows(), 4);
    QCOMPARE(f.cols(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(f(i, i), m(i, i)); // the diagonal is no connection and stays
        for (int j = i + 1; j < 4; ++j) {
            const bool expected = kept.contains({i, j});
            QCOMPARE(f(i, j), expected ? m(i, j) : 0.0f);
            QCOMPARE(f(j, i), f(i, j));
        }
    }
    // The count takes each pair once, not once per triangle, so it equals the length of the list.
    QCOMPARE(core::connectionCount(f), kept.size());
}

void TestConnectionFilter::inactiveFilterChangesNothing()
{
    // Bounds and percentage are set to values that would remove connections, so an unchanged
    // matrix proves that the two flags alone decide.
    core::ConnectionFilter off = both(0.4, 0.6, 10);
    off.withinRange = false;
    off.strongest = false;
    QVERIFY(!off.isActive());
    const Eigen::MatrixXf m = fixture();
    QCOMPARE(core::filterConnections(m, off), m);
}

void TestConnectionFilter::notANumberIsNoConnection()
{
    Eigen::MatrixXf m = fixture();
    // Replaces the 0.1 connection in both triangles, leaving 0.9, 0.5, 0.5 and 0.3.
    m(1, 3) = m(3, 1) = std::nanf("");
    QCOMPARE(core::connectionCount(m), 4);
    // 25 % of the four connections is the strongest alone; NaN is never kept.
    const Eigen::MatrixXf f = core::filterConnections(m, strongest(25));
    // If NaN counted as a fifth connection, 25 % would be 1.25, rounded up to 2, and the tie at
    // 0.5 would make it three.
    QCOMPARE(core::connectionCount(f), 1);
    QCOMPARE(f(0, 1), 0.9f);
    QCOMPARE(f(1, 3), 0.0f);
    QCOMPARE(core::connectionCount(core::filterConnections(m, range(0.0, 1.0))), 4);
}

// 10 nodes, 45 pairs, weights in steps of 1/8, so many fall on each value:
// whatever the percentage, every connection as strong as the weakest one kept
// is kept too, and at least the percentage is kept.
void TestConnectionFilter::tiesAtTheCutOnALargerMatrix()
{
    const int n = 10;
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(n, n);
    // The remainder plus 1 runs from 1 to 8, so weights lie between 0.125 and 1. None is 0, hence
    // all 45 pairs are connections, and eighths are exact in float, so ties compare equal.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            m(i, j) = m(j, i) = float((i * 7 + j * 3) % 8 + 1) / 8.0f;
    const int connections = core::connectionCount(m);
    QCOMPARE(connections, 45);
    for (int percent = 1; percent <= 100; ++percent) {
        const Eigen::MatrixXf f = core::filterConnections(m, strongest(percent));
        const int kept = core::connectionCount(f);
        // Multiplying both sides avoids rounding: at 10 % the right side is 450, so at least 5
        // connections must be kept.
        QVERIFY2(kept * 100 >= percent * connections, qPrintable(QString::number(percent)));
        // Starts above the largest possible weight, 1, so the first kept connection replaces it.
        float weakestKept = 2.0f;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (f(i, j) > 0)
                    weakestKept = std::min(weakestKept, f(i, j));
        // The kept set must be exactly the pairs at or above the weakest kept weight, with no gaps
        // and no tied pair left out.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                QCOMPARE(f(i, j) > 0, m(i, j) >= weakestKept);
        // Without the tied ones, fewer than the percentage would be left.
        int stronger = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                stronger += m(i, j) > weakestKept ? 1 : 0;
        // Shows that the cut is no lower than needed: at 10 % at most 4 connections may be
        // stronger than the weakest kept, since 5 would already have been enough.
        QVERIFY(stronger * 100 < percent * connections);
    }
}

// The test needs no application object. The moc output is included below because the class with
// Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(TestConnectionFilter)
#include "tst_connectionfilter.moc"
