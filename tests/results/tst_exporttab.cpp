// The Data (export) tab on its own: the files it writes for each export,
// the filtered matrices when asked for, and the tree export only with trees.

#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "core/connectionfilter.h"
#include "results/exporttab.h"
#include "tessela/csv.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestExportTab : public QObject
{
    Q_OBJECT

private slots:
    void exports_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("time series") << "series" << QStringList{"out_V1.csv", "out_V2.csv", "out_V3.csv"};
        QTest::newRow("matrix") << "matrix" << QStringList{"out.csv"};
        QTest::newRow("trees") << "trees" << QStringList{"out.csv"};
    }

    void exports()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, files);
        auto subject = fixture::subject(3);
        subject->setTimeSeries({Eigen::MatrixXf::Ones(2, 4), Eigen::MatrixXf::Ones(1, 4), Eigen::MatrixXf::Ones(3, 4)});
        auto r = fixture::result(subject, {fixture::weights(3)});
        r->buildMst();
        ExportTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab"));
        QVERIFY(tab.btn_exportMSTMatrix->isEnabled());

        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.selectFile(dir.filePath(QStringLiteral("out.csv")));
        if (what == QLatin1String("series"))
            tab.exportTimeSeries();
        else if (what == QLatin1String("matrix"))
            tab.exportConnectivityMatrix();
        else
            tab.exportSpanningTrees();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
        QCOMPARE(prompts.seen().size(), 1); // the file dialog only
    }

    void filteredMatricesOnRequest()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        ExportTab tab(r.get());
        QVERIFY(!tab.btn_exportMSTMatrix->isEnabled());
        QVERIFY(!tab.ckBox_ExportFilteredMatrix->isEnabled());
        core::ConnectionFilter filter;
        filter.strongest = true;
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
        QVERIFY(tessela::csv::parse(file.readAll().toStdString(), written, line, error));
        QVERIFY(written.isApprox(r->selection().filteredMatrices().first()));
        QVERIFY(!written.isApprox(r->selection().matrices().first()));
    }
};

QTEST_MAIN(TestExportTab)
#include "tst_exporttab.moc"
