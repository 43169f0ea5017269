/*
 * Checks how the file names of an export are built: a chosen path loses its ".csv" in baseName,
 * and the name functions append an interval number, a cleaned name or both, and then ".csv" again.
 * The table-driven tests cover the two string rules alone, with QtTest running each _data slot
 * before the test of the same name. The last test then checks the joined names, where safePart's
 * replacements have to show up again.
 */
#include "results/exportnames.h"

#include <QtTest>

class TestExportNames : public QObject
{
    Q_OBJECT

private slots:
    void baseName_data();
    void baseName();
    void safePart_data();
    void safePart();
    void joinedNames();
};

void TestExportNames::baseName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("base");
    QTest::newRow("suffix") << "C:/out/run1.csv" << "C:/out/run1";
    QTest::newRow("no suffix") << "C:/out/run1" << "C:/out/run1";
    // The suffix goes wherever it stands, in folder names too, not just at the end.
    QTest::newRow("in the middle") << "C:/data.csv/x.csv" << "C:/data/x";
    QTest::newRow("case-sensitive") << "/out/run1.CSV" << "/out/run1.CSV";
    QTest::newRow("twice in a row") << "/out/a.csv.csv" << "/out/a";
}

void TestExportNames::baseName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, base);
    QCOMPARE(exportnames::baseName(chosen), base);
}

void TestExportNames::safePart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Rest 1 (left)" << "Rest 1 (left)";
    // Dots are kept; with the slash replaced the name is a single path component and can't lead to
    // another folder.
    QTest::newRow("climbing up") << "../x" << ".._x";
    QTest::newRow("separator") << "a/b" << "a_b";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("refused characters") << "a:b*c?d\"e<f>g|h" << "a_b_c_d_e_f_g_h";
    // Replaced one for one: six characters in, six out.
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc") + QChar(0x7f) << "a_b_c_";
    QTest::newRow("non-ASCII kept") << QStringLiteral("Ruhe\u00e4") << QStringLiteral("Ruhe\u00e4");
    QTest::newRow("empty") << "" << "";
}

void TestExportNames::safePart()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(exportnames::safePart(name), safe);
}

void TestExportNames::joinedNames()
{
    QCOMPARE(exportnames::matrixFile(QStringLiteral("/out/run1")), QStringLiteral("/out/run1.csv"));
    QCOMPARE(exportnames::intervalMatrixFile(QStringLiteral("/out/run1"), 2, QStringLiteral("Rest")),
             QStringLiteral("/out/run1_2_Rest.csv"));
    // "../up" must come out cleaned here as well, so that the file stays beside the base.
    QCOMPARE(exportnames::intervalMatrixFile(QStringLiteral("/out/run1"), 0, QStringLiteral("../up")),
             QStringLiteral("/out/run1_0_.._up.csv"));
    QCOMPARE(exportnames::timeSeriesFile(QStringLiteral("/out/ts"), QStringLiteral("V1")),
             QStringLiteral("/out/ts_V1.csv"));
    QCOMPARE(exportnames::timeSeriesFile(QStringLiteral("/out/ts"), QStringLiteral("a/b")),
             QStringLiteral("/out/ts_a_b.csv"));
}

QTEST_GUILESS_MAIN(TestExportNames)
#include "tst_exportnames.moc"
