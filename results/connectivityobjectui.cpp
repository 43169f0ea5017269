/*
 * Builds the window for one connectivity result and passes each user action on to the tab that
 * carries it out. The constructor sets the order: widgets first, then the form's connections, then
 * the graph feature and node controls, and last the filter's signals. Signals from the controls
 * arrive at slots that hold almost no logic and call one method of a tab. Changes come back the
 * other way: the result emits selectionChanged, and result_selectionChanged() brings controls,
 * summary, views and features into line with it. The tabs share the result pointer, which may be
 * null.
 */
#include "results/connectivityobjectui.h"

#include "core/leftempty.h"
#include "plugin/debugline.h"
#include "plugin/settings.h"
#include "results/exporttab.h"
#include "results/filtertab.h"
#include "results/formparts.h"
#include "results/graphanalysistab.h"
#include "results/graphfeatures.h"
#include "results/metadatatab.h"
#include "results/nodestab.h"
#include "results/visualizationtab.h"
#include "views/circular/circularplot.h"
#include "views/matrix/viewmatrix.h"
#include "widgets/helpkey.h"
#include "widgets/spanslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using formparts::named;

// The order matters: setupUi() creates the tabs that the later steps read. For a null result the
// title falls back to "Result", no notice of an empty result is shown and no selection signal is
// connected.
ConnectivityObjectUI::ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent)
    : QDialog(parent)
    , resultObject(result)
{
    graphfeatures::registerTypes();
    setupUi();
    connectForm();
    helpkey::install(this);

    prepareGraphFeatures();
    prepareNodesTable();
    showEmptyResult();
    filterTab->loadFilterControls();
    showFilterState();

    // Connected after the controls show the result's own filter.
    connect(filterTab->groupBox, &QGroupBox::toggled, this, &ConnectivityObjectUI::filter_controlsChanged);
    connect(filterTab->groupBox_2, &QGroupBox::toggled, this, &ConnectivityObjectUI::filter_controlsChanged);
    connect(filterTab->sBox_FilterRange_LowBound, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    connect(filterTab->sBox_FilterRange_UpperBound, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    connect(filterTab->sBox_FilterPerc_Perc, qOverload<int>(&QSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    if (resultObject)
        connect(resultObject, &ConnectivityObject::selectionChanged, this,
                &ConnectivityObjectUI::result_selectionChanged);
}

// The widgets have Qt parents, which delete them. The result is not deleted here; the dialog only
// points to it.
ConnectivityObjectUI::~ConnectivityObjectUI() = default;

ConnectivityObject *ConnectivityObjectUI::connectivityObject() const
{
    return resultObject;
}

// Names the views that can be seen now, in the words showViews() accepts. A view that was never
// made, or was made and then hidden, is left out, so passing the list to showViews() asks only for
// those that were visible.
QStringList ConnectivityObjectUI::openViews() const
{
    QStringList views;
    if (visualizationTab->matrixBrowser() && visualizationTab->matrixBrowser()->isVisible())
        views.append(QStringLiteral("matrix_browser"));
    if (visualizationTab->circularPlot() && visualizationTab->circularPlot()->isVisible())
        views.append(QStringLiteral("circular_plot"));
    return views;
}

// Opens what the list names and ignores names it does not know; a view missing from the list is
// not closed. The order in the list has no effect: the matrix browser comes first.
void ConnectivityObjectUI::showViews(const QStringList &views)
{
    if (views.contains(QStringLiteral("matrix_browser")))
        visualizationTab->plotConnectivityMatrix();
    if (views.contains(QStringLiteral("circular_plot")))
        visualizationTab->plotCircular();
}

namespace {

class DialogFactory : public ResultsDialogFactory
{
public:
    QObject *create(ConnectivityObject *result) const override
    {
        // Made without a parent and not shown here. WA_DeleteOnClose makes Qt delete the dialog
        // once it is closed, so a plain pointer to it must not be used past that.
        auto *dialog = new ConnectivityObjectUI(result);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }
};

} // namespace

// The factory is built on the first call and lives until the program ends, so the reference can be
// stored.
const ResultsDialogFactory &ConnectivityObjectUI::factory()
{
    static const DialogFactory made;
    return made;
}

// Gives null for a null result, for one whose ui() is null and for one whose ui() is of another
// class, since qobject_cast checks the type.
ConnectivityObjectUI *ConnectivityObjectUI::dialogOf(const ConnectivityObject *result)
{
    return result ? qobject_cast<ConnectivityObjectUI *>(result->ui()) : nullptr;
}

// Creates the widgets the other methods use, so it must run before them, and once. Titles and
// button texts are left to retranslateUi(), which it calls near the end.
void ConnectivityObjectUI::setupUi()
{
    setObjectName(QStringLiteral("ConnectivityObjectUI"));
    resize(641, 640);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    lbl_EmptyResult = formparts::infoLabel(this, "lbl_EmptyResult", formparts::InfoStyle);
    lbl_EmptyResult->hide();
    verticalLayout->addWidget(lbl_EmptyResult);
    tabWidget = named<QTabWidget>(this, "tabWidget");
    visualizationTab = new VisualizationTab(resultObject, this, tabWidget);
    graphAnalysisTab = new GraphAnalysisTab(resultObject, this, tabWidget);
    nodesTab = new NodesTab(resultObject, tabWidget);
    filterTab = new FilterTab(resultObject, tabWidget);
    exportTab = new ExportTab(resultObject, tabWidget);
    metadataTab = new MetadataTab(resultObject, tabWidget);
    // The list's order is the order on screen, and index 0, selected at the end, is Visualization.
    // Each tab is added without a title, which retranslateUi() sets.
    for (QWidget *tab : std::initializer_list<QWidget *>{visualizationTab, graphAnalysisTab, nodesTab, filterTab,
                                                         exportTab, metadataTab})
        tabWidget->addTab(tab, QString());
    verticalLayout->addWidget(tabWidget);

    auto *bottomRow = new QHBoxLayout();
    bottomRow->setObjectName(QStringLiteral("horizontalLayout"));
    pb_ComputingGraphFeature = named<QProgressBar>(this, "pb_ComputingGraphFeature");
    pb_ComputingGraphFeature->setMinimumWidth(200);
    pb_ComputingGraphFeature->setMaximumWidth(200);
    pb_ComputingGraphFeature->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Equal limits of 0 turn the bar into a busy indicator that shows activity, not a percentage.
    pb_ComputingGraphFeature->setRange(0, 0);
    pb_ComputingGraphFeature->setValue(0);
    pb_ComputingGraphFeature->setTextVisible(false);
    bottomRow->addWidget(pb_ComputingGraphFeature);
    bottomRow->addItem(formparts::horizontalSpacer());
    pushButton = named<QPushButton>(this, "pushButton");
    if (QIcon::hasThemeIcon(QStringLiteral("window-close")))
        pushButton->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    bottomRow->addWidget(pushButton);
    verticalLayout->addLayout(bottomRow);

    retranslateUi();
    tabWidget->setCurrentIndex(0);
}

// Sets only texts, so it can run again once the widgets exist. Each tab is found through
// indexOf(), so changing the order in setupUi() does not put a title on the wrong tab.
void ConnectivityObjectUI::retranslateUi()
{
    // The subject and the measure tell the windows of several results apart.
    setWindowTitle(resultObject ? tr("Result: %1").arg(resultCaption(resultObject)) : tr("Result"));
    tabWidget->setTabText(tabWidget->indexOf(visualizationTab), tr("Visualization"));
    tabWidget->setTabText(tabWidget->indexOf(graphAnalysisTab), tr("Graph Analysis"));
    tabWidget->setTabText(tabWidget->indexOf(nodesTab), tr("Nodes"));
    tabWidget->setTabText(tabWidget->indexOf(filterTab), tr("Filter"));
    tabWidget->setTabText(tabWidget->indexOf(exportTab), tr("Data"));
    tabWidget->setTabText(tabWidget->indexOf(metadataTab), tr("Metadata"));
    pushButton->setText(tr("Close"));
}

// Connects controls that exist once setupUi() is done. The node check boxes and the compute and
// inspect buttons are connected in prepareNodesTable() and prepareGraphFeatures(), and the
// filter's controls at the end of the constructor.
void ConnectivityObjectUI::connectForm()
{
    const VisualizationTab *v = visualizationTab;
    connect(v->btn_PlotConnMtx, &QPushButton::clicked, this, &ConnectivityObjectUI::plotConnectivityMatrix);
    connect(v->btn_CircularPlotConnMtx, &QPushButton::clicked, this, &ConnectivityObjectUI::plotCircular);
    connect(graphAnalysisTab->ckBox_UseFilteredMatrix, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::graphfeatures_useFilteredMatrix);
    connect(pushButton, &QPushButton::clicked, this, &QDialog::close);
    connect(exportTab->btn_exportConnectivityMatrix, &QPushButton::clicked, this,
            &ConnectivityObjectUI::data_exportConnectivityMatrix);
    connect(v->chkBox_CircPlot_ConnColors, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::circularPlot_toggleColorizeEdges);
    connect(v->chkBox_CircPlot_ShowLabels, &QCheckBox::toggled, this, &ConnectivityObjectUI::circularPlot_toggleLabels);
    connect(v->chkBox_CircPlot_ConnWeights, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::circularPlot_toggleUseWeights);
    connect(v->sBox_CircPlot_ThicknessMultiplier, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::circularPlot_thicknessMultiplierChanged);
    connect(v->sBox_CircPlot_NodesSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &ConnectivityObjectUI::circularPlot_setNodesSize);
    connect(v->dsBox_CircPlot_EdgesThickness, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::circularPlot_setFixedThickness);
    connect(exportTab->btn_exportMSTMatrix, &QPushButton::clicked, this, &ConnectivityObjectUI::data_exportMSTMatrix);
    connect(exportTab->btn_exportFMRITS, &QPushButton::clicked, this, &ConnectivityObjectUI::data_exportTimeseries);
    connect(graphAnalysisTab->pb_DensitySweep, &QPushButton::clicked, this, &ConnectivityObjectUI::plotDensitySweep);
    connect(nodesTab->btn_HideAllNodes, &QPushButton::clicked, this, &ConnectivityObjectUI::nodes_hideAll);
    connect(nodesTab->btn_ShowAllNodes, &QPushButton::clicked, this, &ConnectivityObjectUI::nodes_showAll);
    QMetaObject::connectSlotsByName(this);
}

// The boxes are connected after prepare(), so whatever it sets on them does not reach
// nodes_toggleNode(). One slot serves all of them and tells them apart by the sender.
void ConnectivityObjectUI::prepareNodesTable()
{
    nodesTab->prepare();
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData() << nodesTab->labels().size() << "labels";
    for (QCheckBox *box : nodesTab->checkBoxes())
        connect(box, &QCheckBox::toggled, this, &ConnectivityObjectUI::nodes_toggleNode);
}

void ConnectivityObjectUI::prepareGraphFeatures()
{
    pb_ComputingGraphFeature->hide();
    graphAnalysisTab->prepare();
    for (QPushButton *button : graphAnalysisTab->computeButtons())
        connect(button, &QPushButton::clicked, this, &ConnectivityObjectUI::computeGraphFeature);
    for (QPushButton *button : graphAnalysisTab->inspectButtons())
        connect(button, &QPushButton::clicked, this, &ConnectivityObjectUI::inspectGraphFeature);
}

// Meant to be reached through a button's signal: sender() is then the button clicked. In a plain
// call outside any signal it would be null, and so would the cast.
void ConnectivityObjectUI::computeGraphFeature(bool)
{
    graphAnalysisTab->computeFeatureOf(qobject_cast<QPushButton *>(sender()));
}

void ConnectivityObjectUI::inspectGraphFeature(bool)
{
    graphAnalysisTab->inspectFeatureOf(qobject_cast<QPushButton *>(sender()));
}

void ConnectivityObjectUI::graphfeatures_useFilteredMatrix(bool)
{
    graphAnalysisTab->recomputeFeatures();
}

void ConnectivityObjectUI::plotDensitySweep()
{
    graphAnalysisTab->plotDensitySweep();
}

void ConnectivityObjectUI::plotConnectivityMatrix(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    visualizationTab->plotConnectivityMatrix();
}

void ConnectivityObjectUI::plotCircular(bool)
{
    visualizationTab->plotCircular();
}

void ConnectivityObjectUI::circularPlot_disableOptions()
{
    visualizationTab->disableCircularOptions();
}

void ConnectivityObjectUI::circularPlot_displayRangeChanged(int l, int u)
{
    visualizationTab->showDisplayRange(l, u);
}

void ConnectivityObjectUI::circularPlot_toggleLabels(bool state)
{
    visualizationTab->toggleLabels(state);
}

void ConnectivityObjectUI::circularPlot_setNodesSize(int value)
{
    visualizationTab->setNodesSize(value);
}

void ConnectivityObjectUI::circularPlot_toggleUseWeights(bool state)
{
    visualizationTab->toggleUseWeights(state);
}

void ConnectivityObjectUI::circularPlot_thicknessMultiplierChanged(double value)
{
    visualizationTab->setThicknessMultiplier(value);
}

void ConnectivityObjectUI::circularPlot_setFixedThickness(double value)
{
    visualizationTab->setFixedThickness(value);
}

void ConnectivityObjectUI::circularPlot_toggleColorizeEdges(bool state)
{
    visualizationTab->toggleColorizeEdges(state);
}

void ConnectivityObjectUI::data_exportTimeseries()
{
    exportTab->exportTimeSeries();
}

void ConnectivityObjectUI::data_exportConnectivityMatrix()
{
    exportTab->exportConnectivityMatrix();
}

void ConnectivityObjectUI::data_exportMSTMatrix()
{
    exportTab->exportSpanningTrees();
}

// Five signals end here, and none of their values is passed on, so applyControls() has to take the
// state from the controls themselves.
void ConnectivityObjectUI::filter_controlsChanged()
{
    filterTab->applyControls();
}

void ConnectivityObjectUI::nodes_toggleNode(bool state)
{
    nodesTab->toggleNode(qobject_cast<QCheckBox *>(sender()), state);
}

void ConnectivityObjectUI::nodes_hideAll()
{
    nodesTab->includeAllNodes(false);
}

void ConnectivityObjectUI::nodes_showAll()
{
    nodesTab->includeAllNodes(true);
}

// Called once, from the constructor, so the notice reflects the result as it was when the dialog
// opened and does not follow later selection changes.
void ConnectivityObjectUI::showEmptyResult()
{
    if (!resultObject)
        return;
    const QVector<Eigen::MatrixXf> &matrices = resultObject->selection().matrices();
    // all_of is true for an empty list, so the isEmpty() check keeps a result without matrices
    // from being announced as empty. One matrix with values is enough to drop the notice: with 3
    // matrices, 2 of them empty, nothing is shown.
    if (matrices.isEmpty() || !std::all_of(matrices.cbegin(), matrices.cend(), core::leftEmpty))
        return;
    // Black everywhere would otherwise look like a result.
    const QString why = estimators::describeEmptySegments(resultObject->origin().emptySegments, matrices.size());
    lbl_EmptyResult->setText(
        tr("Every matrix of this result is empty: %1 The views show such missing values (NaN) in black, and the "
           "graph features have nothing to compute on.")
            .arg(why.isEmpty() ? tr("the measure gave no value for any segment.") : why));
    lbl_EmptyResult->show();
}

void ConnectivityObjectUI::showFilterState()
{
    filterTab->updateSummary();
    exportTab->offerFilteredMatrices(resultObject && resultObject->selection().isFiltered());
}

// Reaches all six tabs, the export tab through showFilterState(). Only the signal counts, so a
// change made outside this dialog is followed in the same way as one made with its own controls.
void ConnectivityObjectUI::result_selectionChanged()
{
    filterTab->loadFilterControls();
    nodesTab->loadNodeChecks();
    metadataTab->showSelection();
    showFilterState();
    visualizationTab->followSelection();
    graphAnalysisTab->recomputeFeatures();
}
