#include "engine/connectivitycomputation.h"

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
    if (hx && hx->hxLogText) {
        hostlog::logFormatted(*hx, "Plugin> Could not write %s dump file(s) into %s.",
                              {count.constData(), folder().toUtf8().constData()});
        return;
    }
    qWarning().noquote() << QStringLiteral("Weftmap: could not write %1 dump file(s) into the dump folder \"%2\".")
                                .arg(QString::fromLatin1(count), folder());
}

DumpWriter settingsDumpWriter(const HostBoundPlugin *plugin)
{
    const Settings &s = settings();
    return DumpWriter(s.dumpAll ? s.dumpDir : QString(), plugin);
}

core::Result<core::AnalysisChoice> analysisChoice(const Subject &subject)
{
    const std::optional<core::Measure> measure = core::measureFromCode(subject.measure());
    if (!measure)
        return core::Error::plain(tr("Unknown connectivity measure %1. Aborting.").arg(subject.measure()));
    const std::optional<core::MatrixValues> values = core::valuesFromCode(subject.matrixValues());
    if (!values)
        return core::Error::plain(tr("Unknown matrix values %1. Aborting.").arg(subject.matrixValues()));
    core::AnalysisChoice choice;
    choice.seeds = subject.seeds();
    choice.measure = *measure;
    choice.values = *values;
    choice.scope = subject.dynamic() ? core::Scope::Windows : core::scopeFor(subject.useProtocol());
    choice.spanningTrees = subject.computeMst();
    choice.ledoitWolf = subject.ledoitWolf();
    choice.windows = subject.windows();
    choice.windowConditions = subject.useProtocol();
    if (subject.voiSelectionMode() == VoxelToVoxelMode) {
        // The box's item 0 is "select"; item k is region k - 1. A subject of
        // one region lists none: that one is meant.
        if (subject.voxelVoi() >= 1)
            choice.voxelRegion = subject.voxelVoi() - 1;
        else if (subject.timeSeries().size() == 1)
            choice.voxelRegion = 0;
        else
            return core::Error::plain(
                tr("Voxel to voxel needs a region: choose one in the box beside \"Voxel to voxel\". Aborting."));
        // The nodes are voxels, far more than volumes: correlation is the measure.
        choice.measure = core::Measure::Correlation;
    }
    // The box keeps its state while a measure without Fisher's z greys it out.
    choice.fisherZ = subject.fisherZ() && core::measureTakesFisherZ(choice.measure);
    return choice;
}

ConnectivityObject *createResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed,
                                 QObject *parent)
{
    auto *result = new ConnectivityObject(subject->name(), parent);
    result->setSubject(subject);
    result->setMatrices(computed.matrices);
    result->setNodeLabels(computed.seedLabels);
    if (computed.scope == core::Scope::Windows)
        result->setSegments(computed.intervals);
    if (computed.hasTrees)
        result->setMstMatrices(computed.trees, computed.treeEdges);
    return result;
}

} // namespace connectivity
