// The Visualization tab on its own: its views belong to the window given
// them and reach their result through it; the circular plot's settings
// group follows the plot window; the span slider sets both views' range.

#include "resultfixture.h"

#include "results/visualizationtab.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"
#include "views/matrix/viewmatrix.h"
#include "widgets/spanslider.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// The window the tab's views belong to, holding the result as the results
// dialog does.
class ResultHost : public QWidget, public ResultWindow
{
    Q_OBJECT
    Q_INTERFACES(ResultWindow)

public:
    explicit ResultHost(ConnectivityObject *result)
        : shown(result)
    {
    }
    ConnectivityObject *connectivityObject() const override { return shown; }

private:
    ConnectivityObject *shown = nullptr;
};

} // namespace

class TestVisualizationTab : public QObject
{
    Q_OBJECT

private slots:
    void viewsOpenOnceAsWindowsOfTheHost()
    {
        auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
        ResultHost host(r.get());
        VisualizationTab tab(r.get(), &host);
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Visualization"));
        QVERIFY(!tab.groupbox_CircularPlot->isEnabled());
        QVERIFY(!tab.matrixBrowser() && !tab.circularPlot());

        tab.plotConnectivityMatrix();
        ViewMatrix *browser = tab.matrixBrowser();
        QVERIFY(browser);
        QCOMPARE(browser->parent(), &host);
        QCOMPARE(resultOfWindow(browser->parent()), r.get());
        QTRY_VERIFY(browser->isVisible());
        browser->close();
        tab.plotConnectivityMatrix();
        QCOMPARE(tab.matrixBrowser(), browser);
        QTRY_VERIFY(browser->isVisible());

        tab.plotCircular();
        CircularPlot *plot = tab.circularPlot();
        QVERIFY(plot);
        QCOMPARE(plot->parent(), &host);
        QVERIFY(tab.groupbox_CircularPlot->isEnabled());
        QCOMPARE(plot->widget()->edges().size(), 3);
        QTRY_VERIFY(plot->isVisible());
        plot->close();
        QVERIFY(!tab.groupbox_CircularPlot->isEnabled());
        tab.plotCircular();
        QCOMPARE(tab.circularPlot(), plot);
        QVERIFY(tab.groupbox_CircularPlot->isEnabled());
    }

    // A view opens in front, on the screen and beside the button that
    // opened it, at atlas size too. The browser's side columns want more
    // width than the test's 800-pixel screen has: it keeps its corner and
    // its height on the screen.
    void viewsOpenOnTheScreenBesideTheirButton_data()
    {
        QTest::addColumn<int>("regions");
        QTest::newRow("6 regions") << 6;
        QTest::newRow("400 regions") << 400;
    }
    void viewsOpenOnTheScreenBesideTheirButton()
    {
        QFETCH(int, regions);
        auto r = fixture::result(fixture::subject(regions), {fixture::weights(regions)});
        ResultHost host(r.get());
        auto *tab = new VisualizationTab(r.get(), &host);
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(tab);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        host.setGeometry(screen.x() + 40, screen.y() + 60, 420, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const auto area = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

        tab->plotCircular();
        CircularPlot *plot = tab->circularPlot();
        QVERIFY(plot);
        QTRY_VERIFY(plot->isVisible());
        QVERIFY(screen.contains(plot->frameGeometry()));
        QVERIFY(!plot->frameGeometry().intersects(area(tab->btn_CircularPlotConnMtx)));

        tab->plotConnectivityMatrix();
        ViewMatrix *browser = tab->matrixBrowser();
        QVERIFY(browser);
        QTRY_VERIFY(browser->isVisible());
        const QRect frame = browser->frameGeometry();
        QVERIFY(screen.contains(frame.topLeft()));
        QVERIFY(frame.height() <= screen.height());
        if (browser->minimumWidth() <= screen.width()) {
            QVERIFY(screen.contains(frame));
            QVERIFY(!frame.intersects(area(tab->btn_PlotConnMtx)));
        }
    }

    void spanSetsTheReadout()
    {
        auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
        ResultHost host(r.get());
        VisualizationTab tab(r.get(), &host);
        // Before the plot exists nothing follows the slider.
        tab.widget_CircPlot_Spanner->setSpan(100, 200);
        QCOMPARE(tab.lbl_Spanner_Low->text(), QStringLiteral("0.0"));
        tab.plotCircular();
        tab.widget_CircPlot_Spanner->setSpan(250, 500);
        QCOMPARE(tab.lbl_Spanner_Low->text(), QStringLiteral("0.25"));
        QCOMPARE(tab.lbl_Spanner_Upper->text(), QStringLiteral("0.5"));
    }

    void withoutResultNothingOpens()
    {
        VisualizationTab tab(nullptr, nullptr);
        tab.plotConnectivityMatrix();
        tab.plotCircular();
        tab.followSelection();
        tab.toggleLabels(false);
        QVERIFY(!tab.matrixBrowser() && !tab.circularPlot());
        QVERIFY(!tab.groupbox_CircularPlot->isEnabled());
    }
};

QTEST_MAIN(TestVisualizationTab)
#include "tst_visualizationtab.moc"
