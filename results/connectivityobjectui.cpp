#include "results/connectivityobjectui.h"

#include "core/connectionfilter.h"
#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/intervaltable.h"
#include "data/subject.h"
#include "plugin/debugline.h"
#include "plugin/prompts/prompts.h"
#include "results/connectivityobjectui_form.h"
#include "results/densitysweep.h"
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "results/nodesmodel.h"
#include "tessela/density.h"
#include "tessela/tessela.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"
#include "views/lineplot/densityplot.h"
#include "views/lineplot/lineplot.h"
#include "views/lineplot/timeserieslineplot.h"
#include "views/matrix/viewmatrix.h"
#include "widgets/spanslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>

#include <algorithm>

ConnectivityObjectUI::ConnectivityObjectUI(ConnectivityObject *result, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<ConnectivityObjectUIForm>())
    , resultObject(result)
{
    graphfeatures::registerTypes();
    ui->setupUi(this);
    connectForm();

    prepareGraphFeatures();
    prepareNodesTable();
    loadFilterControls();
    updateFilterSummary();
    ui->ckBox_UseFilteredMatrix->setEnabled(true);

    // Connected after the controls show the result's own filter.
    connect(ui->groupBox, &QGroupBox::toggled, this, &ConnectivityObjectUI::filter_controlsChanged);
    connect(ui->groupBox_2, &QGroupBox::toggled, this, &ConnectivityObjectUI::filter_controlsChanged);
    connect(ui->sBox_FilterRange_LowBound, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    connect(ui->sBox_FilterRange_UpperBound, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    connect(ui->sBox_FilterPerc_Perc, qOverload<int>(&QSpinBox::valueChanged), this,
            &ConnectivityObjectUI::filter_controlsChanged);
    connect(ui->btn_HideAllNodes, &QPushButton::clicked, this, &ConnectivityObjectUI::nodes_hideAll);
    connect(ui->btn_ShowAllNodes, &QPushButton::clicked, this, &ConnectivityObjectUI::nodes_showAll);
    if (resultObject)
        connect(resultObject, &ConnectivityObject::selectionChanged, this,
                &ConnectivityObjectUI::result_selectionChanged);

    if (const Subject *subject = resultObject ? resultObject->subject() : nullptr) {
        ui->lbl_VOI_filename->setText(subject->voiPath());
        ui->lbl_VTC_filename->setText(subject->vtcPath());
    }

    ui->widget_CircPlot_Spanner->setRange(0, 1000);
    ui->widget_CircPlot_Spanner->setSpan(0, 1000);
    ui->widget_CircPlot_Spanner->setOrientation(Qt::Horizontal);

    // The tree export needs trees.
    ui->btn_exportMSTMatrix->setEnabled(resultObject && resultObject->hasMst());
}

ConnectivityObjectUI::~ConnectivityObjectUI() = default;

ConnectivityObject *ConnectivityObjectUI::connectivityObject() const
{
    return resultObject;
}

namespace {

class DialogFactory : public ResultsDialogFactory
{
public:
    QObject *create(ConnectivityObject *result) const override
    {
        auto *dialog = new ConnectivityObjectUI(result);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }
};

} // namespace

const ResultsDialogFactory &ConnectivityObjectUI::factory()
{
    static const DialogFactory made;
    return made;
}

ConnectivityObjectUI *ConnectivityObjectUI::dialogOf(const ConnectivityObject *result)
{
    return result ? qobject_cast<ConnectivityObjectUI *>(result->ui()) : nullptr;
}

void ConnectivityObjectUI::connectForm()
{
    connect(ui->btn_PlotConnMtx, &QPushButton::clicked, this,
            &ConnectivityObjectUI::plotConnectivityMatrix);
    connect(ui->btn_CircularPlotConnMtx, &QPushButton::clicked, this,
            &ConnectivityObjectUI::plotCircular);
    connect(ui->ckBox_UseFilteredMatrix, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::graphfeatures_useFilteredMatrix);
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btn_exportConnectivityMatrix, &QPushButton::clicked, this,
            &ConnectivityObjectUI::data_exportConnectivityMatrix);
    connect(ui->chkBox_CircPlot_ConnColors, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::circularPlot_toggleColorizeEdges);
    connect(ui->chkBox_CircPlot_ShowLabels, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::circularPlot_toggleLabels);
    connect(ui->chkBox_CircPlot_ConnWeights, &QCheckBox::toggled, this,
            &ConnectivityObjectUI::circularPlot_toggleUseWeights);
    connect(ui->sBox_CircPlot_ThicknessMultiplier, qOverload<double>(&QDoubleSpinBox::valueChanged),
            this, &ConnectivityObjectUI::circularPlot_thicknessMultiplierChanged);
    connect(ui->sBox_CircPlot_NodesSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &ConnectivityObjectUI::circularPlot_setNodesSize);
    connect(ui->dsBox_CircPlot_EdgesThickness, qOverload<double>(&QDoubleSpinBox::valueChanged),
            this, &ConnectivityObjectUI::circularPlot_setFixedThickness);
    connect(ui->btn_exportMSTMatrix, &QPushButton::clicked, this,
            &ConnectivityObjectUI::data_exportMSTMatrix);
    connect(ui->btn_exportFMRITS, &QPushButton::clicked, this,
            &ConnectivityObjectUI::data_exportTimeseries);
    QMetaObject::connectSlotsByName(this);
}

GraphFeaturesModel *ConnectivityObjectUI::featuresModel() const
{
    return qobject_cast<GraphFeaturesModel *>(ui->tblView_GraphFeatures->model());
}

void ConnectivityObjectUI::prepareNodesTable()
{
    auto *model = new NodesModel(ui->tblView_Nodes);
    model->setLabels(seedLabels(resultObject));
    ui->tblView_Nodes->setModel(model);

    const QStringList labels = model->labels();
    qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData()
             << "labels =" << labels;

    for (int i = 0; i < labels.size(); ++i) {
        auto *box = new QCheckBox();
        box->setProperty("row", i);
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("margin-left:50%; margin-right:50%;"));
        ui->tblView_Nodes->setIndexWidget(model->index(i, 1), box);
        connect(box, &QCheckBox::toggled, this, &ConnectivityObjectUI::nodes_toggleNode);
    }

    ui->tblView_Nodes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->tblView_Nodes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    loadNodeChecks();
}

