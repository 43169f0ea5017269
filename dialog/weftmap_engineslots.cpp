#include "dialog/weftmap.h"

#include "core/estimators/emptysegments.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/weftmapform.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"
#include "engine/groupcomparison.h"
#include "plugin/hostboundplugin.h"
#include "plugin/hostlog.h"
#include "plugin/prompts/prompts.h"
#include "plugin/settings.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QListWidgetItem>
#include <QProgressDialog>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

// The dialog's slots that run the connectivity engine: they gather the
// widgets' state, hand the work to engine/ and show what comes back.

namespace {

void refuse(QWidget *parent, const QString &text)
{
    prompts::message(parent, QMessageBox::Warning, Weftmap::tr("Cannot continue..."), text);
}

} // namespace

void Weftmap::computeConnectivity()
{
    if (currentRow < 0 || currentRow >= subjectsModel->count())
        return;
    const std::shared_ptr<Subject> subject = subjectsModel->subjectHandle(currentRow);
    subject->setUseProtocol(ui->cbox_UseProtocol->isChecked());

    const QString name = subject->name();
    for (const ConnectivityObject *result : qAsConst(results)) {
        if (result->name() == name) {
            prompts::message(this, QMessageBox::NoIcon, tr("Cannot continue..."),
                             tr("Duplicate subject name found. Aborting."));
            return;
        }
    }

    // Loading failed when the row completed; the host logged why.
    if (!subject->loaded()) {
        refuse(this, tr("The data of %1 could not be loaded; the host's log says why. Aborting.").arg(name));
        return;
    }

    if (verbose()) {
        qDebug() << "";
        qDebug() << "Available vois: " << subject->numberOfVois(true);
        qDebug() << "Selected vois: " << subject->seeds().size();
        qDebug() << "";
    }
    // The seed labels come from the region names; bring them up to date
    // before they are checked against the time courses.
    if (subject->voiNames().size() != subject->timeSeries().size())
        subject->numberOfVois(true);

    const core::Result<core::AnalysisChoice> choice = connectivity::analysisChoice(*subject);
    if (!choice) {
        refuse(this, choice.error().reason);
        return;
    }
    if (choice.value().measure == core::Measure::Tangent) {
        computeTangent(choice.value());
        return;
    }
    core::SubjectData data = subject->analysisData();
    if (!confirmVoxelNodes(data, choice.value()))
        return;
    const connectivity::DumpWriter dumps = connectivity::settingsDumpWriter(pluginObject);
    const core::Pipeline pipeline(std::move(data), choice.value(), &dumps);
    const core::Result<core::MeasureInput> prepared = pipeline.prepare();
    if (!prepared) {
        refuse(this, prepared.error().reason);
        return;
    }
    const core::MeasureInput &input = prepared.value();

    core::Estimates estimates;
    if (!runOnWorker([&] { estimates = pipeline.estimate(input); })) {
        dumps.reportLostFiles();
        return;
    }
    const core::AnalysisResult computed = pipeline.finish(input, std::move(estimates));
    logEmptySegments(computed);
    addResult(subject, computed);
    dumps.reportLostFiles();
}

bool Weftmap::runOnWorker(const std::function<void()> &work, std::atomic<bool> *cancelled)
{
    QProgressDialog progress(this);
    progress.setLabelText(tr("Processing..."));
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcherBase::finished, &progress, &QProgressDialog::reset);
    connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcherBase::cancel);
    if (cancelled)
        connect(&progress, &QProgressDialog::canceled, &progress, [cancelled] { *cancelled = true; });
    connect(&watcher, &QFutureWatcherBase::progressRangeChanged, &progress, &QProgressDialog::setRange);
    connect(&watcher, &QFutureWatcherBase::progressValueChanged, &progress, &QProgressDialog::setValue);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), work));
    progress.exec();
    watcher.waitForFinished();
    return !watcher.isCanceled();
}

void Weftmap::logEmptySegments(const core::AnalysisResult &computed) const
{
    const QString text = estimators::describeEmptySegments(computed.emptySegments, computed.intervals.size());
    if (!text.isEmpty())
        logLine(computed.name + QStringLiteral(": ") + text);
}

void Weftmap::logLine(const QString &text) const
{
    if (pluginObject && pluginObject->host().hxLogText)
        hostlog::logFormatted(pluginObject->host(), "Plugin> %s", {text.toUtf8().constData()});
    else
        qWarning().noquote() << QStringLiteral("Weftmap: ") + text;
}

void Weftmap::addResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed)
{
    ConnectivityObject *result = connectivity::createResult(subject, computed, this);
    if (ui->chkBox_ShowResults->isChecked())
        result->showUI();

    results.append(result);
    auto *item = new QListWidgetItem(subject->name());
    item->setData(Qt::UserRole, results.size() - 1);
    ui->list_ConnObjs->addItem(item);

    ui->tab_Graphs->setEnabled(true);
    ui->cbox_GraphDistance->setEnabled(false);
    ui->btn_ComputeGraphDistance->setEnabled(false);
    subject->setComputed(true);
    if (subject.get() == &profile())
        ui->btn_Compute->setEnabled(false);
}

