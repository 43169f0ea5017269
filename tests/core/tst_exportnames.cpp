/*
 * Pins down how export paths are built from a chosen base path and free-text names. The
 * data-driven tests take the steps one by one: dropping the suffix, replacing unfit characters,
 * cutting to a byte count. The joined-name tests then check the paths that come out, and the list
 * tests check that names which would collide get different files. The paths are compared as
 * strings and no file is created, so the folders in them need not exist.
 */
#include "core/exportnames.h"

#include <QFileInfo>
#include <QtTest>

class TestExportNames : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot ending in _data with the slot of the same name without it, runs the data
    // slot first, then runs the test once per row. Renaming one of the two breaks the pair.
    void baseName_data();
    void baseName();
    void safePart_data();
    void safePart();
    void joinedNames();
    void cutToUtf8_data();
    void cutToUtf8();
    void timeSeriesFiles_data();
    void timeSeriesFiles();
    void longNames();
};

void TestExportNames::baseName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("base");
    QTest::newRow("suffix") << "C:/out/run1.csv" << "C:/out/run1";
    QTest::newRow("no suffix") << "C:/out/run1" << "C:/out/run1";
    // Just the suffix at the very end is dropped; a .csv in a folder name has to survive, or the
    // export would land in another folder.
    QTest::newRow("in a folder name") << "/home/u/data.csv/run1.csv" << "/home/u/data.csv/run1";
    QTest::newRow("inside a folder name") << "/home/u/my.csvfiles/run1.csv" << "/home/u/my.csvfiles/run1";
    QTest::newRow("folder name only") << "/home/u/data.csv/run1" << "/home/u/data.csv/run1";
    QTest::newRow("inside the file name") << "/out/a.csvb.csv" << "/out/a.csvb";
    QTest::newRow("case-sensitive") << "/out/run1.CSV" << "/out/run1.CSV";
    // One suffix goes, not a run of them: a.csv.csv keeps its first .csv.
    QTest::newRow("twice in a row") << "/out/a.csv.csv" << "/out/a.csv";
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
    // The dots stay and the slash goes, which is enough: without a separator, .._x is a plain file
    // name and no step to the parent folder.
    QTest::newRow("climbing up") << "../x" << ".._x";
    QTest::newRow("separator") << "a/b" << "a_b";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("refused characters") << "a:b*c?d\"e<f>g|h" << "a_b_c_d_e_f_g_h";
    // One underscore per control character, including 0x7f, which lies above the printable ASCII
    // range rather than below it.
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
    // The base keeps its slashes, while the interval's name goes in with its separators replaced,
    // as the ../up case below shows.
    QCOMPARE(exportnames::intervalMatrixFile(QStringLiteral("/out/run1"), 2, QStringLiteral("Rest")),
             QStringLiteral("/out/run1_2_Rest.csv"));
    QCOMPARE(exportnames::intervalMatrixFile(QStringLiteral("/out/run1"), 0, QStringLiteral("../up")),
             QStringLiteral("/out/run1_0_.._up.csv"));
    QCOMPARE(exportnames::timeSeriesFile(QStringLiteral("/out/ts"), QStringLiteral("V1")),
             QStringLiteral("/out/ts_V1.csv"));
    QCOMPARE(exportnames::timeSeriesFile(QStringLiteral("/out/ts"), QStringLiteral("a/b")),
             QStringLiteral("/out/ts_a_b.csv"));
}

void TestExportNames::cutToUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("cut");
    // A code point beyond U+FFFF takes two UTF-16 units in a QString and four bytes in UTF-8, so
    // counting QChars would give the wrong length.
    const QString emoji = QString::fromUcs4(U"\U0001F9E0");
    QTest::newRow("fits") << "abc" << 3 << "abc";
    QTest::newRow("ASCII") << "abcdef" << 4 << "abcd";
    // The limit counts bytes, not letters: two letters take 4 of the 5 bytes, and the odd byte is
    // left unused rather than filled with half a letter.
    QTest::newRow("two-byte letters") << QStringLiteral("\u0416\u0416\u0416") << 5 << QStringLiteral("\u0416\u0416");
    QTest::newRow("three-byte letters") << QStringLiteral("\u8111\u533a") << 5 << QStringLiteral("\u8111");
    // 1 + 4 + 4 bytes is 9, one over the limit, so the whole second emoji goes and 5 bytes remain.
    QTest::newRow("surrogate pair kept whole") << QStringLiteral("a") + emoji + emoji << 8 << QStringLiteral("a") + emoji;
    QTest::newRow("surrogate pair not split") << emoji << 3 << "";
    // A negative limit, as a caller gets when prefix and suffix already exceed the room, yields an
    // empty string.
    QTest::newRow("no room") << "abc" << -5 << "";
}

void TestExportNames::cutToUtf8()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, cut);
    QCOMPARE(exportnames::cutToUtf8(text, maxBytes), cut);
}

