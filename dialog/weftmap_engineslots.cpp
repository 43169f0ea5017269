#include "dialog/weftmap.h"

#include "core/estimators/emptysegments.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/connectivitytab.h"
#include "dialog/datatab.h"
#include "dialog/grouptab.h"
#include "dialog/worker.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"
#include "plugin/hostboundplugin.h"
#include "plugin/hostlog.h"
#include "plugin/prompts/prompts.h"
#include "plugin/settings.h"
#include "plugin/windows/placewindow.h"

#include <QDebug>
#include <QPushButton>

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
    const SubjectsModel *subjects = dataTab->subjects();
    const int row = connectivityTab->currentRow();
    if (row == -1) {
        computeAll();
        return;
    }
    if (row < 0 || row >= subjects->count())
        return;
    const std::shared_ptr<Subject> subject = subjects->subjectHandle(row);
    subject->setUseProtocol(dataTab->useProtocol());

    const QString name = subject->name();
    if (groupTab->hasResultNamed(name)) {
        prompts::message(this, QMessageBox::NoIcon, tr("Cannot continue..."),
                         tr("Duplicate subject name found. Aborting."));
        return;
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
    core::SubjectData data = subject->data();
    if (!denoiseInto(*subject, &data))
        return;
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
    addResult(subject, computed, choice.value(), connectivityTab->showsResults());
    dumps.reportLostFiles();
}

namespace {

// One subject of Compute All, prepared on the GUI thread, estimated on the worker.
struct ComputeJob
{
    std::shared_ptr<Subject> subject;
    core::AnalysisChoice choice;
    core::Pipeline pipeline;
    core::MeasureInput input;
    core::Estimates estimates;
    bool estimated = false;
};

} // namespace

void Weftmap::computeAll()
{
    const SubjectsModel *model = dataTab->subjects();
    const connectivity::DumpWriter dumps = connectivity::settingsDumpWriter(pluginObject);
    QStringList problems;
    QStringList alreadyComputed;
    QStringList names;
    std::vector<ComputeJob> jobs;
    std::vector<core::TangentMember> tangentMembers;
    QVector<std::shared_ptr<Subject>> tangentSubjects;
    QVector<core::AnalysisChoice> tangentChoices;

    // Every subject of the profile list (the complete ones), each with its
    // own profile.
    for (const int row : connectivityTab->profileRows()) {
        if (row < 0 || row >= model->count())
            continue;
        const std::shared_ptr<Subject> s = model->subjectHandle(row);
        s->setUseProtocol(dataTab->useProtocol());
        const QString name = s->name();
        if (groupTab->hasResultNamed(name)) {
            alreadyComputed.append(name);
            continue;
        }
        if (names.contains(name)) {
            problems.append(tr("%1: another subject has the same name; rename one of them.").arg(name));
            continue;
        }
        if (!s->loaded()) {
            problems.append(tr("%1: the data could not be loaded; the host's log says why.").arg(name));
            continue;
        }
        if (s->voiNames().size() != s->timeSeries().size())
            s->numberOfVois(true);
        const core::Result<core::AnalysisChoice> choice = connectivity::analysisChoice(*s);
        if (!choice) {
            problems.append(name + QStringLiteral(": ") + choice.error().reason);
            continue;
        }
        core::SubjectData data = s->data();
        if (!confirmVoxelNodes(data, choice.value())) {
            problems.append(tr("%1: not computed, as answered.").arg(name));
            continue;
        }
        core::Pipeline pipeline(std::move(data), choice.value(), &dumps);
        core::Result<core::MeasureInput> prepared = pipeline.prepare();
        if (!prepared) {
            problems.append(name + QStringLiteral(": ") + prepared.error().reason);
            continue;
        }
        names.append(name);
        if (choice.value().measure == core::Measure::Tangent) {
            tangentMembers.push_back({std::move(pipeline), std::move(prepared).value(), {}});
            tangentSubjects.append(s);
            tangentChoices.append(choice.value());
        } else {
            jobs.push_back({s, choice.value(), std::move(pipeline), std::move(prepared).value(), {}, false});
        }
    }

    const int steps = int(jobs.size()) + (tangentMembers.empty() ? 0 : 1);
    if (steps == 0 && problems.isEmpty()) {
        refuse(this, alreadyComputed.isEmpty()
                         ? tr("No subject is complete yet: choose the files of a subject on the Data tab first.")
                         : tr("Every complete subject has a result already. Release a result on the Group "
                              "Analysis tab to compute its subject again."));
        return;
    }

    core::Result<core::TangentGroup> group = core::Error();
    const auto label = [&](int step) {
        const QString name = step < int(jobs.size()) ? jobs.at(step).subject->name()
                                                     : tr("the tangent group (%n subject(s))", nullptr,
                                                          int(tangentMembers.size()));
        return tr("Computing %1 (%2 of %3)...").arg(name).arg(step + 1).arg(steps);
    };
    const int finished = runStepsOnWorker(this, label, steps, [&](int step, const std::atomic<bool> &cancelled) {
        if (step < int(jobs.size())) {
            ComputeJob &job = jobs.at(step);
            job.estimates = job.pipeline.estimate(job.input);
            job.estimated = true;
        } else {
            group = core::computeTangentGroup(std::move(tangentMembers), [&cancelled] { return cancelled.load(); });
        }
    });

    int computed = 0;
    for (ComputeJob &job : jobs) {
        if (!job.estimated) {
            problems.append(tr("%1: not computed, cancelled.").arg(job.subject->name()));
            continue;
        }
        const core::AnalysisResult result = job.pipeline.finish(job.input, std::move(job.estimates));
        logEmptySegments(result);
        addResult(job.subject, result, job.choice, false);
        ++computed;
    }
    if (!tangentSubjects.isEmpty()) {
        QStringList tangentNames;
        for (const std::shared_ptr<Subject> &s : qAsConst(tangentSubjects))
            tangentNames.append(s->name());
        if (finished < steps) {
            problems.append(tr("%1: not computed, cancelled.").arg(tangentNames.join(QStringLiteral(", "))));
        } else if (!group) {
            problems.append(tr("%1: the tangent space could not be built: %2")
                                .arg(tangentNames.join(QStringLiteral(", ")), group.error().reason));
        } else {
            logLine(core::describeTangentReference(group.value().reference, tangentNames));
            for (int m = 0; m < tangentSubjects.size(); ++m) {
                const core::AnalysisResult &result = group.value().results.at(m);
                logEmptySegments(result);
                addResult(tangentSubjects.at(m), result, tangentChoices.at(m), false);
                ++computed;
            }
        }
    }
    dumps.reportLostFiles();
    logLine(tr("Compute All: %n subject(s) computed", nullptr, computed)
            + (problems.isEmpty() ? QStringLiteral(".") : tr(", %n not.", nullptr, problems.size())));
    if (!problems.isEmpty())
        prompts::message(this, QMessageBox::Warning, tr("Compute All"),
                         tr("%n subject(s) computed. Not computed:", nullptr, computed) + QLatin1Char('\n')
                             + problems.join(QLatin1Char('\n')));
}

