// The results dialog's filter and nodes tabs, driven through their widgets:
// the result's filtered matrices, the features read from them and from the
// subgraph of the included nodes, and the export of the filtered matrices.

#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "core/connectionfilter.h"
#include "core/nodesubset.h"
#include "results/connectivityobjectui.h"
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "tessela/csv.h"
#include "tessela/modules.h"
#include "tessela/nullmodels.h"
#include "tessela/richclub.h"
#include "tessela/tessela.h"

#include "views/lineplot/lineplot.h"

#include <QCheckBox>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

// Drives the results dialog through its named widgets and compares what it stores with values
// computed directly by the core and graph functions. A change in a control goes to the result's
// selection, from there to the filtered matrices or the included nodes, and on to feature tables
// already open. The helpers bring both sides into one shape, a vector per matrix, and compare them
// with a tolerance and with NaN equal to NaN. The tests over all features take their rows from the
// catalogue, so a feature added there without a reference here fails.
Q_DECLARE_METATYPE(core::ConnectionFilter)

namespace {

// The graph library's function behind each feature key.
std::function<Eigen::VectorXf(const Eigen::MatrixXf &)> libraryFunction(const QString &key)
{
    // Each branch returns a function with the same signature, a matrix in and a vector out, so the
    // tests can treat all features alike.
    if (key == QLatin1String("clustering_coeff"))
        return [](const Eigen::MatrixXf &m) { return tessela::clustering_coeff(m); };
    if (key == QLatin1String("local_efficiency"))
        return [](const Eigen::MatrixXf &m) { return tessela::local_efficiency(m); };
    if (key == QLatin1String("degree"))
        return [](const Eigen::MatrixXf &m) { return tessela::degree(m); };
    if (key == QLatin1String("eigenvector_centrality"))
        return [](const Eigen::MatrixXf &m) { return tessela::eigenvector_centrality(m); };
    if (key == QLatin1String("strength"))
        return [](const Eigen::MatrixXf &m) { return tessela::strength(m); };
    if (key == QLatin1String("nodal_ge"))
        return [](const Eigen::MatrixXf &m) { return tessela::nodal_global_efficiency(m); };
    // A feature with one value for the graph becomes a vector of one, the shape stored() gives it
    // too.
    if (key == QLatin1String("global_efficiency"))
        return [](const Eigen::MatrixXf &m) { return Eigen::VectorXf::Constant(1, tessela::global_efficiency(m)); };
    namespace modules = tessela::modules;
    if (key == QLatin1String("module") || key == QLatin1String("module_leiden")) {
        const auto method = key == QLatin1String("module") ? modules::Method::Louvain : modules::Method::Leiden;
        return [method](const Eigen::MatrixXf &m) {
            // The library counts modules from 0 and the dialog's values from 1, so module 0 is
            // expected as 1. The whole numbers are cast because features are stored as floats.
            return Eigen::VectorXf((modules::detect(m, method).module.array() + 1).cast<float>());
        };
    }
    if (key == QLatin1String("modularity"))
        return [](const Eigen::MatrixXf &m) { return Eigen::VectorXf::Constant(1, modules::detect(m).modularity); };
    // The coefficient depends on the partition, so the reference detects the modules on the same
    // matrix with the default method. The within-module degree below does likewise.
    if (key == QLatin1String("participation_coefficient"))
        return [](const Eigen::MatrixXf &m) { return modules::participation_coefficient(m, modules::detect(m).module); };
    if (key == QLatin1String("within_module_degree_z"))
        return [](const Eigen::MatrixXf &m) { return modules::within_module_degree_z(m, modules::detect(m).module); };
    if (key == QLatin1String("rich_club") || key == QLatin1String("rich_club_weighted")) {
        const bool weighted = key == QLatin1String("rich_club_weighted");
        return [weighted](const Eigen::MatrixXf &m) { return tessela::rich_club(m, weighted); };
    }
    if (key == QLatin1String("rich_club_normalised") || key == QLatin1String("rich_club_weighted_normalised")) {
        const bool weighted = key == QLatin1String("rich_club_weighted_normalised");
        // The last two arguments have to match those behind the dialog's own feature, or the two
        // sides would normalise differently.
        return [weighted](const Eigen::MatrixXf &m) { return tessela::rich_club_normalised(m, weighted, 100, 0); };
    }
    if (key == QLatin1String("betweenness_centrality"))
        return [](const Eigen::MatrixXf &m) { return tessela::betweenness_centrality(m); };
    if (key == QLatin1String("transitivity"))
        return [](const Eigen::MatrixXf &m) { return Eigen::VectorXf::Constant(1, tessela::transitivity(m)); };
    if (key == QLatin1String("assortativity"))
        return [](const Eigen::MatrixXf &m) { return Eigen::VectorXf::Constant(1, tessela::assortativity(m)); };
    if (key == QLatin1String("k_core"))
        return [](const Eigen::MatrixXf &m) { return tessela::k_core(m); };
    if (key == QLatin1String("s_core"))
        return [](const Eigen::MatrixXf &m) { return tessela::s_core(m); };
    if (key == QLatin1String("characteristic_path_length"))
        return [](const Eigen::MatrixXf &m) {
            return Eigen::VectorXf::Constant(1, tessela::nullmodels::characteristic_path_length(m));
        };
    if (key == QLatin1String("small_world"))
        return [](const Eigen::MatrixXf &m) {
            const tessela::nullmodels::SmallWorld w = tessela::nullmodels::small_world(m);
            // The order counts, because the values are compared by position. It has to be the
            // order in which the feature stores its nine indices.
            return Eigen::VectorXf((Eigen::VectorXf(9) << w.clustering, w.pathLength, w.randomClustering,
                                    w.randomPathLength, w.latticeClustering, w.normalisedClustering,
                                    w.normalisedPathLength, w.sigma, w.omega)
                                       .finished());
        };
    // An unknown key gives an empty function, which tests as false. The callers check for that and
    // name the key.
    return {};
}

// Two intervals of 8 nodes with different weights, so that a percentage keeps
// other connections in each.
QVector<Eigen::MatrixXf> twoIntervals()
{
    Eigen::MatrixXf second = fixture::weights(8);
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            second(i, j) = second(j, i) = float((i * 5 + j * 3) % 11 + 1) / 11.0f;
    return {fixture::weights(8), second};
}

// The tie fixture of the thresholding: connections 0.9, 0.5, 0.5, 0.3, 0.1.
Eigen::MatrixXf ties()
{
    Eigen::MatrixXf m(4, 4);
    // Nodes 2 and 3 are not connected, so there are five connections and not six, which is the
    // number a percentage is taken of.
    m << 0, 0.9f, 0.5f, 0.5f, //
        0.9f, 0, 0.3f, 0.1f,  //
        0.5f, 0.3f, 0, 0,     //
        0.5f, 0.1f, 0, 0;
    return m;
}

// Builds a filter in one call for the data rows. A half that is switched off still carries its
// numbers, because setFilterControls writes those into the spin boxes as well.
core::ConnectionFilter filterOf(bool range, double low, double upper, bool strongest, int percent)
{
    core::ConnectionFilter f;
    f.withinRange = range;
    f.lowBound = low;
    f.upperBound = upper;
    f.strongest = strongest;
    f.percent = percent;
    return f;
}

// Compares stored values with the library's. The sizes must match, and a NaN equals just another
// NaN.
bool sameValues(const QVector<float> &values, const Eigen::VectorXf &expected)
{
    if (values.size() != expected.size())
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const float a = values.at(i), b = expected(i);
        // The tolerance grows with the expected value: 1e-5 near 0 and about 1e-3 at 100. NaN is
        // handled apart, since a comparison with it is false and would let a mismatch through.
        if (std::isnan(a) != std::isnan(b) || (!std::isnan(a) && std::abs(a - b) > 1e-5f * (1 + std::abs(b))))
            return false;
    }
    return true;
}

} // namespace