void ConnectivityObjectUI::loadNodeChecks()
{
    const auto *model = qobject_cast<const NodesModel *>(ui->tblView_Nodes->model());
    if (!model || !resultObject)
        return;
    const QVector<bool> included = resultObject->selection().includedNodes();
    for (int i = 0; i < model->rowCount(); ++i) {
        auto *box = qobject_cast<QCheckBox *>(ui->tblView_Nodes->indexWidget(model->index(i, 1)));
        if (!box)
            continue;
        const QSignalBlocker quiet(box);
        box->setChecked(included.value(i, true));
    }
}

void ConnectivityObjectUI::nodes_toggleNode(bool state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box || !resultObject)
        return;
    QVector<bool> included = resultObject->selection().includedNodes();
    const int row = box->property("row").toInt();
    if (row < 0 || row >= included.size())
        return;
    included[row] = state;
    resultObject->setIncludedNodes(included);
}

void ConnectivityObjectUI::includeAllNodes(bool included)
{
    if (resultObject)
        resultObject->setIncludedNodes(QVector<bool>(resultObject->selection().nodeCount(), included));
}

void ConnectivityObjectUI::nodes_hideAll()
{
    includeAllNodes(false);
}

void ConnectivityObjectUI::nodes_showAll()
{
    includeAllNodes(true);
}

