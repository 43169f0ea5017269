/*
 * Computes graph measures on request and plots them. prepare fills the table from the feature
 * catalogue and gives its rows buttons, whose properties carry the row and the measure's key back
 * to the compute and inspect methods. Results are kept in the table's model, which the feature
 * plots read, so a measure has to be computed before its plot has content. Plots opened by
 * inspecting are remembered and rebuilt after a recomputation. The density sweep bypasses the
 * model and works directly on the matrices.
 */
#include "results/graphanalysistab.h"

#include "core/intervaltable.h"
#include "engine/connectivityobject.h"
#include "plugin/prompts/prompts.h"
#include "plugin/windows/placewindow.h"
#include "results/densitysweep.h"
#include "results/formparts.h"
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "tessela/density.h"
#include "views/lineplot/densityplot.h"
#include "views/lineplot/lineplot.h"
#include "views/lineplot/timeserieslineplot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>

#include <algorithm>

using formparts::named;
using formparts::infoLabel;
using formparts::InfoStyleReordered;

namespace {

// Must match the column order of GraphFeaturesModel: buttons are placed and looked up again by
// these numbers.
constexpr int ComputeColumn = 3;
constexpr int InspectColumn = 4;

} // namespace

// Plot windows get plots as their parent, not this tab. The table stays without a model until
// prepare is called.
GraphAnalysisTab::GraphAnalysisTab(ConnectivityObject *result, QWidget *plots, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
    , plotParent(plots)
{
    setupUi();
    retranslateUi();
}

void GraphAnalysisTab::setupUi()
{
    setObjectName(QStringLiteral("tab_GraphFeatures"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_GraphFeatures"));
    auto *row = new QHBoxLayout();
    label_10 = infoLabel(this, "label_10", InfoStyleReordered);
    row->addWidget(label_10);
    ckBox_UseFilteredMatrix = named<QCheckBox>(this, "ckBox_UseFilteredMatrix");
    // Off until prepare has filled the table.
    ckBox_UseFilteredMatrix->setEnabled(false);
    row->addWidget(ckBox_UseFilteredMatrix);
    layout->addLayout(row);
    tblView_GraphFeatures = named<QTableView>(this, "tblView_GraphFeatures");
    layout->addWidget(tblView_GraphFeatures);

    // Proportional thresholds in percent: 5 % to 40 % by 5 % unless changed.
    auto *sweep = new QHBoxLayout();
    sweep->setObjectName(QStringLiteral("horizontalLayout_Density"));
    label_Density = named<QLabel>(this, "label_Density");
    sweep->addWidget(label_Density);
    cbox_DensityFeature = named<QComboBox>(this, "cbox_DensityFeature");
    sweep->addWidget(cbox_DensityFeature, 1);
    // Takes the label and box pointers by reference, so that each call fills two members of the
    // tab as well as adding them to the row.
    const auto percent = [&](QLabel *&label, const char *labelName, QDoubleSpinBox *&box, const char *name,
                             double value) {
        label = named<QLabel>(this, labelName);
        sweep->addWidget(label);
        box = named<QDoubleSpinBox>(this, name);
        // The lower limit applies to the step as well, so a step of zero cannot be entered.
        box->setRange(0.5, 100.0);
        box->setDecimals(1);
        box->setSingleStep(5.0);
        box->setSuffix(QStringLiteral(" %"));
        box->setValue(value);
        sweep->addWidget(box);
    };
    percent(label_DensityFrom, "label_DensityFrom", sBox_DensityFrom, "sBox_DensityFrom", 5.0);
    percent(label_DensityTo, "label_DensityTo", sBox_DensityTo, "sBox_DensityTo", 40.0);
    percent(label_DensityStep, "label_DensityStep", sBox_DensityStep, "sBox_DensityStep", 5.0);
    pb_DensitySweep = named<QPushButton>(this, "pb_DensitySweep");
    sweep->addWidget(pb_DensitySweep);
    layout->addLayout(sweep);
}

void GraphAnalysisTab::retranslateUi()
{
    label_10->setText(formparts::tr("Graph theoretic features"));
    ckBox_UseFilteredMatrix->setText(formparts::tr("Use filtered matrix"));
    label_Density->setText(formparts::tr("Over densities:"));
    label_DensityFrom->setText(formparts::tr("from"));
    label_DensityTo->setText(formparts::tr("to"));
    label_DensityStep->setText(formparts::tr("by"));
    pb_DensitySweep->setText(formparts::tr("plot"));
    pb_DensitySweep->setToolTip(
        formparts::tr("The feature at each share of the strongest connections, with the area under its curve"));
}

// Null until prepare has set the model; callers take that as "nothing to do yet".
GraphFeaturesModel *GraphAnalysisTab::featuresModel() const
{
    return qobject_cast<GraphFeaturesModel *>(tblView_GraphFeatures->model());
}

// Call it once: a second call would set a fresh model without results and append the measures to
// the density list again.
void GraphAnalysisTab::prepare()
{
    QTableView *view = tblView_GraphFeatures;
    const bool perInterval = featuresPerSegment();
    auto *model = new GraphFeaturesModel(view);
    // Also switched on for sliding windows, although the mode is named after the protocol: both
    // give several matrices.
    if (perInterval)
        model->setProtocolMode(true);
    // Has to come before the column, span and button calls, which act on the view's current model
    // and would find no columns or rows.
    view->setModel(model);
    view->hideColumn(0);

    for (const featurecatalogue::Entry &entry : featurecatalogue::catalogue()) {
        const GraphFeature &f = entry.feature;
        // An entry without a key is a group heading. Its row gets no buttons, and its cell is
        // stretched over columns 1 to 4.
        if (f.key.isEmpty()) {
            const int row = model->addFeature(f.type, QString(), QString(), QString(), false);
            view->setSpan(row, 1, 1, 4);
            continue;
        }
        const int row = model->addFeature(f.type, f.name, f.description, f.key, f.scalar);

        auto *compute = new QPushButton(formparts::tr("compute"));
        compute->setFlat(true);
        // The button remembers its row and key, so one handler can serve all rows. The number
        // stays right because rows are only appended here.
        compute->setProperty("row", row);
        compute->setProperty("measure", f.key);
        view->setIndexWidget(model->index(row, ComputeColumn), compute);

        // A single global value is shown in the Result cell instead.
        if (f.scalar && !perInterval)
            continue;
        auto *inspect = new QPushButton(formparts::tr("inspect"));
        inspect->setFlat(true);
        // Enabled by computeFeature once there is something to plot.
        inspect->setEnabled(false);
        inspect->setProperty("row", row);
        inspect->setProperty("measure", f.key);
        view->setIndexWidget(model->index(row, InspectColumn), inspect);
    }

    // Keys that the catalogue does not know are left out. The key is stored as item data, and
    // plotDensitySweep reads it from there, so the visible name can be changed freely.
    for (const QString &key : densitysweep::offeredKeys()) {
        if (const featurecatalogue::Entry *entry = featurecatalogue::find(key))
            cbox_DensityFeature->addItem(entry->feature.name, key);
    }

    QHeaderView *header = view->horizontalHeader();
    // The modes are set per column, which works only once the model has given the header its
    // columns.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // The features read the filtered matrices on request.
    ckBox_UseFilteredMatrix->setEnabled(true);
}

// Rows without a button in the column are skipped, so a position in the returned list is not a row
// number; the button's "row" property is. Before prepare the list is empty.
QVector<QPushButton *> GraphAnalysisTab::buttonsIn(int column) const
{
    QVector<QPushButton *> buttons;
    const GraphFeaturesModel *model = featuresModel();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (auto *b = qobject_cast<QPushButton *>(tblView_GraphFeatures->indexWidget(model->index(row, column))))
            buttons.append(b);
    }
    return buttons;
}

QVector<QPushButton *> GraphAnalysisTab::computeButtons() const
{
    return buttonsIn(ComputeColumn);
}

QVector<QPushButton *> GraphAnalysisTab::inspectButtons() const
{
    return buttonsIn(InspectColumn);
}

void GraphAnalysisTab::computeFeatureOf(const QPushButton *button)
{
    // Passes true because the user started this computation and can be asked about a long one.
    if (button)
        computeFeature(button->property("measure").toString(), button->property("row").toInt(), true);
}

// The reference points into the selection passed in, so it must not be kept beyond a change of
// that selection.
const QVector<Eigen::MatrixXf> &GraphAnalysisTab::featureMatrices(const core::ResultSelection &selection) const
{
    return ckBox_UseFilteredMatrix->isChecked() ? selection.filteredMatrices() : selection.matrices();
}

// This answer decides whether global values get an inspect button, and whether plot lines and
// curves are named after intervals.
bool GraphAnalysisTab::featuresPerSegment() const
{
    // Sliding windows give one matrix per window, as a protocol one per interval.
    return usesProtocol(resultObject) || (resultObject && !resultObject->segments().isEmpty());
}

bool GraphAnalysisTab::confirmCostly(const featurecatalogue::Entry &entry, int size)
{
    // Asks only above the limit: a size equal to warningSize goes ahead without a question, as
    // does a measure that has no size warning.
    if (!entry.sizeWarning || size <= featurecatalogue::warningSize)
        return true;
    // Compared with No, so any other answer continues.
    return prompts::message(nullptr, QMessageBox::Warning, formparts::tr("Caution."),
                            formparts::tr("The matrix is too big and the computation might take too long. Continue?"),
                            QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}

// Returns false when nothing was computed, and a result stored earlier then stays in the model.
// With ask set to false the size question is skipped.
bool GraphAnalysisTab::computeFeature(const QString &key, int row, bool ask)
{
    GraphFeaturesModel *model = featuresModel();
    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    if (!model || !entry || !resultObject)
        return false;

    const QVector<Eigen::MatrixXf> &matrices = featureMatrices(resultObject->selection());
    // Nothing to compute on; the graph library is never handed an empty matrix.
    if (!graphfeatures::computable(matrices))
        return false;
    const QVector<bool> included = resultObject->selection().includedNodes();
    // The measures run on the included nodes only.
    const int size = int(resultObject->selection().includedIndices().size());

    // Asked after the other checks, so the user is not questioned about a computation that could
    // not start. The size counts included nodes: a matrix of 200 nodes with 90 included is judged
    // as 90.
    if (ask && !confirmCostly(*entry, size))
        return false;

    // Null for rows that have no inspect button, hence the check before it is used.
    auto *inspect = qobject_cast<QPushButton *>(tblView_GraphFeatures->indexWidget(model->index(row, InspectColumn)));

    if (entry->feature.scalar) {
        // Gives one number per matrix. A single one is stored as a plain number and needs no plot,
        // so the function returns before the inspect button is touched.
        const QVector<float> values = graphfeatures::scalar(key, matrices, included);
        if (values.size() == 1) {
            model->setResult(entry->feature, QVariant(values.first()));
            return true;
        }
        // Several numbers are wrapped as a list holding one vector, the shape plotFeature expects:
        // three intervals give one line of three points.
        model->setResult(entry->feature, QVariant::fromValue(FeatureValues{values}));
    } else {
        // Here each matrix has a vector of its own, and the plot draws each vector as a line.
        model->setResult(entry->feature, QVariant::fromValue(graphfeatures::values(key, matrices, included)));
    }
    if (inspect) {
        // The title travels on the button, where inspectFeatureOf picks it up.
        inspect->setProperty("win_title", entry->plotTitle);
        inspect->setEnabled(true);
    }
    return true;
}

// Call it when the matrices or the included nodes have changed. It refreshes what has been
// computed before and starts nothing new.
void GraphAnalysisTab::recomputeFeatures()
{
    GraphFeaturesModel *model = featuresModel();
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString key = model->rowKey(row);
        // Headings have no measure, and a row without a valid result was never computed. The
        // heading check comes first, so the model is not asked for the result of a heading.
        if (model->isGroupRow(row) || !model->result(model->featureIndex(key)).isValid())
            continue;
        // Asked once already, when it was first computed.
        computeFeature(key, row, false);
    }
    // Has to come last, because the new plots read the results stored by the loop.
    followOpenPlots();
}

// Builds the sentence under a plot that says which nodes and matrices its values rest on. It
// describes the settings at the time of the call.
QString GraphAnalysisTab::plotRule() const
{
    if (!resultObject)
        return QString();
    const core::ResultSelection &selection = resultObject->selection();
    const int included = int(selection.includedIndices().size());
    // With 80 of 90 nodes included, the text gives both numbers; with all included, one is enough.
    const QString nodes = selection.allIncluded()
                              ? formparts::tr("On all %1 nodes").arg(included)
                              : formparts::tr("On %1 of %2 nodes (those the Nodes tab includes; the others have no "
                                              "value)")
                                    .arg(included)
                                    .arg(selection.nodeCount());
    // The box alone is not enough: while no filter is on, the text speaks of the full matrices
    // even if the box is checked.
    const QString matrices = ckBox_UseFilteredMatrix->isChecked() && selection.isFiltered()
                                 ? formparts::tr("the filtered matrices (\"Use filtered matrix\")")
                                 : formparts::tr("the full matrices (the filter applies with \"Use filtered matrix\")");
    return formparts::tr("%1, %2. The plot follows the Nodes tab and the filter.").arg(nodes, matrices);
}

// Replaces each open plot by a new window with the current values, at the same place and size.
void GraphAnalysisTab::followOpenPlots()
{
    // The survivors are collected in a new list, so openPlots is not changed while the loop runs
    // over it.
    QList<OpenPlot> kept;
    for (const OpenPlot &open : qAsConst(openPlots)) {
        QMainWindow *old = open.window;
        if (!old)
            continue;
        if (!old->isVisible()) {
            // A closed plot is not brought back.
            old->deleteLater();
            continue;
        }
        const QRect place = old->geometry();
        // Reads the model again, so the results must be up to date by now.
        QMainWindow *now = plotFeature(open.key, open.title);
        if (now) {
            now->setGeometry(place);
            // The new window appears before the old one closes. If no new plot could be made, the
            // old one is closed all the same, since its values are out of date.
            now->show();
            kept.append({open.key, open.title, now});
        }
        old->close();
        old->deleteLater();
    }
    // Drops the entries of closed windows and of plots that were not rebuilt.
    openPlots = kept;
}

void GraphAnalysisTab::inspectFeatureOf(const QPushButton *button)
{
    if (!button)
        return;
    const QString key = button->property("measure").toString();
    // Set by computeFeature together with enabling the button, so a button that can be clicked has
    // its title.
    const QString title = button->property("win_title").toString();
    if (QMainWindow *window = plotFeature(key, title)) {
        windows::placeWindow(window, button);
        // Only windows listed here are rebuilt by followOpenPlots.
        openPlots.append({key, title, window});
    }
}

QString GraphAnalysisTab::plotWindowTitle(const QString &what) const
{
    // The plots of several results open side by side: the subject and the measure tell them apart.
    const QString caption = resultCaption(resultObject);
    return caption.isEmpty() ? what : formparts::tr("%1 \u2013 %2").arg(what, caption);
}

// Builds the window but does not show it; placing and showing are left to the caller. Returns null
// before prepare and for a key that the catalogue does not know.
QMainWindow *GraphAnalysisTab::plotFeature(const QString &key, const QString &title)
{
    GraphFeaturesModel *model = featuresModel();
    if (!model)
        return nullptr;
    // Anything but a list of vectors reads as an empty list.
    const FeatureValues values = model->result(model->featureIndex(key)).value<FeatureValues>();
    const core::IntervalTable intervals = intervalsOf(resultObject);

    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    if (!entry)
        return nullptr;
    // Shared by both kinds of plot. The label is filled once and not updated later, which is
    // enough because followOpenPlots builds a new window instead of changing this one.
    const auto sayRule = [this](QMainWindow *plot) {
        auto *rule = new QLabel(plotRule(), plot);
        rule->setObjectName(QStringLiteral("lbl_PlotRule"));
        rule->setWordWrap(true);
        plot->statusBar()->addWidget(rule, 1);
    };
    if (entry->feature.scalar) {
        auto *plot = new TimeseriesLinePlot(title, plotParent);
        plot->setWindowTitle(plotWindowTitle(formparts::tr("Plot: %1").arg(title)));
        plot->createChart();
        // value(0) gives an empty vector when the list is empty, where at(0) would be an invalid
        // access.
        plot->setSeries(values.value(0), QString());
        // Windows by their volumes, intervals by their condition; the axis
        // numbers them as numberedLabel does.
        plot->setConditions(intervals.shownNames());
        sayRule(plot);
        return plot;
    }

    const bool perInterval = featuresPerSegment();
    auto *plot = new LinePlot(title, plotParent);
    plot->setWindowTitle(plotWindowTitle(formparts::tr("Plot: %1").arg(title)));
    plot->createChart();
    for (int i = 0; i < values.size(); ++i) {
        // Only per interval does line i belong to interval i; a whole-run line
        // is no trigger because the protocol happens to start with one.
        const bool hasInterval = perInterval && i < intervals.size();
        // Numbered as every view numbers intervals and windows, coloured by condition.
        const QString name = hasInterval ? intervals.numberedLabel(i) : QStringLiteral("Series %1").arg(i);
        // An interval of a single volume is passed on as a trigger. Lines of a whole-run result
        // get 0 and no condition.
        const int trigger = hasInterval && intervals.at(i).singleVolume ? 1 : 0;
        // An interval without a condition name uses its own label instead, so its line still has
        // something to be grouped by.
        const QString condition = hasInterval ? (intervals.at(i).conditionName.isEmpty() ? intervals.at(i).label()
                                                                                        : intervals.at(i).conditionName)
                                              : QString();
        plot->addLineSeries(values.at(i), name, trigger, condition);
    }
    // The axes are derived from the first line; an empty result stays an empty chart.
    if (!values.isEmpty()) {
        // The default is one name per node; the two branches below replace it for measures whose
        // values do not belong to nodes.
        QStringList names = seedLabels(resultObject);
        QString axisTitle;
        if (entry->perLevel) {
            int levels = 0;
            // The lines may differ in length, so the longest one decides. Lines of 5 and 7 values
            // give 7 levels, named "0" to "6".
            for (const QVector<float> &line : values)
                levels = std::max(levels, int(line.size()));
            names.clear();
            for (int k = 0; k < levels; ++k)
                names.append(QString::number(k));
            axisTitle = formparts::tr("Degree level k (nodes of degree > k)");
        } else if (!entry->valueNames.isEmpty()) {
            names = entry->valueNames;
            axisTitle = formparts::tr("Index");
        }
        // Comes after the lines have been added and the names settled, and before the axis title,
        // which needs an existing axis.
        plot->setupAxes(names, perInterval);
        const QList<QtCharts::QAbstractAxis *> axes = plot->chart()->axes(Qt::Horizontal);
        if (!axisTitle.isEmpty() && !axes.isEmpty())
            axes.first()->setTitleText(axisTitle);
    }
    if (!perInterval)
        plot->disableConditions();
    sayRule(plot);
    return plot;
}

// Plots one measure over a series of densities, computed anew on each call; nothing is stored in
// the table.
void GraphAnalysisTab::plotDensitySweep()
{
    const QString key = cbox_DensityFeature->currentData().toString();
    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    if (!entry || !resultObject)
        return;
    // Receives the reason when no densities come back, for the message below.
    std::string why;
    // The boxes show percent while the densities are shares, hence the division: 5 % is passed as
    // 0.05.
    const std::vector<double> densities =
        tessela::density::steps(sBox_DensityFrom->value() / 100.0, sBox_DensityTo->value() / 100.0,
                                sBox_DensityStep->value() / 100.0, why);
    if (densities.empty()) {
        prompts::message(nullptr, QMessageBox::Warning, formparts::tr("Density sweep"),
                         formparts::tr("No densities to plot: %1.").arg(QString::fromStdString(why)), QMessageBox::Ok);
        return;
    }
    const core::ResultSelection &selection = resultObject->selection();
    const QVector<Eigen::MatrixXf> &matrices = featureMatrices(selection);
    if (!graphfeatures::computable(matrices))
        return;
    const int size = int(selection.includedIndices().size());
    // Judges the size of one matrix by its included nodes, as computeFeature does; the number of
    // densities does not enter.
    if (!confirmCostly(*entry, size))
        return;

    const QVector<densitysweep::Curve> curves =
        densitysweep::curves(key, matrices, selection.includedNodes(), densities);
    // A global measure needs no note. For the others the note says that a point is a mean, and %n
    // is filled with the number of included nodes, as in "mean over 90 nodes".
    const QString what = entry->feature.scalar ? QString() : formparts::tr("mean over %n nodes", size);
    auto *plot = new DensityPlot(entry->plotTitle, what, plotParent);
    // Starts from the title the plot gave itself and adds the result's caption.
    plot->setWindowTitle(plotWindowTitle(plot->windowTitle()));
    const core::IntervalTable intervals = intervalsOf(resultObject);
    // Curves are named as the feature's own plot names its lines: by interval or window.
    const bool perInterval = featuresPerSegment();
    for (int i = 0; i < curves.size(); ++i) {
        // A lone curve without an interval takes the measure's title. Three such curves are called
        // "Series 0" to "Series 2", counted from zero like the list.
        const QString name = perInterval && i < intervals.size() ? intervals.numberedLabel(i)
                             : curves.size() == 1               ? entry->plotTitle
                                                                : QStringLiteral("Series %1").arg(i);
        plot->addCurve(name, densities, curves.at(i).values, curves.at(i).area);
    }
    // The window is not added to openPlots, so it keeps showing the state in which it was drawn
    // when nodes or filter change.
    windows::placeWindow(plot, pb_DensitySweep);
}