// Each test builds its own result and then a dialog on a plain pointer to it. The result is
// declared first so that it is destroyed last and outlives the dialog.
class TestFilterNodes : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data adds the rows for the test that bears the same name without the
    // ending.
    void filterTabSetsTheFilteredMatrices_data();
    void filterTabSetsTheFilteredMatrices();
    void filterOutlivesTheDialog();
    void featuresFollowTheFilter_data();
    void featuresFollowTheFilter();
    void excludedNodeHasNoValue_data();
    void excludedNodeHasNoValue();
    void excludedNodeLeavesAGapInThePlot();
    void segmentLeftEmptyHasNoValue_data();
    void segmentLeftEmptyHasNoValue();
    void segmentLeftEmptyShowsAnEmptyCell();
    void hideAllShowAllAndTheChoiceStays();
    void exportWritesTheFilteredMatrices();

private:
    // Looks a widget up by object name and type. The type may be a base class: the tab pages are
    // found as plain QWidget.
    template <typename T>
    static T *child(QWidget *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    // Sets the filter tab's controls, as a user would, one after the other.
    static void setFilterControls(QWidget *dialog, const core::ConnectionFilter &f)
    {
        // The numbers go in before the groups are switched, so a group that comes on already has
        // its values. When several controls change, each one may update the result, and the tests
        // look at the final state.
        child<QDoubleSpinBox>(dialog, "sBox_FilterRange_LowBound")->setValue(f.lowBound);
        child<QDoubleSpinBox>(dialog, "sBox_FilterRange_UpperBound")->setValue(f.upperBound);
        child<QSpinBox>(dialog, "sBox_FilterPerc_Perc")->setValue(f.percent);
        child<QGroupBox>(dialog, "groupBox")->setChecked(f.withinRange);
        child<QGroupBox>(dialog, "groupBox_2")->setChecked(f.strongest);
    }
    // The row in the view is the feature's position in the catalogue. For an unknown key -1 leads
    // to an invalid index without a button, which compute() reports.
    static int rowOf(const QString &key)
    {
        const QVector<featurecatalogue::Entry> &c = featurecatalogue::catalogue();
        for (int i = 0; i < c.size(); ++i)
            if (c.at(i).feature.key == key)
                return i;
        return -1;
    }
    static void compute(QWidget *dialog, const QString &key)
    {
        auto *view = child<QTableView>(dialog, "tblView_GraphFeatures");
        // Column 3 holds the button that computes the feature of that row.
        auto *button = qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(rowOf(key), 3)));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The stored result as one vector per matrix (a scalar as a vector of one).
    static FeatureValues stored(QWidget *dialog, const QString &key)
    {
        auto *model = qobject_cast<GraphFeaturesModel *>(child<QTableView>(dialog, "tblView_GraphFeatures")->model());
        const QVariant v = model->result(model->featureIndex(key));
        // A graph-wide feature of a single matrix is stored as a bare float; 0.4 becomes a list
        // holding the vector {0.4}.
        if (v.userType() == QMetaType::Float)
            return FeatureValues{QVector<float>{v.toFloat()}};
        const FeatureValues list = v.value<FeatureValues>();
        // With several matrices a graph-wide feature is stored as one vector over the matrices.
        // {{a, b}} is turned into {{a}, {b}}, so that the index of the outer list is the matrix in
        // each case.
        if (featurecatalogue::find(key)->feature.scalar && list.size() == 1) {
            // One vector of one value per matrix: one value per vector, as the library gives it.
            FeatureValues perMatrix;
            for (const float x : list.first())
                perMatrix.append(QVector<float>{x});
            return perMatrix;
        }
        return list;
    }
    // The check box of a node sits in column 1 of its row; the row number is the node's index.
    static QCheckBox *nodeCheck(QWidget *dialog, int node)
    {
        auto *view = child<QTableView>(dialog, "tblView_Nodes");
        return qobject_cast<QCheckBox *>(view->indexWidget(view->model()->index(node, 1)));
    }
    // Waits until the dialog is on screen, so that the clicks of the tests find laid-out widgets.
    static void showTab(QWidget *dialog, const char *tab)
    {
        auto *tabs = child<QTabWidget>(dialog, "tabWidget");
        tabs->setCurrentWidget(child<QWidget>(dialog, tab));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
};

