// Bins of a matrix's upper triangle.

#include "core/valuehistogram.h"

#include <QtTest>

#include <cmath>

// Each row of counts_data() gives a bin count, a range and the expected split; counts() applies it
// to one fixed matrix.
class TestValueHistogram : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

void TestValueHistogram::counts_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QVector<int>>("counts");
    QTest::addColumn<int>("outside");
    // Upper triangle: 0, 0.25, 0.5, 0.5, 1, NaN; the diagonal (9) and the
    // lower triangle (7) are not read.
    QTest::newRow("four bins over [0, 1]") << 4 << 0.0 << 1.0 << QVector<int>{1, 1, 2, 1} << 0;
    // A value on an inner edge goes to the upper bin: 0 and 0.25 fall in the first, both 0.5 and
    // the 1 in the second.
    QTest::newRow("two bins, edges go up, 1 into the last") << 2 << 0.0 << 1.0 << QVector<int>{2, 3} << 0;
    // Bins are 0.2 wide: 0.25 is in the first, 0.5 twice in the second; 0 lies below and 1 above.
    QTest::newRow("a narrower range") << 2 << 0.2 << 0.6 << QVector<int>{1, 2} << 2;
    // The range becomes 0.25 to 1.25, so only 0 is outside.
    QTest::newRow("an empty range becomes one value wide") << 1 << 0.25 << 0.25 << QVector<int>{4} << 1;
}

void TestValueHistogram::counts()
{
    QFETCH(int, bins);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QVector<int>, counts);
    QFETCH(int, outside);
    Eigen::MatrixXf m(4, 4);
    m << 9, 0, 0.25f, 0.5f, //
        7, 9, 0.5f, 1,      //
        7, 7, 9, std::nanf(""), //
        7, 7, 7, 9;
    const core::ValueHistogram h = core::histogramOfUpperTriangle(m, bins, low, high);
    QCOMPARE(h.counts, counts);
    // NaN is not counted, but values outside the range are, so the total and the divisor of
    // fraction() stay 5 in every row.
    QCOMPARE(h.total, 5);
    QCOMPARE(h.below + h.above, outside);
    QCOMPARE(h.fraction(0), double(counts.at(0)) / 5);
}

QTEST_APPLESS_MAIN(TestValueHistogram)
#include "tst_valuehistogram.moc"