void ConnectivityObjectUI::loadFilterControls()
{
    if (!resultObject)
        return;
    const core::ConnectionFilter filter = resultObject->selection().filter();
    const QSignalBlocker range(ui->groupBox), percentage(ui->groupBox_2), low(ui->sBox_FilterRange_LowBound),
        upper(ui->sBox_FilterRange_UpperBound), percent(ui->sBox_FilterPerc_Perc);
    ui->groupBox->setChecked(filter.withinRange);
    ui->sBox_FilterRange_LowBound->setValue(filter.lowBound);
    ui->sBox_FilterRange_UpperBound->setValue(filter.upperBound);
    ui->groupBox_2->setChecked(filter.strongest);
    ui->sBox_FilterPerc_Perc->setValue(filter.percent);
}

void ConnectivityObjectUI::filter_controlsChanged()
{
    if (!resultObject)
        return;
    core::ConnectionFilter filter;
    filter.withinRange = ui->groupBox->isChecked();
    filter.lowBound = ui->sBox_FilterRange_LowBound->value();
    filter.upperBound = ui->sBox_FilterRange_UpperBound->value();
    filter.strongest = ui->groupBox_2->isChecked();
    filter.percent = ui->sBox_FilterPerc_Perc->value();
    resultObject->setFilter(filter);
}

void ConnectivityObjectUI::updateFilterSummary()
{
    const core::ResultSelection empty;
    const core::ResultSelection &selection = resultObject ? resultObject->selection() : empty;
    const bool filtered = selection.isFiltered();
    ui->ckBox_ExportFilteredMatrix->setEnabled(filtered);
    if (!filtered) {
        ui->lbl_FilterSummary->setText(tr("No filter is on: the views and features use every connection."));
        return;
    }
    int fewest = -1, most = -1, all = 0;
    for (const Eigen::MatrixXf &m : selection.matrices())
        all = std::max(all, core::connectionCount(m));
    for (const Eigen::MatrixXf &m : selection.filteredMatrices()) {
        const int kept = core::connectionCount(m);
        fewest = fewest < 0 ? kept : std::min(fewest, kept);
        most = std::max(most, kept);
    }
    const QString kept = fewest == most ? QString::number(most) : tr("%1 to %2").arg(fewest).arg(most);
    ui->lbl_FilterSummary->setText(
        selection.matrices().size() > 1
            ? tr("The filter keeps %1 of %2 connections in each interval's matrix.").arg(kept).arg(all)
            : tr("The filter keeps %1 of %2 connections.").arg(kept).arg(all));
}

void ConnectivityObjectUI::result_selectionChanged()
{
    loadFilterControls();
    loadNodeChecks();
    updateFilterSummary();
    // Views on screen follow at once; hidden ones when they are shown again.
    if (graphfeatures::computable(resultObject->selection().matrices())) {
        matrixStale = viewMatrix && !viewMatrix->isVisible();
        if (viewMatrix && !matrixStale)
            viewMatrix->showSelection();
        circularStale = circPlot && !circPlot->isVisible();
        if (circPlot && !circularStale)
            circPlot->showSelection();
    }
    recomputeFeatures();
}

