// The Filter tab on its own: its controls set the result's filter and show
// it, and the summary counts what the filter keeps.

#include "resultfixture.h"

#include "core/connectionfilter.h"
#include "results/filtertab.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class TestFilterTab : public QObject
{
    Q_OBJECT

private slots:
    void summary_data()
    {
        QTest::addColumn<bool>("range");
        QTest::addColumn<double>("low");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("matrices");
        QTest::addColumn<QString>("summary");
        // weights(4): the six connections 5/16, 9/16, 10/16, 13/16, 14/16, 15/16.
        QTest::newRow("none") << false << 0.0 << 0 << 1
                              << "No filter is on: the views and features use every connection.";
        // 0.7 lies between 10/16 = 0.625 and 13/16 = 0.8125, so the three strongest weights stay
        // and the other three go.
        QTest::newRow("range") << true << 0.7 << 0 << 1 << "The filter keeps 3 of 6 connections.";
        // Half of six connections is three. With two matrices the text still counts one matrix, 3
        // of 6 and not 6 of 12, and adds that this holds per interval.
        QTest::newRow("strongest, per interval") << false << 0.0 << 50 << 2
                                                 << "The filter keeps 3 of 6 connections in each interval's matrix.";
    }

    void summary()
    {
        QFETCH(bool, range);
        QFETCH(double, low);
        QFETCH(int, percent);
        QFETCH(int, matrices);
        QFETCH(QString, summary);
        // Each interval gets the same matrix, so one count is right for all of them.
        auto r = fixture::result(fixture::subject(4), QVector<Eigen::MatrixXf>(matrices, fixture::weights(4)));
        FilterTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Filter"));
        tab.groupBox->setChecked(range);
        tab.sBox_FilterRange_LowBound->setValue(low);
        tab.groupBox_2->setChecked(percent > 0);
        // With percent at 0 the group box alone keeps this part of the filter off, and the spin
        // box keeps its own value.
        if (percent > 0)
            tab.sBox_FilterPerc_Perc->setValue(percent);
        // The controls have to reach the result's filter first, because the summary text and
        // isFiltered() are both checked against that filter.
        tab.applyControls();
        tab.updateSummary();
        QCOMPARE(tab.lbl_FilterSummary->text(), summary);
        QCOMPARE(r->selection().isFiltered(), range || percent > 0);
    }

    void controlsShowTheResultsFilterQuietly()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        core::ConnectionFilter filter;
        filter.strongest = true;
        filter.percent = 30;
        r->setFilter(filter);
        FilterTab tab(r.get());
        // The spy is attached after construction and before loading, so it records only signals
        // that loadFilterControls() lets through.
        QSignalSpy percent(tab.sBox_FilterPerc_Perc, qOverload<int>(&QSpinBox::valueChanged));
        tab.loadFilterControls();
        QVERIFY(tab.groupBox_2->isChecked());
        QVERIFY(!tab.groupBox->isChecked());
        QCOMPARE(tab.sBox_FilterPerc_Perc->value(), 30);
        QVERIFY(percent.isEmpty());
    }
};

QTEST_MAIN(TestFilterTab)
#include "tst_filtertab.moc"
