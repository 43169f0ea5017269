// CSV exports of the results dialog whose file names come from the user's
// region and condition names, and export folders that cannot be written.
// The names themselves (separators, refused characters) are tested in
// tests/results; here: what reaches the disk and what the user is told.

#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "results/connectivityobjectui.h"
#include "support/fulldisk.h"
#include "support/scriptedprompts.h"
#include "views/lineplot/densityplot.h"
#include "views/lineplot/lineplot.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

std::shared_ptr<Subject> subjectWithRegions(const QStringList &names, const QStringList &conditions)
{
    auto s = std::make_shared<Subject>();
    s->setName(QStringLiteral("S"));
    s->setVoiNames(names);
    QVector<Eigen::MatrixXf> series;
    for (int i = 0; i < names.size(); ++i)
        series.append(Eigen::MatrixXf::Constant(2, 4, float(i + 1)));
    s->setTimeSeries(series);
    if (!conditions.isEmpty()) {
        Protocol p;
        p.timeResolution = 1;
        p.conditionCount = conditions.size();
        for (int i = 0; i < conditions.size(); ++i) {
            Condition c;
            c.name = conditions.at(i);
            c.index = i;
            c.intervals = {qMakePair(1 + 2 * i, 2 + 2 * i)};
            c.intervalCount = 1;
            p.addCondition(c);
        }
        s->setProtocol(p);
        s->setHasProtocol(true);
        s->setUseProtocol(true);
    }
    s->setComputed(true);
    return s;
}

std::unique_ptr<ConnectivityObject> resultOf(std::shared_ptr<Subject> s, int matrices)
{
    auto r = std::make_unique<ConnectivityObject>(s->name());
    const int n = s->voiNames().size();
    r->setSubject(std::move(s));
    r->setMatrices(QVector<Eigen::MatrixXf>(matrices, Eigen::MatrixXf::Identity(n, n)));
    return r;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void press(ConnectivityObjectUI &dialog, const char *name)
{
    dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(4);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Presses an export button, answers its file dialog with file and returns the
// message boxes that followed (each is dismissed).
QList<ScriptedPrompts::Seen> exportTo(ConnectivityObjectUI &dialog, const char *button, const QString &file)
{
    ScriptedPrompts prompts;
    prompts.selectFile(file);
    press(dialog, button);
    QList<ScriptedPrompts::Seen> boxes;
    for (const ScriptedPrompts::Seen &seen : prompts.seen()) {
        if (seen.className == QLatin1String("QMessageBox"))
            boxes.append(seen);
    }
    return boxes;
}

} // namespace

class TestBadInputExports : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void missingFolder_data();
    void missingFolder();
    void longAndNonLatinNames_data();
    void longAndNonLatinNames();
    void regionNamesThatMeetInOneFile_data();
    void regionNamesThatMeetInOneFile();
    void linePlotExportsToAMissingFolder_data();
    void linePlotExportsToAMissingFolder();
    void exportsOnAFullDisk_data();
    void exportsOnAFullDisk();

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

void TestBadInputExports::missingFolder_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("perInterval");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("time series") << "btn_exportFMRITS" << false << QStringList{"run1_V1.csv", "run1_V2.csv"};
    QTest::newRow("whole-run matrix") << "btn_exportConnectivityMatrix" << false << QStringList{"run1.csv"};
    QTest::newRow("per-interval matrices") << "btn_exportConnectivityMatrix" << true
                                           << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv"};
}

// We run as root, so a folder that does not exist stands for one that cannot be written.
void TestBadInputExports::missingFolder()
{
    QFETCH(QString, button);
    QFETCH(bool, perInterval);
    QFETCH(QStringList, expected);

    auto s = subjectWithRegions({QStringLiteral("V1"), QStringLiteral("V2")},
                                perInterval ? QStringList{"Rest", "Task"} : QStringList());
    auto r = resultOf(s, perInterval ? 2 : 1);
    ConnectivityObjectUI dialog(r.get());
    const QList<ScriptedPrompts::Seen> boxes = exportTo(dialog, button.toLatin1().constData(),
                               tmp->filePath(QStringLiteral("gone/run1.csv")));

    QVERIFY(!QFileInfo::exists(tmp->filePath(QStringLiteral("gone"))));
    QVERIFY(filesIn(tmp->path()).isEmpty());
    // One box for the whole export, naming every file it could not write.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("Error"));
    for (const QString &file : expected)
        QVERIFY2(boxes.first().text.contains(QDir::toNativeSeparators(tmp->filePath(QStringLiteral("gone/")) + file)),
                 qPrintable(boxes.first().text));
}