void ConnectivityObjectUI::prepareGraphFeatures()
{
    ui->pb_ComputingGraphFeature->hide();

    QTableView *view = ui->tblView_GraphFeatures;
    const bool perInterval = featuresPerSegment();
    auto *model = new GraphFeaturesModel(view);
    if (perInterval)
        model->setProtocolMode(true);
    view->setModel(model);
    view->hideColumn(0);

    for (const featurecatalogue::Entry &entry : featurecatalogue::catalogue()) {
        const GraphFeature &f = entry.feature;
        if (f.key.isEmpty()) {
            const int row = model->addFeature(f.type, QString(), QString(), QString(), false);
            view->setSpan(row, 1, 1, 4);
            continue;
        }
        const int row = model->addFeature(f.type, f.name, f.description, f.key, f.scalar);

        auto *compute = new QPushButton(tr("compute"));
        compute->setFlat(true);
        compute->setProperty("row", row);
        compute->setProperty("measure", f.key);
        view->setIndexWidget(model->index(row, 3), compute);
        connect(compute, &QPushButton::clicked, this, &ConnectivityObjectUI::computeGraphFeature);

        // A single global value is shown in the Result cell instead.
        if (f.scalar && !perInterval)
            continue;
        auto *inspect = new QPushButton(tr("inspect"));
        inspect->setFlat(true);
        inspect->setEnabled(false);
        inspect->setProperty("row", row);
        inspect->setProperty("measure", f.key);
        view->setIndexWidget(model->index(row, 4), inspect);
        connect(inspect, &QPushButton::clicked, this, &ConnectivityObjectUI::inspectGraphFeature);
    }

    for (const QString &key : densitysweep::offeredKeys()) {
        if (const featurecatalogue::Entry *entry = featurecatalogue::find(key))
            ui->cbox_DensityFeature->addItem(entry->feature.name, key);
    }
    connect(ui->pb_DensitySweep, &QPushButton::clicked, this, &ConnectivityObjectUI::plotDensitySweep);

    QHeaderView *header = view->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
}

void ConnectivityObjectUI::computeGraphFeature(bool)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    computeFeature(button->property("measure").toString(), button->property("row").toInt(), true);
}

bool ConnectivityObjectUI::featuresReadFiltered() const
{
    return ui->ckBox_UseFilteredMatrix->isChecked();
}

const QVector<Eigen::MatrixXf> &ConnectivityObjectUI::featureMatrices(const core::ResultSelection &selection) const
{
    return featuresReadFiltered() ? selection.filteredMatrices() : selection.matrices();
}

bool ConnectivityObjectUI::featuresPerSegment() const
{
    // Sliding windows give one matrix per window, as a protocol one per interval.
    return usesProtocol(resultObject) || (resultObject && !resultObject->segments().isEmpty());
}

bool ConnectivityObjectUI::confirmCostly(const featurecatalogue::Entry &entry, int size)
{
    if (!entry.sizeWarning || size <= featurecatalogue::warningSize)
        return true;
    return prompts::message(nullptr, QMessageBox::Warning, tr("Caution."),
                            tr("The matrix is too big and the computation might take too long. Continue?"),
                            QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}

bool ConnectivityObjectUI::computeFeature(const QString &key, int row, bool ask)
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

    if (ask && !confirmCostly(*entry, size))
        return false;

    auto *inspect = qobject_cast<QPushButton *>(
        ui->tblView_GraphFeatures->indexWidget(model->index(row, 4)));

    if (entry->feature.scalar) {
        const QVector<float> values = graphfeatures::scalar(key, matrices, included);
        if (values.size() == 1) {
            model->setResult(entry->feature, QVariant(values.first()));
            return true;
        }
        model->setResult(entry->feature, QVariant::fromValue(FeatureValues{values}));
    } else {
        model->setResult(entry->feature, QVariant::fromValue(graphfeatures::values(key, matrices, included)));
    }
    if (inspect) {
        inspect->setProperty("win_title", entry->plotTitle);
        inspect->setEnabled(true);
    }
    return true;
}

void ConnectivityObjectUI::recomputeFeatures()
{
    GraphFeaturesModel *model = featuresModel();
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString key = model->rowKey(row);
        if (model->isGroupRow(row) || !model->result(model->featureIndex(key)).isValid())
            continue;
        // Asked once already, when it was first computed.
        computeFeature(key, row, false);
    }
}