void TestExportNames::timeSeriesFiles_data()
{
    QTest::addColumn<QStringList>("regions");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("distinct names unchanged") << QStringList{"V1", "V2", "a/b"}
                                              << QStringList{"/out/ts_V1.csv", "/out/ts_V2.csv", "/out/ts_a_b.csv"};
    // The number appended to a repeated name is the region's zero-based place in the list: the
    // second M1 is at index 2, so it becomes M1_2, not M1_1.
    QTest::newRow("equal names") << QStringList{"M1", "V1", "M1"}
                                 << QStringList{"/out/ts_M1.csv", "/out/ts_V1.csv", "/out/ts_M1_2.csv"};
    // Uniqueness is judged after the replacement: the slash and the colon both turn into an
    // underscore.
    QTest::newRow("equal once made safe") << QStringList{"L/M1", "L:M1"}
                                          << QStringList{"/out/ts_L_M1.csv", "/out/ts_L_M1_1.csv"};
    // Names that differ in case alone would be one file on a case-insensitive file system.
    QTest::newRow("equal but for case") << QStringList{"m1", "M1"} << QStringList{"/out/ts_m1.csv", "/out/ts_M1_1.csv"};
    QTest::newRow("suffixed name taken too") << QStringList{"M1", "M1_1", "M1"}
                                             << QStringList{"/out/ts_M1.csv", "/out/ts_M1_1.csv", "/out/ts_M1_2.csv"};
    QTest::newRow("index taken by a name") << QStringList{"M1_1", "M1", "M1"}
                                           << QStringList{"/out/ts_M1_1.csv", "/out/ts_M1.csv", "/out/ts_M1_2.csv"};
    // Here the third region's own index does not help, since M1_2 is already a region's name, so a
    // further _2 is added until the name is free.
    QTest::newRow("name with the index taken") << QStringList{"M1", "M1_2", "M1"}
                                               << QStringList{"/out/ts_M1.csv", "/out/ts_M1_2.csv", "/out/ts_M1_2_2.csv"};
}

void TestExportNames::timeSeriesFiles()
{
    QFETCH(QStringList, regions);
    QFETCH(QStringList, files);
    QCOMPARE(exportnames::timeSeriesFiles(QStringLiteral("/out/ts"), regions), files);
}

// Names too long for a file: cut so that the file name fits beside its
// temporary sibling, and still unique when the cut makes them equal.
void TestExportNames::longNames()
{
    // The folder is long as well, to show that its length does not count against the limit for the
    // file name and that it is not cut.
    const QString folder = QStringLiteral("/") + QString(300, QLatin1Char('f'));
    const QString base = folder + QStringLiteral("/ts");
    // This letter takes two bytes in UTF-8, so 300 of them make 600 bytes.
    const QString cyrillic(300, QChar(0x0416));
    const QStringList files = exportnames::timeSeriesFiles(
        base, {QString(300, QLatin1Char('a')), cyrillic, cyrillic + QStringLiteral("x"), QStringLiteral("V")});
    // A failed QCOMPARE leaves the test, so the at() calls below stay in range.
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.at(3), base + QStringLiteral("_V.csv"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(files.at(i).startsWith(folder + QLatin1Char('/')), qPrintable(files.at(i)));
        const QByteArray name = QFileInfo(files.at(i)).fileName().toUtf8();
        QVERIFY2(name.size() <= exportnames::MaxFileNameBytes, name.constData());
        // A UTF-8 character has at most four bytes, so a cut that uses the room it has wastes
        // three at most.
        QVERIFY(name.size() > exportnames::MaxFileNameBytes - 4);
    }
    // The 7 bytes taken off are ts_ and .csv. With a limit of 100, for example, 93 letters would
    // remain.
    QCOMPARE(files.at(0), base + QLatin1Char('_') + QString(exportnames::MaxFileNameBytes - 7, QLatin1Char('a'))
                              + QStringLiteral(".csv"));
    // The integer division drops an odd byte: 93 bytes of room would hold 46 letters of two bytes.
    QCOMPARE(files.at(1), base + QLatin1Char('_') + QString((exportnames::MaxFileNameBytes - 7) / 2, QChar(0x0416))
                              + QStringLiteral(".csv"));
    // The x that told this name from the one before falls to the cut, so the index 2 is appended.
    // Its two bytes come out of the letters' room, hence 9 instead of 7.
    QCOMPARE(files.at(2), base + QLatin1Char('_') + QString((exportnames::MaxFileNameBytes - 9) / 2, QChar(0x0416))
                              + QStringLiteral("_2.csv"));
    QCOMPARE(exportnames::timeSeriesFile(base, QString(300, QLatin1Char('a'))), files.at(0));
}

QTEST_GUILESS_MAIN(TestExportNames)
#include "tst_exportnames.moc"
