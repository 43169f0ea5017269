// The graph tab's density sweep and the plots of the features per degree
// level and of the small-world indices, through the dialog's widgets.
#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "core/nodesubset.h"
#include "results/connectivityobjectui.h"
#include "results/graphfeatures.h"
#include "tessela/density.h"
#include "tessela/nullmodels.h"
#include "tessela/richclub.h"
#include "tessela/tessela.h"
#include "views/lineplot/densityplot.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <functional>

using namespace QtCharts;

using Reference = std::function<float(const Eigen::MatrixXf &)>;
// QFETCH and addColumn carry values through QVariant, so the function type must be registered
// before curveOfAFeature_data can make a column of it.
Q_DECLARE_METATYPE(Reference)

class TestDensitySweep : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a slot ending in _data first, then calls the test of the same name once for each
    // row it added.
    void curveOfAFeature_data();
    void curveOfAFeature();
    void excludedNodesAreLeftOut();
    void curvesNamedBySegment_data();
    void curvesNamedBySegment();
    void rangeWithoutDensities();
    void emptyIntervalIsMissingAndTicksRead();
    void levelsAndNamedValues();

private:
    // Finds a widget by object name and type. A wrong name or a type that doesn't match gives
    // null, and the warning then names the widget, since the callers use the pointer directly.
    template<typename W>
    static W *child(QWidget *dialog, const char *name)
    {
        W *w = dialog->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    // Returns void because QVERIFY leaves a failing function with a plain return. The tab is made
    // current before the dialog is shown, and the wait lets the simulated clicks that follow reach
    // widgets already laid out on screen.
    static void showGraphTab(QWidget &dialog)
    {
        auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
        tabs->setCurrentWidget(child<QWidget>(&dialog, "tab_GraphFeatures"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    // Runs one sweep as a user would. The bounds and the step are percentages, as the spin boxes
    // hold them, and the button is clicked last so that the sweep reads all four settings
    // together.
    static void sweep(QWidget &dialog, const QString &key, double from, double to, double step)
    {
        auto *features = child<QComboBox>(&dialog, "cbox_DensityFeature");
        // The key is looked up in the item data, not in the visible text, so the wording of the
        // list can change without breaking the tests. An unknown key gives -1 and stops here.
        const int index = features->findData(key);
        QVERIFY2(index >= 0, qPrintable(key));
        features->setCurrentIndex(index);
        child<QDoubleSpinBox>(&dialog, "sBox_DensityFrom")->setValue(from);
        child<QDoubleSpinBox>(&dialog, "sBox_DensityTo")->setValue(to);
        child<QDoubleSpinBox>(&dialog, "sBox_DensityStep")->setValue(step);
        QTest::mouseClick(child<QPushButton>(&dialog, "pb_DensitySweep"), Qt::LeftButton);
    }
};

void TestDensitySweep::curveOfAFeature_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Reference>("reference");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");

    // degree gives one value per node, and the mean turns it into the single number a curve needs
    // at each density.
    const Reference meanDegree = [](const Eigen::MatrixXf &m) { return tessela::degree(m).mean(); };
    // Global efficiency is already one number per matrix, so this row covers the case without
    // averaging.
    const Reference efficiency = [](const Eigen::MatrixXf &m) { return tessela::global_efficiency(m); };
    // From 5 to 40 by 5 makes eight densities: 5, 10, 15 and so on up to 40.
    QTest::newRow("degree, the defaults") << "degree" << meanDegree << 5.0 << 40.0 << 5.0;
    // The upper bound is the complete graph: 20, 40, 60, 80 and 100 percent, five points with both
    // ends included.
    QTest::newRow("global efficiency, 20 to 100 by 20") << "global_efficiency" << efficiency << 20.0 << 100.0 << 20.0;
    // With equal bounds the step has nothing to span, and the curve must still hold its one point
    // at 30 percent.
    QTest::newRow("one density") << "degree" << meanDegree << 30.0 << 30.0 << 5.0;
}

// Each point is the feature of the proportionally thresholded matrix (a
// feature per node: its mean), and the label gives the trapezoid area.
void TestDensitySweep::curveOfAFeature()
{
    QFETCH(QString, key);
    QFETCH(Reference, reference);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);
    const Eigen::MatrixXf m = fixture::weights(8);
    auto r = fixture::result(fixture::subject(8), {m});
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    // The defaults a person sees first.
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "sBox_DensityFrom")->value(), 5.0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "sBox_DensityTo")->value(), 40.0);
    QCOMPARE(child<QDoubleSpinBox>(&dialog, "sBox_DensityStep")->value(), 5.0);

    sweep(dialog, key, from, to, step);
    // The plot windows are children of the dialog, so the search by object name sees each one the
    // click opened. Exactly one is expected for one sweep.
    const QList<DensityPlot *> windows = dialog.findChildren<DensityPlot *>(QStringLiteral("DensityPlot"));
    QCOMPARE(windows.size(), 1);
    QVERIFY2(windows.first()->windowTitle().startsWith(QStringLiteral("Over densities: "))
                 && windows.first()->windowTitle().endsWith(QStringLiteral(" \u2013 Subject 1, correlation")),
             qPrintable(windows.first()->windowTitle()));
    // One matrix in the result means one curve in the window.
    QCOMPARE(windows.first()->curves().size(), 1);
    const QLineSeries *curve = windows.first()->curves().first();
    std::string why;
    // The widgets work in percent and the library in fractions, hence the division: 5, 40 and 5
    // become 0.05, 0.40 and 0.05.
    const std::vector<double> densities = tessela::density::steps(from / 100, to / 100, step / 100, why);
    QCOMPARE(curve->count(), int(densities.size()));
    std::vector<double> y;
    for (int k = 0; k < curve->count(); ++k) {
        const float expected = reference(tessela::density::proportional_threshold(m, densities[size_t(k)]));
        // The area below is built from these reference values and not from the plotted points, so
        // it checks the label independently of the curve.
        y.push_back(double(expected));
        // The x axis is back in percent, so the fraction 0.05 has to be drawn at 5. The x values
        // are doubles and get a tight tolerance; the features are computed in float and get the
        // wider 1e-5 on the next check.
        QVERIFY(std::abs(curve->at(k).x() - 100 * densities[size_t(k)]) < 1e-9);
        QVERIFY2(std::abs(curve->at(k).y() - double(expected)) < 1e-5, qPrintable(QString::number(k)));
    }
    const double area = tessela::density::area_under_curve(densities, y);
    // The label must show the area with six significant digits, so the expected number is
    // formatted the same way before it is searched for in the text.
    QVERIFY2(windows.first()->areaText().contains(QString::number(area, 'g', 6)), qPrintable(windows.first()->areaText()));
    QCOMPARE(child<QLabel>(windows.first(), "lbl_DensityArea")->text(), windows.first()->areaText());
}