void ConnectivityObjectUI::inspectGraphFeature(bool)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    GraphFeaturesModel *model = featuresModel();
    if (!button || !model)
        return;
    const QString key = button->property("measure").toString();
    const QString title = button->property("win_title").toString();
    // Anything but a list of vectors reads as an empty list.
    const FeatureValues values = model->result(model->featureIndex(key)).value<FeatureValues>();
    const core::IntervalTable intervals = intervalsOf(resultObject);

    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    if (!entry)
        return;
    if (entry->feature.scalar) {
        auto *plot = new TimeseriesLinePlot(title, this);
        plot->setWindowTitle(tr("Plot: %1").arg(title));
        plot->createChart();
        plot->setSeries(values.value(0), QString());
        // Windows by their volumes, intervals by their condition.
        plot->setConditions(intervals.labels());
        plot->show();
        return;
    }

    const bool perInterval = featuresPerSegment();
    auto *plot = new LinePlot(title, this);
    plot->setWindowTitle(tr("Plot: %1").arg(title));
    plot->createChart();
    for (int i = 0; i < values.size(); ++i) {
        // Only per interval does line i belong to interval i; a whole-run line
        // is no trigger because the protocol happens to start with one.
        const bool hasInterval = perInterval && i < intervals.size();
        const QString name = hasInterval ? intervals.at(i).label() : QStringLiteral("Series %1").arg(i);
        const int trigger = hasInterval && intervals.at(i).singleVolume ? 1 : 0;
        plot->addLineSeries(values.at(i), name, trigger);
    }
    // The axes are derived from the first line; an empty result stays an empty chart.
    if (!values.isEmpty()) {
        QStringList names = seedLabels(resultObject);
        QString axisTitle;
        if (entry->perLevel) {
            int levels = 0;
            for (const QVector<float> &line : values)
                levels = std::max(levels, int(line.size()));
            names.clear();
            for (int k = 0; k < levels; ++k)
                names.append(QString::number(k));
            axisTitle = tr("Degree level k (nodes of degree > k)");
        } else if (!entry->valueNames.isEmpty()) {
            names = entry->valueNames;
            axisTitle = tr("Index");
        }
        plot->setupAxes(names, perInterval);
        const QList<QtCharts::QAbstractAxis *> axes = plot->chart()->axes(Qt::Horizontal);
        if (!axisTitle.isEmpty() && !axes.isEmpty())
            axes.first()->setTitleText(axisTitle);
    }
    if (!perInterval)
        plot->disableConditions();
    plot->show();
}

void ConnectivityObjectUI::plotDensitySweep()
{
    const QString key = ui->cbox_DensityFeature->currentData().toString();
    const featurecatalogue::Entry *entry = featurecatalogue::find(key);
    if (!entry || !resultObject)
        return;
    std::string why;
    const std::vector<double> densities = tessela::density::steps(
        ui->sBox_DensityFrom->value() / 100.0, ui->sBox_DensityTo->value() / 100.0,
        ui->sBox_DensityStep->value() / 100.0, why);
    if (densities.empty()) {
        prompts::message(nullptr, QMessageBox::Warning, tr("Density sweep"),
                         tr("No densities to plot: %1.").arg(QString::fromStdString(why)), QMessageBox::Ok);
        return;
    }
    const core::ResultSelection &selection = resultObject->selection();
    const QVector<Eigen::MatrixXf> &matrices = featureMatrices(selection);
    if (!graphfeatures::computable(matrices))
        return;
    const int size = int(selection.includedIndices().size());
    if (!confirmCostly(*entry, size))
        return;

    const QVector<densitysweep::Curve> curves =
        densitysweep::curves(key, matrices, selection.includedNodes(), densities);
    const QString what = entry->feature.scalar ? QString() : tr("mean over %n nodes", nullptr, size);
    auto *plot = new DensityPlot(entry->plotTitle, what, this);
    const core::IntervalTable intervals = intervalsOf(resultObject);
    // Curves are named as the feature's own plot names its lines: by interval or window.
    const bool perInterval = featuresPerSegment();
    for (int i = 0; i < curves.size(); ++i) {
        const QString name = perInterval && i < intervals.size() ? intervals.at(i).label()
                             : curves.size() == 1               ? entry->plotTitle
                                                                : QStringLiteral("Series %1").arg(i);
        plot->addCurve(name, densities, curves.at(i).values, curves.at(i).area);
    }
    plot->show();
}