void TestFilterNodes::filterTabSetsTheFilteredMatrices_data()
{
    // The first column picks the matrices, the tie fixture or the two intervals. An empty summary
    // means that the label is not compared in that row.
    QTest::addColumn<bool>("tieFixture");
    QTest::addColumn<core::ConnectionFilter>("filter");
    QTest::addColumn<QString>("summary");
    QTest::newRow("range") << false << filterOf(true, 0.3, 0.6, false, 85) << QString();
    // Eight nodes have 28 connections, so 25 percent is seven of them.
    QTest::newRow("percentage") << false << filterOf(false, 0, 1, true, 25) << QString();
    // The order matters when both halves are on: the 50 percent are taken of what the range has
    // left.
    QTest::newRow("both, range first") << false << filterOf(true, 0.2, 0.9, true, 50) << QString();
    // 40 % of five is two; the tie at 0.5 keeps a third.
    QTest::newRow("ties at the cut are kept") << true << filterOf(false, 0, 1, true, 40)
                                              << QStringLiteral("The filter keeps 3 of 5 connections.");
}

void TestFilterNodes::filterTabSetsTheFilteredMatrices()
{
    QFETCH(bool, tieFixture);
    QFETCH(core::ConnectionFilter, filter);
    QFETCH(QString, summary);
    const QVector<Eigen::MatrixXf> matrices = tieFixture ? QVector<Eigen::MatrixXf>{ties()} : twoIntervals();
    const int n = int(matrices.first().rows());
    // The tie fixture is a single run without conditions; the other case names one condition for
    // each of its two matrices.
    const QStringList conditions = tieFixture ? QStringList() : QStringList{"Rest", "Task"};
    auto r = fixture::result(fixture::subject(n, fixture::sequence(conditions), !tieFixture), matrices);
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_Filter");
    // The spy starts after the dialog is built, so it records changes made through the controls
    // and none from the set-up.
    QSignalSpy changes(r.get(), &ConnectivityObject::selectionChanged);
    setFilterControls(&dialog, filter);

    QVERIFY(!changes.isEmpty());
    QVERIFY(r->selection().filter() == filter);
    QCOMPARE(r->selection().filteredMatrices().size(), matrices.size());
    for (int i = 0; i < matrices.size(); ++i)
        QCOMPARE(r->selection().filteredMatrices().at(i), core::filterConnections(matrices.at(i), filter));
    // The filter makes a second set of matrices; the result's own must stay as they were.
    QCOMPARE(r->matrices(), matrices);
    if (!summary.isEmpty())
        QCOMPARE(child<QLabel>(&dialog, "lbl_FilterSummary")->text(), summary);

    // Both groups off: no filter, the full matrices again.
    child<QGroupBox>(&dialog, "groupBox")->setChecked(false);
    child<QGroupBox>(&dialog, "groupBox_2")->setChecked(false);
    QVERIFY(!r->selection().isFiltered());
    // Without a filter the filtered matrices are the full ones, so their readers need no case of
    // their own.
    QCOMPARE(r->selection().filteredMatrices(), matrices);
}