// Left-out nodes take no part: the sweep runs on the included nodes' subgraph.
void TestDensitySweep::excludedNodesAreLeftOut()
{
    const Eigen::MatrixXf m = fixture::weights(6);
    auto r = fixture::result(fixture::subject(6), {m});
    // Nodes 1 and 4 are out, which leaves 0, 2, 3 and 5. The choice is made before the dialog is
    // built, so the dialog has to take it from the result.
    r->setIncludedNodes({true, false, true, true, false, true});
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    sweep(dialog, QStringLiteral("strength"), 20, 60, 20);
    const QList<DensityPlot *> windows = dialog.findChildren<DensityPlot *>(QStringLiteral("DensityPlot"));
    QCOMPARE(windows.size(), 1);
    // The reference cuts the matrix down first and thresholds it afterwards. The other order would
    // let connections to nodes 1 and 4 take places among the strongest and give other values.
    const Eigen::MatrixXf sub = core::subgraph(m, {0, 2, 3, 5});
    const QLineSeries *curve = windows.first()->curves().first();
    for (int k = 0; k < 3; ++k) {
        // The three points stand at 20, 40 and 60 percent: k = 0 gives the fraction 0.2, k = 2
        // gives 0.6.
        const float expected = tessela::strength(tessela::density::proportional_threshold(sub, 0.2 * (k + 1))).mean();
        QVERIFY2(std::abs(curve->at(k).y() - double(expected)) < 1e-5, qPrintable(QString::number(k)));
    }
    // The chart title counts the nodes that took part, 4 of the 6.
    QVERIFY(windows.first()->chart()->title().contains(QStringLiteral("4 nodes")));
}