bool Weftmap::runOnWorker(const std::function<void()> &work, std::atomic<bool> *cancelled)
{
    return ::runOnWorker(this, tr("Processing..."), work, cancelled);
}

void Weftmap::logEmptySegments(const core::AnalysisResult &computed) const
{
    const QString text = estimators::describeEmptySegments(computed.emptySegments, computed.intervals.size());
    if (!text.isEmpty())
        logLine(computed.name + QStringLiteral(": ") + text);
}

void Weftmap::logLine(const QString &text) const
{
    // Both the plug-in and the host's log function may be absent; the text then goes to Qt's
    // warning output. The UTF-8 temporary lives until the end of the call, so the pointer into it
    // stays valid that long.
    if (pluginObject && pluginObject->host().hxLogText)
        hostlog::logFormatted(pluginObject->host(), "Plugin> %s", {text.toUtf8().constData()});
    else
        qWarning().noquote() << QStringLiteral("Weftmap: ") + text;
}

void Weftmap::addResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed,
                        const core::AnalysisChoice &choice, bool open)
{
    ConnectivityObject *result = connectivity::createResult(subject, computed, this, choice);
    if (open)
        windows::placeWindow(qobject_cast<QWidget *>(result->prepareUI()), connectivityTab->btn_Compute);
    groupTab->addResult(result);
    subject->setComputed(true);
    connectivityTab->subjectComputed(subject.get());
}

void Weftmap::computeTangent(const core::AnalysisChoice &current)
{
    // Every complete subject of the Data tab, with its own seeds and the
    // current profile's other choices, so that all map into one tangent space.
    const connectivity::DumpWriter dumps = connectivity::settingsDumpWriter(pluginObject);
    std::vector<core::TangentMember> members;
    QVector<std::shared_ptr<Subject>> subjects;
    QStringList names;
    const SubjectsModel *model = dataTab->subjects();
    for (int row = 0; row < model->count(); ++row) {
        const std::shared_ptr<Subject> s = model->subjectHandle(row);
        if (!s->loaded() || !s->isComplete(current.windowConditions || current.scope == core::Scope::PerInterval))
            continue;
        if (groupTab->hasResultNamed(s->name())) {
            prompts::message(this, QMessageBox::NoIcon, tr("Cannot continue..."),
                             tr("Duplicate subject name found. Aborting."));
            return;
        }
        if (s->voiNames().size() != s->timeSeries().size())
            s->numberOfVois(true);
        core::AnalysisChoice choice = current;
        choice.seeds = s->seeds();
        core::SubjectData data = s->data();
        if (!denoiseInto(*s, &data))
            return;
        core::Pipeline pipeline(std::move(data), choice, &dumps);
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
        core::AnalysisChoice choice = current;
        choice.seeds = subjects.at(m)->seeds();
        addResult(subjects.at(m), computed, choice, connectivityTab->showsResults());
    }
    dumps.reportLostFiles();
}

bool Weftmap::denoiseInto(const Subject &subject, core::SubjectData *data)
{
    QStringList warnings;
    const core::Error refused = connectivity::planDenoising(subject, data, &warnings);
    for (const QString &line : qAsConst(warnings))
        logLine(line);
    if (refused.isSet()) {
        refuse(this, refused.toString());
        return false;
    }
    return true;
}

bool Weftmap::confirmVoxelNodes(const core::SubjectData &data, const core::AnalysisChoice &choice)
{
    // A negative region means the nodes are seed regions and there is nothing to ask.
    if (choice.voxelRegion < 0)
        return true;
    const int nodes = core::runVoxelCount(data, choice.voxelRegion);
    const QString region = data.regionNames.value(choice.voxelRegion);
    // Both %2 markers are filled by the single nodes argument, since arg replaces every occurrence
    // of the lowest marker.
    logLine(QStringLiteral("Voxel to voxel on %1: %2 voxels of the run, so %2 nodes.").arg(region).arg(nodes));
    if (nodes <= VoxelNodesAsk)
        return true;
    // The matrix is symmetric, so each pair counts once: 5000 nodes give 5000 * 4999 / 2 =
    // 12497500 connections. The qint64 is needed because at 70000 nodes the product is 4899930000,
    // beyond a 32-bit int.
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