void TestFilterNodes::filterOutlivesTheDialog()
{
    auto r = fixture::result(fixture::subject(8), {fixture::weights(8)});
    const core::ConnectionFilter filter = filterOf(true, 0.25, 0.75, true, 45);
    {
        // The inner scope destroys the first dialog, so what the second one shows can come only
        // from the result.
        ConnectivityObjectUI dialog(r.get());
        setFilterControls(&dialog, filter);
    }
    ConnectivityObjectUI again(r.get());
    // Building the second dialog sets its controls, and that must not write default values back
    // over the stored filter.
    QVERIFY(r->selection().filter() == filter);
    QVERIFY(child<QGroupBox>(&again, "groupBox")->isChecked());
    QVERIFY(child<QGroupBox>(&again, "groupBox_2")->isChecked());
    QCOMPARE(child<QDoubleSpinBox>(&again, "sBox_FilterRange_LowBound")->value(), 0.25);
    QCOMPARE(child<QDoubleSpinBox>(&again, "sBox_FilterRange_UpperBound")->value(), 0.75);
    QCOMPARE(child<QSpinBox>(&again, "sBox_FilterPerc_Perc")->value(), 45);
    // The export box follows the filter found at construction, without a change in the controls.
    QVERIFY(child<QCheckBox>(&again, "ckBox_ExportFilteredMatrix")->isEnabled());
}