void TestDensitySweep::curvesNamedBySegment_data()
{
    QTest::addColumn<QStringList>("conditions"); // one interval each, in time order
    QTest::addColumn<bool>("windows");            // sliding windows of 30 volumes every 15 instead
    QTest::addColumn<QStringList>("names");
    // Condition A occurs twice, and the number in front keeps its two curves apart.
    QTest::newRow("intervals") << QStringList{"A", "B", "A"} << false << QStringList{"1: A", "2: B", "3: A"};
    // Windows of 30 volumes every 15 over 60 volumes start at 1, 16 and 31. A fourth would start
    // at 46 and end at 75, past the last volume, so there are three names.
    QTest::newRow("sliding windows") << QStringList() << true
                                     << QStringList{"1: vols 1-30", "2: vols 16-45", "3: vols 31-60"};
}

// The curves carry the names the feature's own plot gives its lines.
void TestDensitySweep::curvesNamedBySegment()
{
    QFETCH(QStringList, conditions);
    QFETCH(bool, windows);
    QFETCH(QStringList, names);
    QVector<Eigen::MatrixXf> matrices;
    // One matrix per expected name. The second argument differs for each, 1, 1/2 and 1/3, so the
    // intervals don't all get the same call.
    for (int i = 0; i < names.size(); ++i)
        matrices.append(fixture::weights(5, 1.0f / float(i + 1)));
    std::unique_ptr<ConnectivityObject> r;
    if (windows) {
        r = fixture::result(fixture::subject(5), matrices);
        const core::Result<core::IntervalTable> segments = core::IntervalTable::slidingWindows(60, 30, 15);
        // The table is taken out of the result object only after ok() holds.
        QVERIFY(segments.ok());
        // The windows are set before the dialog is built, so the dialog sees them from the start.
        r->setSegments(segments.value());
    } else {
        r = fixture::result(fixture::subject(5, fixture::sequence(conditions), true), matrices);
    }
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    sweep(dialog, QStringLiteral("degree"), 20, 60, 20);
    const QList<DensityPlot *> plots = dialog.findChildren<DensityPlot *>(QStringLiteral("DensityPlot"));
    QCOMPARE(plots.size(), 1);
    QStringList shown;
    for (const QLineSeries *curve : plots.first()->curves())
        shown << curve->name();
    // Comparing the whole lists checks the number of curves and their order as well as the names.
    QCOMPARE(shown, names);
}