void TestBadInputExports::longAndNonLatinNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Cyrillic") << QStringLiteral("\u041f\u043e\u043a\u043e\u0439");
    QTest::newRow("CJK and Greek") << QStringLiteral("\u8111\u533a \u03b1\u03b2");
    QTest::newRow("300 Latin letters") << QString(300, QLatin1Char('a'));
    QTest::newRow("300 Cyrillic letters") << QString(300, QChar(0x0416));
}

// One odd name among good ones: the good ones are written whatever happens to it.
void TestBadInputExports::longAndNonLatinNames()
{
    QFETCH(QString, name);
    const bool tooLong = name.toUtf8().size() > 200;

    auto s = subjectWithRegions({QStringLiteral("V1"), name, QStringLiteral("V3")},
                                {QStringLiteral("Rest"), name, QStringLiteral("Task")});
    auto r = resultOf(s, 3);
    ConnectivityObjectUI dialog(r.get());
    const QList<ScriptedPrompts::Seen> boxes =
        exportTo(dialog, "btn_exportFMRITS", tmp->filePath(QStringLiteral("ts.csv")))
        + exportTo(dialog, "btn_exportConnectivityMatrix", tmp->filePath(QStringLiteral("m.csv")));

    const QStringList files = filesIn(tmp->path());
    for (const char *good : {"ts_V1.csv", "ts_V3.csv", "m_0_Rest.csv", "m_2_Task.csv"})
        QVERIFY2(files.contains(QString::fromLatin1(good)), qPrintable(files.join(QLatin1Char(' '))));
    if (!tooLong) {
        QVERIFY(files.contains(QStringLiteral("ts_") + name + QStringLiteral(".csv")));
        QVERIFY(files.contains(QStringLiteral("m_1_") + name + QStringLiteral(".csv")));
        QCOMPARE(boxes.size(), 0);
        return;
    }
    // The region's file carries the start of its name, cut at a character so
    // that the file name stays writable.
    const QStringList cut = files.filter(QRegularExpression(QStringLiteral("^ts_[^V]")));
    QCOMPARE(cut.size(), 1);
    const QString kept = cut.first().mid(3).chopped(4);
    QVERIFY(kept.size() > 100);
    QVERIFY(name.startsWith(kept));
    QVERIFY(cut.first().toUtf8().size() <= 255);
    // A condition name is not cut: the matrix it names is not written, and the
    // box says so.
    QCOMPARE(files.size(), 5);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains(QStringLiteral("m_1_")), qPrintable(boxes.first().text));
}

void TestBadInputExports::regionNamesThatMeetInOneFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected"); // in file-name order
    QTest::addColumn<QVector<int>>("regionOf"); // the region each expected file holds
    QTest::newRow("the same name twice") << QStringList{"M1", "M1"} << QStringList{"ts_M1.csv", "ts_M1_1.csv"}
                                         << QVector<int>{0, 1};
    QTest::newRow("equal once made safe") << QStringList{"L/M1", "L_M1", "L:M1"}
                                          << QStringList{"ts_L_M1.csv", "ts_L_M1_1.csv", "ts_L_M1_2.csv"}
                                          << QVector<int>{0, 1, 2};
}

// The VOI format allows equal region names; every region's time courses must
// still reach the disk.
void TestBadInputExports::regionNamesThatMeetInOneFile()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(QVector<int>, regionOf);

    auto s = subjectWithRegions(names, {});
    auto r = resultOf(s, 1);
    ConnectivityObjectUI dialog(r.get());
    exportTo(dialog, "btn_exportFMRITS", tmp->filePath(QStringLiteral("ts.csv")));

    const QStringList files = filesIn(tmp->path());
    // Every region reaches its own file: the first keeps its name, later ones
    // get their region index, and each file holds its own region's values.
    QCOMPARE(files, expected);
    for (int i = 0; i < files.size(); ++i) {
        QFile file(tmp->filePath(files.at(i)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith(QByteArray::number(regionOf.at(i) + 1) + ','), qPrintable(files.at(i)));
    }
}

void TestBadInputExports::linePlotExportsToAMissingFolder_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("image") << true;
    QTest::newRow("CSV") << false;
}

// Image and CSV exports of a plot must not leave a half-written file or
// anything else behind; the image export says why it failed.
void TestBadInputExports::linePlotExportsToAMissingFolder()
{
    QFETCH(bool, image);
    LinePlot plot(QStringLiteral("Degree"));
    plot.createChart();
    plot.addLineSeries({1.0f, 2.0f, 3.0f}, QStringLiteral("Rest"));
    plot.setupAxes({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, true);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));

    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("gone/plot")));
    if (image) {
        prompts.chooseDpi(300);
        prompts.press(QMessageBox::Ok);
        plot.saveImage();
        QCOMPARE(prompts.seen().size(), 3);
        QVERIFY(prompts.seen().last().text.contains(QStringLiteral("gone/plot.png")));
    } else {
        plot.saveCSV();
        QCOMPARE(prompts.seen().size(), 1);
    }
    QVERIFY(QDir(tmp->path()).isEmpty());
}