void TestFilterNodes::featuresFollowTheFilter_data()
{
    QTest::addColumn<QString>("key");
    // The rows come from the catalogue, so new features are tested as soon as they are listed.
    // Entries without a key are passed over. Two other tests call this function for the same rows.
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue())
        if (!e.feature.key.isEmpty())
            QTest::newRow(qPrintable(e.feature.key)) << e.feature.key;
}

// Computed with "Use filtered matrix", a feature is the library's on the
// filtered matrix of every interval; an open table follows every change.
void TestFilterNodes::featuresFollowTheFilter()
{
    QFETCH(QString, key);
    const QVector<Eigen::MatrixXf> matrices = twoIntervals();
    auto r = fixture::result(fixture::subject(8, fixture::sequence({"Rest", "Task"}), true), matrices);
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_GraphFeatures");
    const auto library = libraryFunction(key);
    QVERIFY2(library, qPrintable(key + QStringLiteral(": no reference in this test")));
    // Compares the stored feature of each interval with the library's on that interval, filtered
    // by f. The text tells which step failed.
    const auto expect = [&](const core::ConnectionFilter &f, const char *what) {
        const FeatureValues values = stored(&dialog, key);
        QVERIFY2(values.size() == matrices.size(), what);
        for (int i = 0; i < matrices.size(); ++i)
            QVERIFY2(sameValues(values.at(i), library(core::filterConnections(matrices.at(i), f))), what);
    };

    const core::ConnectionFilter thirty = filterOf(false, 0, 1, true, 30);
    setFilterControls(&dialog, thirty);
    child<QCheckBox>(&dialog, "ckBox_UseFilteredMatrix")->setChecked(true);
    // The feature is computed just this once. The checks after the later changes therefore pass
    // only if the open table updates itself.
    compute(&dialog, key);
    expect(thirty, "computed on the filtered matrices");

    child<QSpinBox>(&dialog, "sBox_FilterPerc_Perc")->setValue(60);
    expect(filterOf(false, 0, 1, true, 60), "after the percentage changed");

    // The percentage is kept at 60 and the range joins it, so the difference to the previous step
    // is the range.
    const core::ConnectionFilter both = filterOf(true, 0.2, 0.8, true, 60);
    setFilterControls(&dialog, both);
    expect(both, "after the range was switched on");

    child<QCheckBox>(&dialog, "ckBox_UseFilteredMatrix")->setChecked(false);
    // The filter is still set on the result; the feature merely stops using it. A default filter
    // makes the reference the one of the full matrix.
    expect(core::ConnectionFilter(), "on the full matrices again");
}

void TestFilterNodes::excludedNodeHasNoValue_data()
{
    featuresFollowTheFilter_data();
}

// Node 2 left out: its value is empty (NaN), the others are the library's on
// the subgraph of the seven included nodes.
void TestFilterNodes::excludedNodeHasNoValue()
{
    QFETCH(QString, key);
    const Eigen::MatrixXf m = fixture::weights(8);
    auto r = fixture::result(fixture::subject(8), {m});
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_Nodes");
    // A click on the check box and not a call on the result, so the path from the widget to the
    // selection is tested too.
    QTest::mouseClick(nodeCheck(&dialog, 2), Qt::LeftButton);
    QVERIFY(!nodeCheck(&dialog, 2)->isChecked());
    QCOMPARE(r->selection().includedNodes(), (QVector<bool>{true, true, false, true, true, true, true, true}));

    ScriptedPrompts prompts; // no size warning at 7 nodes
    compute(&dialog, key);
    QVERIFY(prompts.seen().isEmpty());
    // Translates positions in the subgraph into node numbers: position 2 is node 3, since node 2
    // is missing.
    const QVector<int> kept{0, 1, 3, 4, 5, 6, 7};
    const auto library = libraryFunction(key);
    QVERIFY2(library, qPrintable(key + QStringLiteral(": no reference in this test")));
    // The features are computed on the smaller matrix. Setting the row of node 2 to zero instead
    // would leave an isolated node that still counts in averages.
    const Eigen::VectorXf onSubgraph = library(core::subgraph(m, kept));
    const FeatureValues values = stored(&dialog, key);
    QCOMPARE(values.size(), 1);
    // Values of the graph or per degree level are the subgraph's as they are.
    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    // These values don't belong to single nodes, so no place is kept for the excluded one and the
    // sizes match directly.
    if (entry->feature.scalar || entry->perLevel || !entry->valueNames.isEmpty()) {
        QVERIFY(sameValues(values.first(), onSubgraph));
        return;
    }
    // A value per node keeps the full numbering, eight entries with a gap, so the index is still
    // the node.
    QCOMPARE(values.first().size(), 8);
    QVERIFY(std::isnan(values.first().at(2)));
    for (int k = 0; k < kept.size(); ++k)
        QVERIFY2(std::abs(values.first().at(kept.at(k)) - onSubgraph(k)) <= 1e-5f * (1 + std::abs(onSubgraph(k))),
                 qPrintable(QString::number(kept.at(k))));
}