void ConnectivityObjectUI::graphfeatures_useFilteredMatrix(bool)
{
    recomputeFeatures();
}

void ConnectivityObjectUI::plotConnectivityMatrix(bool)
{
    qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    if (viewMatrix) {
        if (matrixStale)
            viewMatrix->showSelection();
        matrixStale = false;
        viewMatrix->show();
        return;
    }
    if (!resultObject)
        return;

    viewMatrix = new ViewMatrix(this);
    viewMatrix->setAttribute(Qt::WA_DeleteOnClose, false);
    const QStringList labels = seedLabels(resultObject);
    if (usesProtocol(resultObject)) {
        const core::IntervalTable intervals = intervalsOf(resultObject);
        viewMatrix->setConditionNames(intervals.conditionNames());
        viewMatrix->setIntervalStarts(intervals.firstVolumes());
    }
    viewMatrix->prepareConditions();
    // An empty result shows an empty window: no range, no cells, no pictures.
    if (graphfeatures::computable(resultObject->selection().matrices())) {
        viewMatrix->computeValueRange();
        viewMatrix->setLabels(labels);
        viewMatrix->setDisplayRange(ui->widget_CircPlot_Spanner->lowerValue() / 1000.0,
                                    ui->widget_CircPlot_Spanner->upperValue() / 1000.0);
        // The table, the overview and the histogram, as the filter and the
        // nodes tab leave the matrix.
        viewMatrix->showSelection();
        viewMatrix->drawLegend();
        connect(ui->widget_CircPlot_Spanner, &SpanSlider::spanChanged, viewMatrix,
                [this](int low, int upper) { viewMatrix->setDisplayRange(low / 1000.0, upper / 1000.0); });
    }
    viewMatrix->show();
}

void ConnectivityObjectUI::plotCircular(bool)
{
    if (!resultObject)
        return;
    ui->groupbox_CircularPlot->setEnabled(true);
    if (!circPlot) {
        circPlot = new CircularPlot(this);
        circPlot->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(circPlot, &CircularPlot::closingWindow, this,
                &ConnectivityObjectUI::circularPlot_disableOptions);
        connect(ui->widget_CircPlot_Spanner, &SpanSlider::spanChanged, circPlot,
                &CircularPlot::displayRangeChanged);
        connect(ui->widget_CircPlot_Spanner, &SpanSlider::spanChanged, this,
                &ConnectivityObjectUI::circularPlot_displayRangeChanged);
        // The labels and the first slice, as the filter and nodes tabs leave them.
        if (graphfeatures::computable(resultObject->selection().matrices()))
            circPlot->showSelection();
        else
            circPlot->loadNodeNames();
    } else if (circularStale) {
        circPlot->showSelection();
    }
    circularStale = false;
    circPlot->show();
}

void ConnectivityObjectUI::circularPlot_disableOptions()
{
    ui->groupbox_CircularPlot->setEnabled(false);
}

void ConnectivityObjectUI::circularPlot_displayRangeChanged(int l, int u)
{
    ui->lbl_Spanner_Low->setText(QString::number(l / 1000.0, 'g', 6));
    ui->lbl_Spanner_Upper->setText(QString::number(u / 1000.0, 'g', 6));
}

void ConnectivityObjectUI::circularPlot_toggleLabels(bool state)
{
    if (circPlot)
        circPlot->widget()->toggleLabels(state);
}

void ConnectivityObjectUI::circularPlot_setNodesSize(int value)
{
    if (circPlot)
        circPlot->widget()->setNodesSize(value);
}

void ConnectivityObjectUI::circularPlot_toggleUseWeights(bool state)
{
    if (circPlot)
        circPlot->widget()->toggleUseWeights(state);
}

void ConnectivityObjectUI::circularPlot_thicknessMultiplierChanged(double value)
{
    if (circPlot)
        circPlot->widget()->setThicknessMultiplier(float(value));
}

