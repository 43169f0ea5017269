#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "results/connectivityobjectui.h"
#include "tessela/csv.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Eigen::MatrixXf readCsv(const QString &path)
{
    QFile file(path);
    Eigen::MatrixXf m;
    if (!file.open(QIODevice::ReadOnly))
        return m;
    int line = 0;
    std::string error;
    if (!tessela::csv::parse(file.readAll().toStdString(), m, line, error))
        qWarning("%s: line %d: %s", qPrintable(path), line, error.c_str());
    return m;
}

// Every file below the folder, relative to it, sorted.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDir root(folder);
    const QFileInfoList entries =
        root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            const QStringList inner = filesIn(info.filePath());
            for (const QString &f : inner)
                files << info.fileName() + QLatin1Char('/') + f;
        } else {
            files << info.fileName();
        }
    }
    return files;
}

} // namespace

class TestDataExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectivityNames_data();
    void connectivityNames();
    void perIntervalContents();
    void timeSeriesPerRegion();
    void cancelWritesNothing();
    void conditionNamesStayInFolder();
    void mstExportWritesNothing();

private:
    void press(ConnectivityObjectUI &dialog, const char *button);

    std::unique_ptr<QTemporaryDir> tmp;
};

void TestDataExport::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
}

void TestDataExport::cleanup()
{
    tmp.reset();
}

void TestDataExport::press(ConnectivityObjectUI &dialog, const char *name)
{
    dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(4);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestDataExport::connectivityNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("no protocol") << "run1.csv" << QStringList() << QStringList{"run1.csv"};
    QTest::newRow("no protocol, no suffix") << "run1" << QStringList() << QStringList{"run1.csv"};
    QTest::newRow("two intervals")
        << "run1.csv" << QStringList{"Rest", "Task"} << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv"};
    QTest::newRow("two intervals, no suffix")
        << "run1" << QStringList{"Rest", "Task"} << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv"};
    QTest::newRow("alternating")
        << "run1.csv" << QStringList{"Rest", "Task", "Rest"}
        << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv", "run1_2_Rest.csv"};
    QTest::newRow(".csv in the middle")
        << "data.csv/x.csv" << QStringList() << QStringList{"data/x.csv"};
}

void TestDataExport::connectivityNames()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, written);
    // Both folders exist: the chosen one and the one the base name points into.
    QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("data.csv")));
    QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("data")));

    const bool perInterval = !conditions.isEmpty();
    QVector<Eigen::MatrixXf> matrices;
    for (int i = 0; i < qMax(1, conditions.size()); ++i)
        matrices.append(fixture::weights(3, float(i + 1)));
    auto r = fixture::result(fixture::subject(3, fixture::sequence(conditions), perInterval), matrices);
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(chosen));
    press(dialog, "btn_exportConnectivityMatrix");
    QCOMPARE(prompts.seen().size(), 1);
    QCOMPARE(prompts.seen().first().title, QStringLiteral("Save as..."));
    QCOMPARE(prompts.seen().first().text, QStringLiteral("Comma-separated values (*.csv)"));
    QCOMPARE(filesIn(tmp->path()), written);
}

void TestDataExport::perIntervalContents()
{
    const QVector<Eigen::MatrixXf> matrices{fixture::weights(3, 1.0f), fixture::weights(3, 2.0f),
                                            fixture::weights(3, 3.0f)};
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")});
    auto r = fixture::result(fixture::subject(3, p, true), matrices);
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("run1.csv")));
    press(dialog, "btn_exportConnectivityMatrix");

    // Interval order, not condition order: the third file holds the third matrix.
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_0_Rest.csv"))), matrices.at(0));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_1_Task.csv"))), matrices.at(1));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_2_Rest.csv"))), matrices.at(2));
}

void TestDataExport::timeSeriesPerRegion()
{
    auto s = fixture::subject(2);
    Eigen::MatrixXf v1(3, 4); // 3 voxels x 4 volumes
    v1 << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12;
    Eigen::MatrixXf v2 = Eigen::MatrixXf::Constant(1, 4, 0.5f);
    s->setTimeSeries({v1, v2});
    auto r = fixture::result(s, {fixture::weights(2)});
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("ts")));
    press(dialog, "btn_exportFMRITS");
    QCOMPARE(filesIn(tmp->path()), (QStringList{"ts_V1.csv", "ts_V2.csv"}));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("ts_V1.csv"))), v1);
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("ts_V2.csv"))), v2);
}

void TestDataExport::cancelWritesNothing()
{
    auto s = fixture::subject(2);
    s->setTimeSeries({Eigen::MatrixXf::Ones(2, 3), Eigen::MatrixXf::Ones(2, 3)});
    auto r = fixture::result(s, {fixture::weights(2)});
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    prompts.selectFile(QString());
    prompts.selectFile(QString());
    press(dialog, "btn_exportConnectivityMatrix");
    press(dialog, "btn_exportFMRITS");
    QCOMPARE(prompts.seen().size(), 2);
    QVERIFY(filesIn(tmp->path()).isEmpty());
}

void TestDataExport::conditionNamesStayInFolder()
{
    // Names from the user's files must not move the files out of the chosen folder.
    QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("out")));
    const Protocol p = fixture::sequence({QStringLiteral("../x"), QStringLiteral("a/b"),
                                          QStringLiteral("c:d*?")});
    auto s = fixture::subject(3, p, true);
    s->setVoiNames({QStringLiteral("../up"), QStringLiteral("left/right"), QStringLiteral("V3")});
    s->setTimeSeries({Eigen::MatrixXf::Ones(1, 2), Eigen::MatrixXf::Ones(1, 2),
                      Eigen::MatrixXf::Ones(1, 2)});
    auto r = fixture::result(s, {fixture::weights(3), fixture::weights(3), fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("out/run1.csv")));
    prompts.selectFile(tmp->filePath(QStringLiteral("out/ts.csv")));
    press(dialog, "btn_exportConnectivityMatrix");
    press(dialog, "btn_exportFMRITS");
    QCOMPARE(filesIn(tmp->path()),
             (QStringList{"out/run1_0_.._x.csv", "out/run1_1_a_b.csv", "out/run1_2_c_d__.csv",
                          "out/ts_.._up.csv", "out/ts_V3.csv", "out/ts_left_right.csv"}));
}

void TestDataExport::mstExportWritesNothing()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    r->buildMst();
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("tree.csv")));
    // Its button stays disabled; the slot itself only asks for a name.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "data_exportMSTMatrix"));
    QCOMPARE(prompts.seen().size(), 1);
    QVERIFY(filesIn(tmp->path()).isEmpty());
}

QTEST_MAIN(TestDataExport)
#include "tst_dataexport.moc"