void TestFilterNodes::excludedNodeLeavesAGapInThePlot()
{
    auto r = fixture::result(fixture::subject(5), {fixture::weights(5)});
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_Nodes");
    // Excluding the first node shows whether the points keep their node numbers or close up.
    QTest::mouseClick(nodeCheck(&dialog, 0), Qt::LeftButton);
    compute(&dialog, QStringLiteral("strength"));
    auto *view = child<QTableView>(&dialog, "tblView_GraphFeatures");
    // Column 4 holds a button that opens the plot for features with several values; for a single
    // number the cell shows the value itself.
    auto *inspect = qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(rowOf(QStringLiteral("strength")), 4)));
    QVERIFY(inspect && inspect->isEnabled());
    QTest::mouseClick(inspect, Qt::LeftButton);
    auto *plot = dialog.findChild<LinePlot *>();
    QVERIFY(plot);
    QtCharts::QChart *chart = plot->chart();
    QVERIFY(chart);
    QList<QtCharts::QLineSeries *> lines;
    // The chart may hold other kinds of series, so just the line series are collected and counted.
    for (QtCharts::QAbstractSeries *s : chart->series())
        if (auto *line = qobject_cast<QtCharts::QLineSeries *>(s))
            lines.append(line);
    QCOMPARE(lines.size(), 1);
    // Node 0 has no value: no point there, the other four at their nodes.
    QCOMPARE(lines.first()->count(), 4);
    // The first point belongs to node 1 and stands at x = 1. Had the points moved up, it would be
    // at 0.
    QCOMPARE(lines.first()->at(0).x(), 1.0);
    auto *axis = qobject_cast<QtCharts::QValueAxis *>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    // A NaN taken into the search for the smallest and largest value could leave the axis without
    // a usable range.
    QVERIFY(std::isfinite(axis->min()) && std::isfinite(axis->max()));
}

void TestFilterNodes::segmentLeftEmptyHasNoValue_data()
{
    featuresFollowTheFilter_data();
}

// A segment the measure left empty (NaN off the diagonal, as the treatments
// leave it) has no value of any feature, filtered or not, where its zeros
// used to give degree 0, modules 1..n and the like; the other interval keeps
// the library's values.
void TestFilterNodes::segmentLeftEmptyHasNoValue()
{
    QFETCH(QString, key);
    // The NaN stays off the diagonal, and the diagonal is 0 as in an ordinary matrix.
    Eigen::MatrixXf empty = Eigen::MatrixXf::Constant(8, 8, NAN);
    empty.diagonal().setZero();
    // An ordinary interval stands beside the empty one, to show that the gap doesn't spread to its
    // values.
    const QVector<Eigen::MatrixXf> matrices{fixture::weights(8), empty};
    auto r = fixture::result(fixture::subject(8, fixture::sequence({"Rest", "Cue"}), true), matrices);
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_GraphFeatures");
    const auto library = libraryFunction(key);
    QVERIFY2(library, qPrintable(key + QStringLiteral(": no reference in this test")));
    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    const auto expect = [&](const core::ConnectionFilter &f, const char *what) {
        const FeatureValues values = stored(&dialog, key);
        QVERIFY2(values.size() == 2, what);
        QVERIFY2(sameValues(values.at(0), library(core::filterConnections(matrices.at(0), f))), what);
        // A feature per degree level has no level to report here, so its vector is empty and there
        // is no NaN to look for.
        if (entry->perLevel) {
            QVERIFY2(values.at(1).isEmpty(), what); // no degree level
            return;
        }
        // The loop below would pass on an empty vector without checking anything, so there must be
        // a value first.
        QVERIFY2(!values.at(1).isEmpty(), what);
        for (const float v : values.at(1))
            QVERIFY2(std::isnan(v), what);
    };
    compute(&dialog, key);
    expect(core::ConnectionFilter(), "on the full matrices");
    const core::ConnectionFilter thirty = filterOf(false, 0, 1, true, 30);
    setFilterControls(&dialog, thirty);
    // The table computed above is still open and has to switch to the filtered matrices by itself.
    child<QCheckBox>(&dialog, "ckBox_UseFilteredMatrix")->setChecked(true);
    expect(thirty, "on the filtered matrices");
    // All 8 * 7 = 56 entries off the diagonal are still NaN. A filter that turned them into 0
    // would make the empty interval look like a graph without connections.
    QCOMPARE(r->selection().filteredMatrices().at(1).array().isNaN().count(), 8 * 7);
}

