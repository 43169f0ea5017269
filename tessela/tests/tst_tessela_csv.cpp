/*
 * Drives the CSV writer and parser of tessela, mostly through real files in temporary folders.
 * Text written by to_csv is compared byte for byte, read back through csv::parse bit for bit, and
 * checked for leftovers when writing has to fail. A function ending in _data fills a table, and
 * QtTest runs the test of the same name once for each row of it. Each test that writes makes a
 * fresh folder, so no test depends on another or on their order.
 */
#include <tessela/csv.h>
#include <tessela/tessela.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <sys/stat.h>

class TestTesselaCsv : public QObject
{
    Q_OBJECT

private slots:
    void writesTextLayout();
    void roundTripsEveryFloat();
    void replacesExistingFileWhole();
    void failsWithoutFolder_data();
    void failsWithoutFolder();
    void parses_data();
    void parses();
};

namespace {

// A file that can't be opened yields a marker text, so a failed open can't pass for an empty file
// in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Compares memory because == calls 0.0f and -0.0f equal, which would hide a lost sign.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

void TestTesselaCsv::writesTextLayout()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const float inf = std::numeric_limits<float>::infinity();
    Eigen::MatrixXf M(2, 3);
    // The comma initializer fills row by row, so the first three values form the first line of the
    // file.
    M << 1, 0.1f, -2.5e-7f, std::numeric_limits<float>::quiet_NaN(), -inf, inf;
    const QString path = dir.filePath("m.csv");
    QVERIFY(tessela::to_csv(M, path.toStdString()));
    QCOMPARE(readAll(path), QByteArray("1,0.1,-2.5e-07\nnan,-inf,inf\n"));
    // Nothing but the target is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"m.csv"});
}

void TestTesselaCsv::roundTripsEveryFloat()
{
    std::mt19937 rng(42);
    // By default the distribution spans 0 to the largest uint32_t, so subnormals, infinities and
    // both signs can come up.
    std::uniform_int_distribution<uint32_t> bits;
    Eigen::MatrixXf M(20, 30);
    for (Eigen::Index i = 0; i < M.size(); ++i) {
        uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        M.data()[i] = std::isnan(v) ? 0.5f : v; // NaN payloads are not kept
    }
    // Set after the loop, or the random values would overwrite these edge cases.
    M(0, 0) = std::numeric_limits<float>::denorm_min();
    M(0, 1) = std::numeric_limits<float>::max();
    M(0, 2) = -0.0f;
    M(0, 3) = std::numeric_limits<float>::lowest();
    // 2^24 + 1 has no float of its own: the literal is rounded to 16777216.
    M(0, 4) = 16777217.0f;

    QTemporaryDir dir;
    const QString path = dir.filePath("round.csv");
    QVERIFY(tessela::to_csv(M, path.toStdString()));
    Eigen::MatrixXf back;
    int line = -1;
    std::string error;
    QVERIFY(tessela::csv::parse(readAll(path).toStdString(), back, line, error));
    QCOMPARE(back.rows(), M.rows());
    QCOMPARE(back.cols(), M.cols());
    // Both matrices have the same size and storage order, so index i is the same cell in each.
    for (Eigen::Index i = 0; i < M.size(); ++i)
        QVERIFY2(sameBits(back.data()[i], M.data()[i]), qPrintable(QString::number(double(M.data()[i]), 'g', 10)));
}

void TestTesselaCsv::replacesExistingFileWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.csv");
    // The long file comes first: if the second write only overwrote the start, old cells would
    // follow "3,3".
    QVERIFY(tessela::to_csv(Eigen::MatrixXf::Constant(50, 50, 0.123456f), path.toStdString()));
    QVERIFY(tessela::to_csv(Eigen::MatrixXf::Constant(1, 2, 3.0f), path.toStdString()));
    QCOMPARE(readAll(path), QByteArray("3,3\n"));
}

void TestTesselaCsv::failsWithoutFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "no/such/folder/m.csv";
    QTest::newRow("target is a folder") << "sub";
    QTest::newRow("folder name ends the path") << "sub/";
    QTest::newRow("target is a named pipe") << "pipe";
}

void TestTesselaCsv::failsWithoutFolder()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // A blocking open for writing waits until a pipe has a reader, and this one has none.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0666), 0);
    QVERIFY(!tessela::to_csv(Eigen::MatrixXf::Ones(2, 2), dir.filePath(relative).toStdString()));
    // QDir::System is needed because QDir lists named pipes only with that flag.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"pipe", "sub"}));
    QVERIFY(QDir(dir.filePath("sub")).isEmpty());
    QVERIFY(!QFileInfo(dir.filePath("pipe")).isFile()); // before, renamed over by a file
    QVERIFY(!tessela::to_csv(Eigen::MatrixXf::Ones(2, 2), std::string()));
}

void TestTesselaCsv::parses_data()
{
    // An empty errorPart marks text that must parse, and then rows and cols count. Otherwise only
    // errorLine, counted from 1, and errorPart are checked.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("plain") << QByteArray("1,2\n3,4\n") << 2 << 2 << 0 << "";
    QTest::newRow("blanks, CRLF, no final newline") << QByteArray(" 1 ,\t2\r\n+3, -4e2 ") << 2 << 2 << 0 << "";
    QTest::newRow("empty lines skipped") << QByteArray("\n1,2\n\n3,4\n\n") << 2 << 2 << 0 << "";
    QTest::newRow("non-finite words") << QByteArray("nan,inf,-inf\n") << 1 << 3 << 0 << "";
    QTest::newRow("empty text") << QByteArray("") << 0 << 0 << 0 << "";
    QTest::newRow("non-numeric") << QByteArray("1,2\n3,x4\n") << 0 << 0 << 2 << "non-numeric cell 'x4' in column 2";
    QTest::newRow("trailing garbage") << QByteArray("1,2abc\n") << 0 << 0 << 1 << "non-numeric cell '2abc'";
    QTest::newRow("ragged") << QByteArray("1,2,3\n4,5\n") << 0 << 0 << 2 << "row has 2 values, line 1 has 3";
    QTest::newRow("empty cell") << QByteArray("1,,3\n") << 0 << 0 << 1 << "empty cell in column 2";
    QTest::newRow("trailing comma") << QByteArray("1,2,\n") << 0 << 0 << 1 << "empty cell in column 3";
    // Taking off a leading plus and converting the rest would wrongly read this as -1.
    QTest::newRow("two signs") << QByteArray("0,+-1\n") << 0 << 0 << 1 << "non-numeric cell '+-1' in column 2";
    QTest::newRow("two plus signs") << QByteArray("++1\n") << 0 << 0 << 1 << "non-numeric cell '++1'";
    // 1e60 would fit a double but lies beyond the largest float, about 3.4e38.
    QTest::newRow("out of range") << QByteArray("1e60\n") << 0 << 0 << 1 << "value out of range '1e60'";
}

void TestTesselaCsv::parses()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, errorLine);
    QFETCH(QString, errorPart);

    Eigen::MatrixXf M;
    int line = -1;
    std::string error;
    const bool ok = tessela::csv::parse(text.toStdString(), M, line, error);
    QCOMPARE(ok, errorPart.isEmpty());
    if (ok) {
        QCOMPARE(int(M.rows()), rows);
        QCOMPARE(int(M.cols()), cols);
    } else {
        QCOMPARE(line, errorLine);
        QVERIFY2(QString::fromStdString(error).contains(errorPart), error.c_str());
    }
}

QTEST_APPLESS_MAIN(TestTesselaCsv)
#include "tst_tessela_csv.moc"