void Weftmap::computeTangent(const core::AnalysisChoice &current)
{
    // Every complete subject of the Data tab, with its own seeds and the
    // current profile's other choices, so that all map into one tangent space.
    const connectivity::DumpWriter dumps = connectivity::settingsDumpWriter(pluginObject);
    std::vector<core::TangentMember> members;
    QVector<std::shared_ptr<Subject>> subjects;
    QStringList names;
    for (int row = 0; row < subjectsModel->count(); ++row) {
        const std::shared_ptr<Subject> s = subjectsModel->subjectHandle(row);
        if (!s->loaded() || !s->isComplete(current.windowConditions || current.scope == core::Scope::PerInterval))
            continue;
        for (const ConnectivityObject *result : qAsConst(results)) {
            if (result->name() == s->name()) {
                prompts::message(this, QMessageBox::NoIcon, tr("Cannot continue..."),
                                 tr("Duplicate subject name found. Aborting."));
                return;
            }
        }
        if (s->voiNames().size() != s->timeSeries().size())
            s->numberOfVois(true);
        core::AnalysisChoice choice = current;
        choice.seeds = s->seeds();
        core::Pipeline pipeline(s->analysisData(), choice, &dumps);
        core::Result<core::MeasureInput> prepared = pipeline.prepare();
        if (!prepared) {
            refuse(this, s->name() + QStringLiteral(": ") + prepared.error().reason);
            return;
        }
        members.push_back({std::move(pipeline), std::move(prepared).value(), {}});
        subjects.append(s);
        names.append(s->name());
    }
    if (members.empty()) {
        refuse(this, tr("No subject is complete: the tangent measure needs the group. Aborting."));
        return;
    }

    core::Result<core::TangentGroup> group = core::Error();
    std::atomic<bool> cancelled{false};
    const bool finished = runOnWorker(
        [&] { group = core::computeTangentGroup(std::move(members), [&cancelled] { return cancelled.load(); }); },
        &cancelled);
    if (!finished) {
        dumps.reportLostFiles();
        return;
    }
    if (!group) {
        refuse(this, tr("The tangent space could not be built: %1").arg(group.error().reason));
        dumps.reportLostFiles();
        return;
    }
    logLine(core::describeTangentReference(group.value().reference, names));
    for (int m = 0; m < subjects.size(); ++m) {
        const core::AnalysisResult &computed = group.value().results.at(m);
        logEmptySegments(computed);
        addResult(subjects.at(m), computed);
    }
    dumps.reportLostFiles();
}

bool Weftmap::confirmVoxelNodes(const core::SubjectData &data, const core::AnalysisChoice &choice)
{
    if (choice.voxelRegion < 0)
        return true;
    const int nodes = core::runVoxelCount(data, choice.voxelRegion);
    const QString region = data.regionNames.value(choice.voxelRegion);
    logLine(QStringLiteral("Voxel to voxel on %1: %2 voxels of the run, so %2 nodes.").arg(region).arg(nodes));
    if (nodes <= VoxelNodesAsk)
        return true;
    const QMessageBox::StandardButton answer = prompts::message(
        this, QMessageBox::Question, tr("Voxel to voxel"),
        tr("%1 covers %2 voxels of the run: the result has %2 nodes, a matrix of %3 connections per "
           "interval. Computing it, its graph features and its views takes long and needs much memory. "
           "Continue?")
            .arg(region)
            .arg(nodes)
            .arg(qint64(nodes) * (nodes - 1) / 2),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void Weftmap::group_ComputeDistance()
{
    if (verbose())
        qDebug() << "void __cdecl Weftmap::group_ComputeDistance(void)";

    const bool useFiltered = ui->cbox_grp_useFilteredMatrix->isChecked();
    QVector<const ConnectivityObject *> selected;
    const QList<QListWidgetItem *> items = ui->list_ConnObjs->selectedItems();
    for (const QListWidgetItem *item : items) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < results.size())
            selected.append(results.at(index));
    }
    if (selected.isEmpty())
        return;

    const group::Comparison comparison = groupcomparison::compareResults(selected, useFiltered);
    for (const QString &message : comparison.messages)
        ui->plain_GraphResults->appendPlainText(message);
    if (comparison.completed)
        ui->plain_GraphResults->appendPlainText(group::formatDistanceTable(comparison.distances));
}

void Weftmap::group_SelectedSubjects()
{
    const int count = ui->list_ConnObjs->selectedItems().size();
    if (verbose()) {
        qDebug() << "void __cdecl Weftmap::group_SelectedSubjects(void)";
        qDebug() << "select subjects = " << count;
    }
    const bool any = count > 0;
    ui->btn_OpenSubject->setEnabled(any);
    ui->btn_ReleaseSubject->setEnabled(any);
    ui->btn_ReleaseAllSubjects->setEnabled(any);
    ui->btn_ComputeGraphDistance->setEnabled(false);
    if (count > 1) {
        ui->btn_ComputeGraphDistance->setEnabled(true);
        ui->cbox_GraphDistance->setEnabled(true);
    } else if (!any) {
        ui->cbox_GraphDistance->setEnabled(false);
    }
}
