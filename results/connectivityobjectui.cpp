#include "results/connectivityobjectui.h"

#include "core/exportnames.h"
#include "core/intervaltable.h"
#include "data/subject.h"
#include "plugin/prompts.h"
#include "results/connectivityobjectui_form.h"
#include "results/graphfeatures.h"
#include "results/graphfeaturesmodel.h"
#include "results/nodesmodel.h"
#include "tessela/tessela.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"
#include "views/lineplot/lineplot.h"
#include "views/lineplot/timeserieslineplot.h"
#include "views/matrix/viewmatrix.h"
#include "widgets/spanslider.h"

#include <QCheckBox>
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
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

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

    // Node inclusion and filtering are not offered yet; the tabs only show their controls.
    ui->tab_Filter->setEnabled(false);
    ui->tab_Nodes->setEnabled(false);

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
    ConnectivityObjectUI *create(ConnectivityObject *result) const override
    {
        auto *dialog = new ConnectivityObjectUI(result);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        return dialog;
    }

    QObject *window(ConnectivityObjectUI *dialog) const override { return dialog; }
};

} // namespace

const ResultsDialogFactory &ConnectivityObjectUI::factory()
{
    static const DialogFactory made;
    return made;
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
    model->setLabels(QStringList());
    ui->tblView_Nodes->setModel(model);

    const QStringList labels = model->labels();
    qDebug() << "void __cdecl ConnectivityObjectUI::prepareNodesTable(void)"
             << "labels =" << labels;

    for (int i = 0; i < labels.size(); ++i) {
        auto *box = new QCheckBox();
        box->setProperty("row", i);
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("margin-left:50%; margin-right:50%;"));
        ui->tblView_Nodes->setIndexWidget(model->index(i, 1), box);
    }

    ui->tblView_Nodes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->tblView_Nodes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

void ConnectivityObjectUI::prepareGraphFeatures()
{
    ui->pb_ComputingGraphFeature->hide();

    QTableView *view = ui->tblView_GraphFeatures;
    const bool perInterval = usesProtocol(resultObject);
    auto *model = new GraphFeaturesModel(view);
    if (perInterval)
        model->setProtocolMode(true);
    view->setModel(model);
    view->hideColumn(0);

    for (const graphfeatures::Entry &entry : graphfeatures::catalogue()) {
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
        if (f.key == QLatin1String("global_efficiency") && !perInterval)
            continue;
        auto *inspect = new QPushButton(tr("inspect"));
        inspect->setFlat(true);
        inspect->setEnabled(false);
        inspect->setProperty("row", row);
        inspect->setProperty("measure", f.key);
        view->setIndexWidget(model->index(row, 4), inspect);
        connect(inspect, &QPushButton::clicked, this, &ConnectivityObjectUI::inspectGraphFeature);
    }

    QHeaderView *header = view->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
}

void ConnectivityObjectUI::computeGraphFeature(bool)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    GraphFeaturesModel *model = featuresModel();
    if (!button || !model)
        return;
    const int row = button->property("row").toInt();
    const QString key = button->property("measure").toString();
    const graphfeatures::Entry *entry = graphfeatures::find(key);
    if (!entry)
        return;

    const QVector<Eigen::MatrixXf> matrices =
        resultObject ? resultObject->matrices() : QVector<Eigen::MatrixXf>();
    // Nothing to compute on; the graph library is never handed an empty matrix.
    if (!graphfeatures::computable(matrices))
        return;
    const int size = int(matrices.first().rows());

    if (entry->sizeWarning && size > graphfeatures::warningSize) {
        const QMessageBox::StandardButton answer = prompts::message(
            nullptr, QMessageBox::Warning, tr("Caution."),
            tr("The matrix is too big and the computation might take too long. Continue?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::No)
            return;
    }

    auto *inspect = qobject_cast<QPushButton *>(
        ui->tblView_GraphFeatures->indexWidget(model->index(row, 4)));

    if (entry->feature.scalar) {
        const QVector<float> values = graphfeatures::globalEfficiency(matrices);
        if (values.size() == 1) {
            model->setResult(entry->feature, QVariant(values.first()));
            return;
        }
        model->setResult(entry->feature, QVariant::fromValue(FeatureValues{values}));
    } else {
        model->setResult(entry->feature,
                         QVariant::fromValue(graphfeatures::nodeWise(key, matrices)));
    }
    if (inspect) {
        inspect->setProperty("win_title", entry->plotTitle);
        inspect->setEnabled(true);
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

    if (key == QLatin1String("global_efficiency")) {
        auto *plot = new TimeseriesLinePlot(title, this);
        plot->setWindowTitle(tr("Plot: %1").arg(title));
        plot->createChart();
        plot->setSeries(values.value(0), QString());
        plot->setConditions(intervals.conditionNames());
        plot->show();
        return;
    }

    const bool perInterval = usesProtocol(resultObject);
    auto *plot = new LinePlot(title, this);
    plot->setWindowTitle(tr("Plot: %1").arg(title));
    plot->createChart();
    for (int i = 0; i < values.size(); ++i) {
        const bool hasInterval = i < intervals.size();
        const QString name = perInterval && hasInterval ? intervals.at(i).conditionName
                                                        : QStringLiteral("Series %1").arg(i);
        const int trigger = hasInterval && intervals.at(i).singleVolume ? 1 : 0;
        plot->addLineSeries(values.at(i), name, trigger);
    }
    // The axes are derived from the first line; an empty result stays an empty chart.
    if (!values.isEmpty())
        plot->setupAxes(seedLabels(resultObject), perInterval);
    if (!perInterval)
        plot->disableConditions();
    plot->show();
}

void ConnectivityObjectUI::graphfeatures_useFilteredMatrix(bool)
{
    // Graph features always use the result's matrices as they are.
}

void ConnectivityObjectUI::plotConnectivityMatrix(bool)
{
    qDebug() << "void __cdecl ConnectivityObjectUI::plotConnectivityMatrix(bool)";
    if (viewMatrix) {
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
    if (graphfeatures::computable(resultObject->matrices())) {
        viewMatrix->computeValueRange();
        viewMatrix->setLabels(labels);
        viewMatrix->fillTable();
        viewMatrix->applyCellColors();
        viewMatrix->drawOverview();
        viewMatrix->drawLegend();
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
        circPlot->loadNodeNames();
        if (graphfeatures::computable(resultObject->matrices()))
            circPlot->plotFirstSlice();
    }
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
        if (!tessela::to_csv(matrices.at(i), files.at(i).toStdString()))
            failed.append(files.at(i));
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
    const QVector<Eigen::MatrixXf> matrices = resultObject->matrices();
    writeExports(matrices, matrixFiles(base, matrices.size()));
}

void ConnectivityObjectUI::reportFailedExports(const QStringList &failed)
{
    if (failed.isEmpty())
        return;
    QStringList shown;
    for (const QString &file : failed)
        shown.append(QDir::toNativeSeparators(file));
    prompts::message(this, QMessageBox::Warning, tr("Error"),
                     tr("These files could not be written:\n%1").arg(shown.join(QLatin1Char('\n'))));
}

void ConnectivityObjectUI::data_exportMSTMatrix()
{
    QString base;
    if (!chooseExportBase(base) || !resultObject || !resultObject->hasMst())
        return;
    const QVector<Eigen::MatrixXf> trees = resultObject->mstMatrices();
    writeExports(trees, matrixFiles(base, trees.size()));
}