void ConnectivityObjectUI::circularPlot_setFixedThickness(double value)
{
    if (circPlot)
        circPlot->widget()->setFixedThickness(float(value));
}

void ConnectivityObjectUI::circularPlot_toggleColorizeEdges(bool state)
{
    if (circPlot)
        circPlot->widget()->toggleColorizeEdges(state);
}

bool ConnectivityObjectUI::chooseExportBase(QString &base)
{
    QFileDialog dialog(this, tr("Save as..."), QString(), tr("Comma-separated values (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral(".csv"));
    // The files written are named after the choice, not the choice itself;
    // confirmReplace asks about those instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (prompts::exec(dialog) != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    base = exportnames::baseName(files.first());
    return true;
}

bool ConnectivityObjectUI::confirmReplace(const QStringList &files)
{
    QStringList existing;
    for (const QString &file : files) {
        if (QFileInfo::exists(file))
            existing.append(QDir::toNativeSeparators(file));
    }
    if (existing.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = prompts::message(
        this, QMessageBox::Warning, tr("Save as..."),
        tr("These files exist already:\n%1\nReplace them?").arg(existing.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void ConnectivityObjectUI::writeExports(const QVector<Eigen::MatrixXf> &matrices, const QStringList &files)
{
    if (!confirmReplace(files))
        return;
    QStringList failed;
    for (int i = 0; i < matrices.size() && i < files.size(); ++i) {
        if (const core::Error error = core::writeMatrix(matrices.at(i), files.at(i)); error.isSet())
            failed.append(QDir::toNativeSeparators(error.file) + QStringLiteral(": ") + error.reason);
    }
    reportFailedExports(failed);
}

QStringList ConnectivityObjectUI::matrixFiles(const QString &base, int count) const
{
    QStringList files;
    if (usesProtocol(resultObject)) {
        const core::IntervalTable intervals = intervalsOf(resultObject);
        for (int i = 0; i < count; ++i) {
            const QString condition = i < intervals.size() ? intervals.at(i).conditionName : QString();
            files.append(exportnames::intervalMatrixFile(base, i, condition));
        }
    } else if (count > 0) {
        files.append(exportnames::matrixFile(base));
    }
    return files;
}

void ConnectivityObjectUI::data_exportTimeseries()
{
    QString base;
    if (!chooseExportBase(base))
        return;
    const Subject *subject = resultObject ? resultObject->subject() : nullptr;
    if (!subject)
        return;
    const QVector<Eigen::MatrixXf> series = subject->timeSeries();
    const QStringList names = subject->voiNames();
    QStringList labels;
    for (int i = 0; i < series.size(); ++i) {
        // A region without a name (the lists can disagree) is written under its index.
        labels.append(i < names.size() ? names.at(i) : QString::number(i));
    }
    writeExports(series, exportnames::timeSeriesFiles(base, labels));
}

void ConnectivityObjectUI::data_exportConnectivityMatrix()
{
    QString base;
    if (!chooseExportBase(base) || !resultObject)
        return;
    const core::ResultSelection &selection = resultObject->selection();
    const bool filtered = selection.isFiltered() && ui->ckBox_ExportFilteredMatrix->isChecked();
    const QVector<Eigen::MatrixXf> matrices = filtered ? selection.filteredMatrices() : selection.matrices();
    writeExports(matrices, matrixFiles(base, matrices.size()));
}

void ConnectivityObjectUI::reportFailedExports(const QStringList &failed)
{
    if (failed.isEmpty())
        return;
    prompts::message(this, QMessageBox::Warning, tr("Error"),
                     tr("These files could not be written:\n%1").arg(failed.join(QLatin1Char('\n'))));
}

void ConnectivityObjectUI::data_exportMSTMatrix()
{
    QString base;
    if (!chooseExportBase(base) || !resultObject || !resultObject->hasMst())
        return;
    const QVector<Eigen::MatrixXf> trees = resultObject->mstMatrices();
    writeExports(trees, matrixFiles(base, trees.size()));
}
