/*
 * Carries a subject into the core's pipeline and its result back out. Before a run, analysisChoice
 * settles what is computed and planDenoising fills in the denoising plan; both read the subject's
 * present settings and hand failures back as values. Afterwards createResult packs the computed
 * matrices into a ConnectivityObject, with resultOrigin recording how they were made. The dump
 * writer stands beside this path and reports files that could not be written.
 */
#include "engine/connectivitycomputation.h"

#include "core/denoising.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "plugin/hostboundplugin.h"
#include "plugin/hostlog.h"
#include "plugin/settings.h"

#include <QCoreApplication>
#include <QDebug>

namespace connectivity {
namespace {

// The texts belong to the main dialog, which shows them.
QString tr(const char *text)
{
    return QCoreApplication::translate("Weftmap", text);
}

} // namespace

DumpWriter::DumpWriter(const QString &folder, const HostBoundPlugin *plugin)
    : core::DumpWriter(folder)
    , hostPlugin(plugin)
{
}

void DumpWriter::reportLostFiles() const
{
    const int lost = takeLostFiles();
    if (lost == 0)
        return;
    const QByteArray count = QByteArray::number(lost);
    const hostapi::HostFunctions *hx = hostPlugin ? &hostPlugin->host() : nullptr;
    // Both the plug-in and the host's log function may be absent; in either case the message goes
    // to Qt's log instead.
    if (hx && hx->hxLogText) {
        // Both values are passed as C strings, so the number was turned into text first; the UTF-8
        // temporary lives until the call returns.
        hostlog::logFormatted(*hx, "Plugin> Could not write %s dump file(s) into %s.",
                              {count.constData(), folder().toUtf8().constData()});
        return;
    }
    qWarning().noquote() << QStringLiteral("Weftmap: could not write %1 dump file(s) into the dump folder \"%2\".")
                                .arg(QString::fromLatin1(count), folder());
}

// The writer keeps plugin as a bare pointer, so the plug-in must outlive it.
DumpWriter settingsDumpWriter(const HostBoundPlugin *plugin)
{
    const Settings &s = settings();
    return DumpWriter(s.dumpAll ? s.dumpDir : QString(), plugin);
}

core::Result<core::AnalysisChoice> analysisChoice(const Subject &subject)
{
    core::AnalysisChoice choice = subject.choice();
    // The box keeps its state while a measure without Fisher's z greys it out.
    const auto withFisherZ = [&choice] {
        // Runs last on each successful path, once the measure is final: in voxel to voxel it must
        // test Correlation, not the measure the profile held.
        choice.fisherZ = choice.fisherZ && core::measureTakesFisherZ(choice.measure);
        return choice;
    };
    if (subject.regionMode() == RegionMode::SeedToSeed) {
        // Drops a region still set from voxel to voxel mode.
        choice.voxelRegion = -1;
        return withFisherZ();
    }
    // A subject of one region lists none in the box: that one is meant.
    if (choice.voxelRegion < 0 && subject.timeSeries().size() == 1)
        choice.voxelRegion = 0;
    // With one region, -1 has become 0 by now; with five, it is still -1 and fails here.
    if (choice.voxelRegion < 0)
        return core::Error::plain(
            tr("Voxel to voxel needs a region: choose one in the box beside \"Voxel to voxel\". Aborting."));
    // The nodes are voxels, far more than volumes: correlation is the measure.
    choice.measure = core::Measure::Correlation;
    return withFisherZ();
}

core::Error planDenoising(const Subject &subject, core::SubjectData *data, QStringList *warnings)
{
    const core::denoise::DenoiseOptions &options = subject.denoise();
    if (!options.any())
        return core::Error();
    const QString run = subject.vtcPath();
    if (core::denoise::readsConfounds(options) && subject.confoundsPath().isEmpty())
        return core::Error::plain(tr("%1: its denoising reads a confounds table (a strategy, confound columns or "
                                     "censoring): choose the subject's confounds file on the Data tab. Aborting.")
                                      .arg(subject.name()));
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (options.filters() && !(subject.repetitionTime() > 0))
        return core::Error::plain(tr("%1: its temporal filter needs the run's repetition time: give it beside the "
                                     "filter (TR). Aborting.")
                                      .arg(subject.name()));
    // Columns are volumes: a first matrix of 300 columns plans for 300, a subject without time
    // series for 0.
    const int volumes = subject.timeSeries().isEmpty() ? 0 : int(subject.timeSeries().first().cols());
    core::Result<core::denoise::PlannedRun> planned =
        core::denoise::planRun(options, subject.confoundsPath(), volumes, subject.repetitionTime());
    if (!planned) {
        core::Error why = planned.error();
        // An error that names no file gets the run's path, so the message still points to the run
        // concerned.
        if (why.file.isEmpty())
            why.file = run;
        return why;
    }
    for (const core::Error &warning : planned.value().warnings)
        warnings->append(warning.toString());
    // Reached only with a valid plan, so each failure above leaves *data untouched.
    data->denoising = planned.value().plan;
    // Without a table, as when only the temporal filter is on, the run's own path stands in.
    data->confoundsFile = subject.confoundsPath().isEmpty() ? run : subject.confoundsPath();
    return core::Error();
}

ResultOrigin resultOrigin(const Subject &subject, const core::AnalysisChoice &choice,
                          const QVector<estimators::EmptySegment> &emptySegments)
{
    ResultOrigin origin;
    origin.known = true;
    origin.choice = choice;
    // Sliding windows without windowConditions count as not using the protocol, so their origin
    // names no protocol file.
    const bool protocolUsed = choice.scope == core::Scope::PerInterval
                           || (choice.scope == core::Scope::Windows && choice.windowConditions);
    if (protocolUsed) {
        origin.protocolFile = subject.prtPath();
        origin.protocolAutoloaded = subject.protocolFromVtc();
    }
    origin.emptySegments = emptySegments;
    return origin;
}

ConnectivityObject *createResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed,
                                 QObject *parent, const std::optional<core::AnalysisChoice> &computedWith)
{
    auto *result = new ConnectivityObject(subject->name(), parent);
    result->setSubject(subject);
    result->setMatrices(computed.matrices);
    result->setNodeLabels(computed.seedLabels);
    // Other scopes leave the segments empty, which makes intervalsOf fall back to the subject's
    // protocol.
    if (computed.scope == core::Scope::Windows)
        result->setSegments(computed.intervals);
    // Trees handed over here make a later buildMst return at once.
    if (computed.hasTrees)
        result->setMstMatrices(computed.trees, computed.treeEdges);
    // The fallback reads the profile as it is now, so pass computedWith if the profile may have
    // changed since the run began.
    const core::Result<core::AnalysisChoice> profile = computedWith ? core::Result<core::AnalysisChoice>(*computedWith)
                                                                    : analysisChoice(*subject);
    if (profile) {
        result->setOrigin(resultOrigin(*subject, profile.value(), computed.emptySegments));
    } else {
        // known stays false here, so resultCaption takes the measure from the subject; the empty
        // segments came with the computation and are kept all the same.
        ResultOrigin unknown;
        unknown.emptySegments = computed.emptySegments;
        result->setOrigin(unknown);
    }
    return result;
}

} // namespace connectivity
