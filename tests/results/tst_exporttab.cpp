// The Data (export) tab on its own: the files it writes for each export,
// the filtered matrices when asked for, and the tree export only with trees.

#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "core/connectionfilter.h"
#include "results/exporttab.h"
#include "tessela/csv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Drives the export tab without the dialog around it, on small fixture results, and reads back
// what lands in a temporary directory. Each test scripts the file dialog before it calls an
// export, because the path is asked for during that call. The data rows of the first test cross
// the three exports with the plain and the labelled form. The other two set a filter on the
// result, tell the tab about it, tick the box and then compare the values written.
class TestExportTab : public QObject
{
    Q_OBJECT

private slots:
    void exports_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("firstFile"); // its start
        // The plain series go into one file per node, named after the chosen file with the node's
        // name added. The first holds two lines of four ones, as the matrix given for V1 is 2 by
        // 4.
        QTest::newRow("time series") << "series" << false << QStringList{"out_V1.csv", "out_V2.csv", "out_V3.csv"}
                                     << "1,1,1,1\n1,1,1,1\n";
        // Just the start is compared: the first number of a matrix or a tree lies on the diagonal
        // and is 0.
        QTest::newRow("matrix") << "matrix" << false << QStringList{"out.csv"} << "0,";
        QTest::newRow("trees") << "trees" << false << QStringList{"out.csv"} << "0,";
        // One table of the region means: a column per region, a row per volume.
        QTest::newRow("time series, labelled") << "series" << true << QStringList{"out_region_means.csv"}
                                               << "volume,V1,V2,V3\n1,1,2,3\n2,1,2,3\n";
        // The labelled form adds a header line and a leading column with the node names.
        QTest::newRow("matrix, labelled") << "matrix" << true << QStringList{"out.csv"}
                                          << "node,V1,V2,V3\nV1,0,";
        QTest::newRow("trees, labelled") << "trees" << true << QStringList{"out.csv"} << "node,V1,V2,V3\nV1,0,";
    }

    void exports()
    {
        QFETCH(QString, what);
        QFETCH(bool, labelled);
        QFETCH(QStringList, files);
        QFETCH(QString, firstFile);
        auto subject = fixture::subject(3);
        subject->setTimeSeries({Eigen::MatrixXf::Ones(2, 4), Eigen::MatrixXf::Constant(1, 4, 2.0f),
                                Eigen::MatrixXf::Constant(3, 4, 3.0f)});
        auto r = fixture::result(subject, {fixture::weights(3)});
        // The trees are built before the tab, because its button for them is enabled only when the
        // result has some.
        r->buildMst();
        ExportTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab"));
        QVERIFY(tab.btn_exportMSTMatrix->isEnabled());
        // The files other tools read stay the default.
        QCOMPARE(tab.form(), ExportTab::Form::Plain);
        if (labelled)
            tab.cbox_ExportForm->setCurrentIndex(1);

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        // The scripted answer is the base name. Exports of several files derive theirs from it, so
        // out.csv leads to out_V1.csv and its neighbours.
        prompts.selectFile(dir.filePath(QStringLiteral("out.csv")));
        if (what == QLatin1String("series"))
            tab.exportTimeSeries();
        else if (what == QLatin1String("matrix"))
            tab.exportConnectivityMatrix();
        else
            tab.exportSpanningTrees();
        // The sorted listing is compared as a whole, so an extra file fails the test just as a
        // missing one does.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
        QCOMPARE(prompts.seen().size(), 1); // the file dialog only
        QFile first(dir.filePath(files.first()));
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(first.readAll());
        QVERIFY2(text.startsWith(firstFile), qPrintable(text));
        // Where the export went, without a box to click away.
        const QString status = tab.lbl_ExportStatus->text();
        // One file is reported with its full path, several with their number, the folder and the
        // first and last name. The last call of arg fills three places in one pass, so a percent
        // sign in the path can't be mistaken for a place marker.
        if (files.size() == 1)
            QCOMPARE(status, QStringLiteral("Written: %1").arg(QDir::toNativeSeparators(dir.filePath(files.first()))));
        else
            QCOMPARE(status, QStringLiteral("Written: %1 files in %2, from %3 to %4")
                                 .arg(files.size())
                                 .arg(QDir::toNativeSeparators(dir.path()), files.first(), files.last()));
    }

    void labelledFilteredMatrix()
    {
        auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
        core::ConnectionFilter filter;
        filter.withinRange = true;
        filter.lowBound = 0.5;
        filter.upperBound = 1.0;
        r->setFilter(filter);
        ExportTab tab(r.get());
        // Ticking the box below is meaningful only once the tab knows that a filter exists; until
        // then the box is disabled.
        tab.offerFilteredMatrices(true);
        tab.ckBox_ExportFilteredMatrix->setChecked(true);
        tab.cbox_ExportForm->setCurrentIndex(1);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.selectFile(dir.filePath(QStringLiteral("kept.csv")));
        tab.exportConnectivityMatrix();
        QFile file(dir.filePath(QStringLiteral("kept.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's last line ends with a newline, and skipping empty parts keeps that from
        // adding an empty entry to the list.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // weights(3): 4/9, 7/9 and 8/9; the filter keeps the two above 0.5.
        QCOMPARE(lines, (QStringList{"node,V1,V2,V3", "V1,0,0,0.7777778", "V2,0,0,0.8888889",
                                     "V3,0.7777778,0.8888889,0"}));
    }

    void filteredMatricesOnRequest()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        ExportTab tab(r.get());
        // Neither trees nor a filter are there yet, so both controls start disabled.
        QVERIFY(!tab.btn_exportMSTMatrix->isEnabled());
        QVERIFY(!tab.ckBox_ExportFilteredMatrix->isEnabled());
        core::ConnectionFilter filter;
        filter.strongest = true;
        // Four nodes have six connections, so 50 percent aims at the three strongest.
        filter.percent = 50;
        r->setFilter(filter);
        tab.offerFilteredMatrices(true);
        QVERIFY(tab.ckBox_ExportFilteredMatrix->isEnabled());
        tab.ckBox_ExportFilteredMatrix->setChecked(true);

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.selectFile(dir.filePath(QStringLiteral("kept.csv")));
        tab.exportConnectivityMatrix();
        QFile file(dir.filePath(QStringLiteral("kept.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        Eigen::MatrixXf written;
        int line = 0;
        std::string error;
        // The plain form has no header or names, so the file has to parse as a bare matrix of
        // numbers.
        QVERIFY(tessela::csv::parse(file.readAll().toStdString(), written, line, error));
        QVERIFY(written.isApprox(r->selection().filteredMatrices().first()));
        // Without this check the test would also pass with a filter that changed nothing, and
        // would not show which matrix was exported.
        QVERIFY(!written.isApprox(r->selection().matrices().first()));
    }
};

// Runs the slots above with an application object, which the tab's widgets need.
QTEST_MAIN(TestExportTab)
#include "tst_exporttab.moc"