// An interval the measure left empty (a one-volume trigger) gives a missing
// curve, not one at 0 with an area of 0; every curve is named whole, one a
// line beside the plot; the density axis ticks at the densities swept and the
// value axis at round numbers.
void TestDensitySweep::emptyIntervalIsMissingAndTicksRead()
{
    // Six rounds of Rest, Cue, Task make 18 intervals, enough to put pressure on the legend's
    // room.
    const QStringList conditions{"Rest", "Cue", "Task", "Rest", "Cue", "Task", "Rest", "Cue", "Task", "Rest",
                                 "Cue", "Task", "Rest", "Cue", "Task", "Rest", "Cue", "Task"};
    QVector<Eigen::MatrixXf> matrices;
    // The Cue intervals, at indices 1, 4, 7 and so on to 16, are filled with NaN to stand for
    // intervals without a value. The others get ordinary weights.
    for (int i = 0; i < conditions.size(); ++i)
        matrices.append(conditions.at(i) == QLatin1String("Cue") ? Eigen::MatrixXf::Constant(6, 6, NAN)
                                                                 : fixture::weights(6, 1.0f / float(i + 1)));
    auto r = fixture::result(fixture::subject(6, fixture::sequence(conditions), true), matrices);
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    sweep(dialog, QStringLiteral("degree"), 5, 40, 5);
    const QList<DensityPlot *> plots = dialog.findChildren<DensityPlot *>(QStringLiteral("DensityPlot"));
    QCOMPARE(plots.size(), 1);
    DensityPlot *plot = plots.first();
    const QList<QLineSeries *> curves = plot->curves();
    // Intervals without values keep their place in the list, so curve i still belongs to interval
    // i and the numbers in the names stay right.
    QCOMPARE(curves.size(), 18);
    QCOMPARE(curves.at(1)->name(), QStringLiteral("2: Cue"));
    // The Cue curve exists but has no point, while its neighbour has all eight, one for each
    // density from 5 to 40.
    QCOMPARE(curves.at(1)->count(), 0);
    QCOMPARE(curves.at(0)->count(), 8);
    QVERIFY(plot->areaText().contains(QStringLiteral("2: Cue: area under the curve none (a value is missing)")));

    plot->show();
    // The legend gets its geometry when the chart is laid out, so its size is read only after the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    QLegend *legend = plot->chart()->legend();
    QVERIFY(legend->isVisible());
    QCOMPARE(legend->alignment(), Qt::AlignRight);
    // Wide enough for the longest name, and tall enough for one a line.
    const QFontMetricsF metrics(legend->font());
    // The margin on top of the text's width leaves room for what the legend draws beside the name.
    QVERIFY2(legend->geometry().width() > metrics.horizontalAdvance(QStringLiteral("18: Task")) + 14,
             qPrintable(QString::number(legend->geometry().width())));
    QVERIFY(legend->geometry().height() >= 18 * metrics.height());
    auto *x = qobject_cast<QValueAxis *>(plot->chart()->axes(Qt::Horizontal).first());
    auto *y = qobject_cast<QValueAxis *>(plot->chart()->axes(Qt::Vertical).first());
    // Dynamic ticks start at the anchor and repeat at the interval, whatever the axis range is.
    // Anchor 5 and interval 5 give 5, 10 and so on to 40, the densities swept.
    QCOMPARE(x->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(x->tickAnchor(), 5.0);
    QCOMPARE(x->tickInterval(), 5.0);
    // Round ends: whole multiples of the tick step.
    const double step = (y->max() - y->min()) / (y->tickCount() - 1);
    // The quotient must be a whole number, within rounding. Checking the lower end is enough,
    // because the upper end lies a whole number of steps above it.
    QVERIFY(std::abs(y->min() / step - std::round(y->min() / step)) < 1e-6);
}

// A range that holds no density says so and plots nothing.
void TestDensitySweep::rangeWithoutDensities()
{
    auto r = fixture::result(fixture::subject(5), {fixture::weights(5)});
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    ScriptedPrompts prompts;
    // The answer is scripted before the sweep, because the message box comes up while the button
    // click is still being handled.
    prompts.press(QMessageBox::Ok);
    // From 40 to 10 with a positive step holds no density at all.
    sweep(dialog, QStringLiteral("degree"), 40, 10, 5);
    QCOMPARE(prompts.seen().size(), 1);
    QCOMPARE(prompts.seen().first().title, QStringLiteral("Density sweep"));
    QVERIFY2(prompts.seen().first().text.contains(QStringLiteral("from <= to")), qPrintable(prompts.seen().first().text));
    // The search goes by type without a name, so a plot window of any name would fail the test.
    QVERIFY(dialog.findChildren<DensityPlot *>().isEmpty());
    // Only features with one curve per matrix are offered.
    auto *features = child<QComboBox>(&dialog, "cbox_DensityFeature");
    // The rich club has a value per degree level and the small world several named indices, so
    // neither gives one number per density; findData reports a missing key as -1. Modularity is a
    // single number and stays in the list.
    QCOMPARE(features->findData(QStringLiteral("rich_club")), -1);
    QCOMPARE(features->findData(QStringLiteral("small_world")), -1);
    QVERIFY(features->findData(QStringLiteral("modularity")) >= 0);
}

// The rich club is inspected over its degree levels, the small-world indices by name.
void TestDensitySweep::levelsAndNamedValues()
{
    const Eigen::MatrixXf m = fixture::weights(6);
    auto r = fixture::result(fixture::subject(6), {m});
    ConnectivityObjectUI dialog(r.get());
    showGraphTab(dialog);
    auto *view = child<QTableView>(&dialog, "tblView_GraphFeatures");
    // The position in the catalogue is used as the row of the view, so this relies on the table
    // listing the features in catalogue order.
    const auto rowOf = [](const QString &key) {
        const QVector<featurecatalogue::Entry> &c = featurecatalogue::catalogue();
        for (int i = 0; i < c.size(); ++i) {
            if (c.at(i).feature.key == key)
                return i;
        }
        // With -1 the model index is invalid and has no widget, so open() returns null and the
        // caller's QVERIFY fails.
        return -1;
    };
    // Clicks the button in column 3 to compute the feature and then the one in column 4 to open
    // its plot. The order matters, since there is nothing to plot before the computation.
    const auto open = [&](const QString &key) -> QChart * {
        for (const int column : {3, 4}) {
            auto *b = qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(rowOf(key), column)));
            if (!b)
                return nullptr;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        // The plot of an earlier call may still be a child of the dialog, so the newest one, last
        // in the list, is taken.
        const QList<QMainWindow *> plots = dialog.findChildren<QMainWindow *>(QStringLiteral("LinePlot"));
        return plots.isEmpty() ? nullptr : plots.last()->findChild<QChartView *>()->chart();
    };

    QChart *club = open(QStringLiteral("rich_club"));
    QVERIFY(club);
    const Eigen::VectorXf expected = tessela::rich_club(m, false);
    // value(0) gives null for an empty list where first() would not be allowed, and the check
    // after it then fails cleanly.
    auto *line = qobject_cast<QLineSeries *>(club->series().value(0));
    QVERIFY(line);
    QCOMPARE(line->count(), int(expected.size()));
    for (int k = 0; k < line->count(); ++k)
        QVERIFY(std::abs(line->at(k).y() - double(expected(k))) < 1e-6);
    auto *levels = qobject_cast<QBarCategoryAxis *>(club->axes(Qt::Horizontal).value(0));
    QVERIFY(levels);
    QCOMPARE(levels->categories().first(), QStringLiteral("0"));
    QVERIFY(levels->titleText().startsWith(QStringLiteral("Degree level")));

    QChart *world = open(QStringLiteral("small_world"));
    QVERIFY(world);
    auto *names = qobject_cast<QBarCategoryAxis *>(world->axes(Qt::Horizontal).value(0));
    QVERIFY(names);
    // The axis takes its categories from the catalogue, so the names and their order are compared
    // with the entry itself.
    QCOMPARE(names->categories(), featurecatalogue::find(QStringLiteral("small_world"))->valueNames);
    // This computes the indices a second time, so the comparison relies on small_world giving the
    // same numbers for the same matrix.
    const tessela::nullmodels::SmallWorld s = tessela::nullmodels::small_world(m);
    auto *indices = qobject_cast<QLineSeries *>(world->series().value(0));
    // The count is checked first because the next check reads the point at index 7.
    QVERIFY(indices && indices->count() >= 8);
    // Sigma is the eighth index, so it stands at position 7. When sigma is NaN the comparison is
    // false, and the second half accepts that case.
    QVERIFY(std::abs(indices->at(7).y() - double(s.sigma)) < 1e-5 || std::isnan(s.sigma));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDensitySweep)
#include "tst_densitysweep.moc"