// A whole run left empty: the scalar's cell stays empty, the spanning tree
// has no edge and a node-wise feature's plot no point.
void TestFilterNodes::segmentLeftEmptyShowsAnEmptyCell()
{
    Eigen::MatrixXf empty = Eigen::MatrixXf::Constant(5, 5, NAN);
    empty.diagonal().setZero();
    auto r = fixture::result(fixture::subject(5), {empty});
    r->buildMst();
    // The integer tree marks its edges with numbers, so a sum of 0 means no edge.
    QCOMPARE(r->mstIntMatrices().value(0).sum(), 0);
    // The weighted tree keeps the missing values: 5 * 4 = 20 entries off the diagonal are NaN and
    // not 0.
    QCOMPARE(r->mstMatrices().value(0).array().isNaN().count(), 5 * 4);
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab_GraphFeatures");
    auto *view = child<QTableView>(&dialog, "tblView_GraphFeatures");
    for (const char *key : {"global_efficiency", "modularity", "characteristic_path_length"}) {
        compute(&dialog, QLatin1String(key));
        // An invalid QVariant makes the view draw an empty cell, where a stored NaN would be shown
        // as text.
        QCOMPARE(view->model()->index(rowOf(QLatin1String(key)), 4).data(), QVariant());
    }
    // Strength has a value per node, so it still gets its plot button although each value is
    // missing.
    compute(&dialog, QStringLiteral("strength"));
    auto *inspect = qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(rowOf(QStringLiteral("strength")), 4)));
    QVERIFY(inspect && inspect->isEnabled());
    QTest::mouseClick(inspect, Qt::LeftButton);
    auto *plot = dialog.findChild<LinePlot *>();
    QVERIFY(plot && plot->chart());
    // A line series may exist but must be empty; this also holds when the chart has none.
    for (QtCharts::QAbstractSeries *s : plot->chart()->series())
        if (auto *line = qobject_cast<QtCharts::QLineSeries *>(s))
            QCOMPARE(line->count(), 0);
}