void TestBadInputExports::exportsOnAFullDisk_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("file");   // the file the export writes, in the test's folder
    QTest::addColumn<QString>("stands"); // "file": an earlier export; "pipe": a named pipe
    QTest::addColumn<QString>("reason"); // in the box; empty: no box (the line plot's CSV)
    QTest::newRow("matrix CSV") << "matrix" << "run1.csv" << "file" << "cannot be written: File too large";
    QTest::newRow("time series CSV") << "time series" << "run1_V1.csv" << "file" << "cannot be written: File too large";
    QTest::newRow("figure, SVG") << "figure" << "plot.svg" << "file" << "cannot be written: File too large";
    QTest::newRow("figure, PDF") << "figure" << "plot.pdf" << "file" << "cannot be written: File too large";
    QTest::newRow("figure, PNG") << "figure" << "plot.png" << "file" << "cannot be written: File too large";
    QTest::newRow("density curves CSV") << "density" << "curves.csv" << "file" << "cannot be written: File too large";
    QTest::newRow("line plot CSV") << "line" << "values.csv" << "file" << "";
    QTest::newRow("matrix CSV onto a named pipe") << "matrix" << "run1.csv" << "pipe" << "is a named pipe, not a regular file";
    QTest::newRow("figure onto a named pipe") << "figure" << "plot.svg" << "pipe" << "is a named pipe, not a regular file";
}

// Buffered bytes that failed to reach the disk went unnoticed: an export
// said nothing and left a file cut short in place of the earlier one. And a
// named pipe at the name was replaced by a regular file. The full disk here
// is a limit on the size of every file this process writes.
void TestBadInputExports::exportsOnAFullDisk()
{
    QFETCH(QString, what);
    QFETCH(QString, file);
    QFETCH(QString, stands);
    QFETCH(QString, reason);
    const QString path = tmp->filePath(file);
    if (stands == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    } else {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }

    auto s = subjectWithRegions({QStringLiteral("V1"), QStringLiteral("V2")}, {});
    auto r = resultOf(s, 1);
    ConnectivityObjectUI dialog(r.get());
    LinePlot line(QStringLiteral("Degree"));
    DensityPlot density(QStringLiteral("Strength"), QStringLiteral("mean over 2 nodes"));
    density.setAttribute(Qt::WA_DeleteOnClose, false);
    ScriptedPrompts prompts;
    // Bytes that fit in the limit would show a cut file even where Qt's
    // buffer holds the whole file until it is committed.
    const FileSizeLimit limit(4);
    QVERIFY(limit.isActive());
    if (what == QLatin1String("matrix") || what == QLatin1String("time series")) {
        prompts.selectFile(tmp->filePath(QStringLiteral("run1.csv")));
        prompts.press(QMessageBox::Yes); // replace the earlier file
        prompts.press(QMessageBox::Ok);
        press(dialog, what == QLatin1String("matrix") ? "btn_exportConnectivityMatrix" : "btn_exportFMRITS");
    } else if (what == QLatin1String("density")) {
        density.addCurve(QStringLiteral("Rest"), {0.1, 0.2}, {0.5f, 1.25f}, 0.1);
        prompts.selectFile(path);
        prompts.press(QMessageBox::Ok);
        density.saveCSV();
    } else {
        line.createChart();
        line.addLineSeries({1.0f, 2.0f, 3.0f}, QStringLiteral("Rest"));
        line.setupAxes({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, true);
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        prompts.selectFile(path);
        if (what == QLatin1String("figure")) {
            if (file.endsWith(QLatin1String(".png")))
                prompts.chooseDpi(300);
            prompts.press(QMessageBox::Ok);
            line.saveImage();
        } else {
            line.saveCSV();
        }
    }

    QList<ScriptedPrompts::Seen> boxes;
    for (const ScriptedPrompts::Seen &seen : prompts.seen())
        if (seen.className == QLatin1String("QMessageBox") && !seen.text.contains(QLatin1String("Replace")))
            boxes.append(seen);
    if (reason.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.first().text));
        QVERIFY2(boxes.first().text.contains(reason), qPrintable(boxes.first().text));
    }
    // The earlier file or the pipe as it was, and nothing else.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
    if (stands == QLatin1String("pipe")) {
        QVERIFY(S_ISFIFO(info.st_mode));
    } else {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier\n"));
    }
    const QStringList left = QDir(tmp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (what == QLatin1String("time series"))
        QCOMPARE(left, (QStringList{QStringLiteral("run1_V1.csv")}));
    else
        QCOMPARE(left, QStringList{file});
}

QTEST_MAIN(TestBadInputExports)
#include "tst_badinput_exports.moc"
