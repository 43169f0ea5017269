/*
 * Checks the mapping from a matrix value to a colour, first as 8-bit components, then through the
 * single-channel function. Each _data slot fills a table of named rows, and Qt Test runs the slot
 * of the same name once per row, where QFETCH reads the columns by name and type. The last slot
 * has no table: it sweeps the value range and compares two ways to the same packed colour.
 */
#include "views/matrix/colormap.h"

#include <QTest>
#include <QVector>

#include <limits>

class TestColorMap : public QObject
{
    Q_OBJECT

private slots:
    void eightBitComponents_data();
    void eightBitComponents();
    void channelBounds_data();
    void channelBounds();
    void rgbMatchesTheColour();
};

void TestColorMap::eightBitComponents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows fit one curve shifted per channel: red reads it at value - 0.5, green at value,
    // blue at value + 0.5. For 0 that gives 0.5, 1 and 0.5, hence 128, 255, 128.
    QTest::newRow("zero") << 0.0 << 128 << 255 << 128;
    QTest::newRow("one") << 1.0 << 128 << 0 << 0;
    QTest::newRow("minus one") << -1.0 << 0 << 0 << 128;
    QTest::newRow("half") << 0.5 << 255 << 128 << 0;
    QTest::newRow("minus half") << -0.5 << 0 << 128 << 255;
    // At 1.25 even red has run out, since 1.25 - 0.5 = 0.75 is where the curve reaches zero; at
    // -1.25 the same holds for blue. Values further out, infinity and NaN are black as well.
    QTest::newRow("1.25") << 1.25 << 0 << 0 << 0;
    QTest::newRow("-1.25") << -1.25 << 0 << 0 << 0;
    QTest::newRow("7") << 7.0 << 0 << 0 << 0;
    QTest::newRow("-300") << -300.0 << 0 << 0 << 0;
    QTest::newRow("NaN") << nan << 0 << 0 << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0 << 0 << 0;
    QTest::newRow("beyond float range") << 1e300 << 0 << 0 << 0;
    // Green on its rising ramp: 2 * 0.0625 = 0.125 of full scale, 8191.875 -> 8192 -> 32.
    QTest::newRow("-0.6875") << -0.6875 << 0 << 32 << 255;
}

void TestColorMap::eightBitComponents()
{
    QFETCH(double, value);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    const QColor c = colorForValue(value);
    QVERIFY(c.isValid());
    QCOMPARE(c.red(), red);
    QCOMPARE(c.green(), green);
    QCOMPARE(c.blue(), blue);
    QCOMPARE(c.alpha(), 255);
}

void TestColorMap::channelBounds_data()
{
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("expected");

    QTest::newRow("-0.75 belongs to the zero part") << -0.75f << 0.0f;
    QTest::newRow("-0.25 tops the rising ramp") << -0.25f << 1.0f;
    QTest::newRow("0.25 belongs to the plateau") << 0.25f << 1.0f;
    QTest::newRow("0.75 ends the falling ramp") << 0.75f << 0.0f;
    QTest::newRow("-0.5 is half way up") << -0.5f << 0.5f;
    QTest::newRow("0.5 is half way down") << 0.5f << 0.5f;
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    QTest::newRow("above") << 0.76f << 0.0f;
}

void TestColorMap::channelBounds()
{
    QFETCH(float, t);
    QFETCH(float, expected);
    // An expected 0 must be met exactly, since the fuzzy float comparison scales its tolerance by
    // the smaller operand.
    QCOMPARE(colorChannel(t), expected);
}

void TestColorMap::rgbMatchesTheColour()
{
    // Every step of the ramps, where rounding to 8 bits could go either way,
    // and the values outside them.
    QVector<double> values{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    // Steps of 0.00001 from -1.5 to 1.5 pass both black ends, at 1.25 and -1.25.
    for (int k = -150000; k <= 150000; ++k)
        values << k / 100000.0;
    for (double v : qAsConst(values))
        if (rgbForValue(v) != colorForValue(v).rgb())
            QFAIL(qPrintable(QStringLiteral("value %1: %2 against %3")
                                 .arg(v)
                                 .arg(rgbForValue(v), 0, 16)
                                 .arg(colorForValue(v).rgb(), 0, 16)));
}

QTEST_APPLESS_MAIN(TestColorMap)
#include "tst_colormap.moc"