void TestFilterNodes::hideAllShowAllAndTheChoiceStays()
{
    const Eigen::MatrixXf m = fixture::weights(5);
    auto r = fixture::result(fixture::subject(5), {m});
    {
        ConnectivityObjectUI dialog(r.get());
        showTab(&dialog, "tab_Nodes");
        // Computed before any node is hidden, so that the following checks show the open table
        // keeping up with the choice.
        compute(&dialog, QStringLiteral("strength"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btn_HideAllNodes"), Qt::LeftButton);
        // With no node included the list of indices is empty; it must not fall back to all nodes.
        QCOMPARE(r->selection().includedIndices(), QVector<int>());
        for (int i = 0; i < 5; ++i)
            QVERIFY(!nodeCheck(&dialog, i)->isChecked());
        // The open table follows: no node, no value.
        const FeatureValues none = stored(&dialog, QStringLiteral("strength"));
        for (const float v : none.first())
            QVERIFY(std::isnan(v));
        // Computing with no node at all must be possible too, and it leaves the cell empty instead
        // of showing a number.
        compute(&dialog, QStringLiteral("global_efficiency"));
        auto *view = child<QTableView>(&dialog, "tblView_GraphFeatures");
        QCOMPARE(view->model()->index(rowOf(QStringLiteral("global_efficiency")), 4).data(), QVariant());

        QTest::mouseClick(child<QPushButton>(&dialog, "btn_ShowAllNodes"), Qt::LeftButton);
        QVERIFY(r->selection().allIncluded());
        // The full set of nodes gives the strengths of the whole matrix again, without a new
        // computation being asked for.
        QVERIFY(sameValues(stored(&dialog, QStringLiteral("strength")).first(), tessela::strength(m)));
        // Two single clicks on top of Show all leave a mixed choice, which neither button could
        // have produced.
        QTest::mouseClick(nodeCheck(&dialog, 4), Qt::LeftButton);
        QTest::mouseClick(nodeCheck(&dialog, 0), Qt::LeftButton);
    }
    // The choice belongs to the result: a new dialog shows it.
    ConnectivityObjectUI again(r.get());
    const QVector<bool> expected{false, true, true, true, false};
    QCOMPARE(r->selection().includedNodes(), expected);
    // The check boxes of the second dialog are compared with the expected choice, so the widgets
    // as well as the stored selection have to agree.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(nodeCheck(&again, i)->isChecked(), expected.at(i));
}

void TestFilterNodes::exportWritesTheFilteredMatrices()
{
    QTemporaryDir tmp;
    const QVector<Eigen::MatrixXf> matrices = twoIntervals();
    auto r = fixture::result(fixture::subject(8, fixture::sequence({"Rest", "Task"}), true), matrices);
    ConnectivityObjectUI dialog(r.get());
    showTab(&dialog, "tab");
    auto *useFiltered = child<QCheckBox>(&dialog, "ckBox_ExportFilteredMatrix");
    // Without a filter there is nothing else to export, so the box is disabled until the controls
    // below set one.
    QVERIFY(!useFiltered->isEnabled());
    const core::ConnectionFilter filter = filterOf(false, 0, 1, true, 20);
    setFilterControls(&dialog, filter);
    QVERIFY(useFiltered->isEnabled());

    // Each export gets a fresh script that ends with the lambda, so an answer left over from one
    // can't serve the next.
    const auto exportTo = [&](const QString &base) {
        ScriptedPrompts prompts;
        prompts.selectFile(tmp.filePath(base + QStringLiteral(".csv")));
        QTest::mouseClick(child<QPushButton>(&dialog, "btn_exportConnectivityMatrix"), Qt::LeftButton);
    };
    // Reads a written file back as a matrix, which stays empty when the file can't be opened.
    const auto read = [&](const QString &name) {
        QFile file(tmp.filePath(name));
        Eigen::MatrixXf m;
        int line = 0;
        std::string error;
        if (file.open(QIODevice::ReadOnly))
            tessela::csv::parse(file.readAll().toStdString(), m, line, error);
        return m;
    };
    // The two exports differ in this box alone, while the filter stays on. The second must
    // therefore write the full matrices in spite of the active filter.
    useFiltered->setChecked(true);
    exportTo(QStringLiteral("filtered"));
    useFiltered->setChecked(false);
    exportTo(QStringLiteral("full"));
    for (int i = 0; i < 2; ++i) {
        const QString condition = i == 0 ? QStringLiteral("Rest") : QStringLiteral("Task");
        // A result with intervals writes one file each, with the index from 0 and the condition
        // added to the base name, such as filtered_0_Rest.csv. The comparison has no tolerance, so
        // the text must carry enough digits to give back the same float.
        QCOMPARE(read(QStringLiteral("filtered_%1_%2.csv").arg(i).arg(condition)),
                 core::filterConnections(matrices.at(i), filter));
        QCOMPARE(read(QStringLiteral("full_%1_%2.csv").arg(i).arg(condition)), matrices.at(i));
    }
}

// Starts the tests with the application object that the dialog and its simulated clicks depend on.
QTEST_MAIN(TestFilterNodes)
#include "tst_filternodes.moc"
