/*
 * Finds the host's open VMR documents, checks VOI files, and fills one subject's names, time
 * courses and protocol through short-lived HostBindingSource objects. Results land in m_data,
 * while the host's raw records sit in m_records. A VTC must be linked before the protocol it names
 * can be taken, and loadData reads whichever VTC and VOI paths are set at that moment. Failures
 * come back as false, zero or an enum value, except in loadProtocolFile, which returns the error
 * itself.
 */
#include "data/subject.h"

#include "plugin/hostboundplugin.h"
#include "plugin/hostlog.h"
#include "sources/hostbinding/hostbindingsource.h"
#include "sources/hostbinding/hostrecords.h"

#include <algorithm>

namespace {

// Byte offsets of the host records.
namespace vmrheader {
constexpr std::size_t Path = 0;
}
QString fileNameOf(const QString &path)
{
    // The later separator wins, so mixed paths work: "C:\data/a.vmr" gives "a.vmr". With no
    // separator both searches return -1, and mid(0) keeps the whole string.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

Subject::Subject() = default;

Subject::Subject(HostBoundPlugin *plugin)
    : m_plugin(plugin)
{
}

QMap<int, QString> Subject::openVmrDocuments(const HostBoundPlugin *plugin)
{
    QMap<int, QString> documents = openVmrPaths(plugin);
    // Iterating by reference rewrites the values in place; the identifiers stay as keys.
    for (QString &path : documents)
        path = fileNameOf(path);
    return documents;
}

QMap<int, QString> Subject::openVmrPaths(const HostBoundPlugin *plugin)
{
    QMap<int, QString> documents;
    if (!plugin)
        return documents;
    const hostapi::HostFunctions &hx = plugin->host();
    const int count = hx.hxGetNumberOfDocsInWorkspace();
    for (int i = 0; i < count; ++i) {
        const int type = hx.hxGetDocumentType(i);
        hx.hxGetDocumentTypeName(i);
        if (type != 3)
            continue;
        // The identifier and header calls take no index and act on the current document, so this
        // must come before them.
        hx.hxSetAsCurrentDocument(i);
        const int id = hx.hxGetIDOfCurrentDocument();
        std::array<char, hostapi::VmrMainHeaderSize> header{};
        hx.hxGetMainHeaderOfCurrentVMR(header.data());
        // An identifier seen twice keeps the later path, since insert replaces the value.
        documents.insert(id, QString::fromUtf8(hostrecords::textAt(header, vmrheader::Path)));
    }
    return documents;
}

Subject::VoiFileCheck Subject::inspectVoiFile(const HostBoundPlugin *plugin, const QString &path)
{
    if (!plugin)
        return VoiFileCheck::Unreadable;
    // Uses records of its own, so checking a file touches no subject's m_records.
    HostBindingSource::Records records;
    HostBindingSource source(plugin->host(), records);
    if (source.loadRegionSet(path).isSet())
        return VoiFileCheck::Unreadable;
    return source.oneMillimetreVoxels() ? VoiFileCheck::Accepted : VoiFileCheck::WrongResolution;
}

bool Subject::checkVoiFile(const HostBoundPlugin *plugin, const QString &path)
{
    return inspectVoiFile(plugin, path) == VoiFileCheck::Accepted;
}

bool Subject::isComplete(bool useProtocol) const
{
    if (name().isEmpty() || vtcPath().isEmpty() || voiPath().isEmpty())
        return false;
    // With useProtocol set, either flag is enough: a protocol taken from the VTC or one marked by
    // setHasProtocol.
    return !useProtocol || m_protocolFromVtc || m_hasProtocol;
}

// Dereferences m_plugin unchecked, so callers must rule out null first.
HostBindingSource Subject::hostSource()
{
    return HostBindingSource(m_plugin->host(), m_records, m_vmrDocument);
}

core::SubjectFiles Subject::files() const
{
    // Filled by position, second the VTC and third the VOI. The entries are all strings, so
    // reordering the fields of SubjectFiles would still compile but misplace the paths.
    return core::SubjectFiles{QString(), vtcPath(), voiPath(), QString(), QString(), QString(), QString()};
}

// With 3 seeds chosen from a file of 10 regions, false gives 3 without asking the host and true
// gives 10. A failed read returns 0 and keeps the region names stored before.
int Subject::numberOfVois(bool all)
{
    if (!all && !m_choice.seeds.isEmpty())
        return m_choice.seeds.size();
    if (voiPath().isEmpty() || !m_plugin)
        return 0;
    HostBindingSource source = hostSource();
    if (source.loadRegionSet(voiPath()).isSet())
        return 0;
    m_data.regionNames = source.regionNames();
    return m_data.regionNames.size();
}

QStringList Subject::voiLabels(bool all) const
{
    // An empty list stands for no restriction to seeds. The names are those last stored, so
    // numberOfVois(true) or setVoiNames has to run first.
    return core::seedLabels(m_data.regionNames, all ? QVector<int>() : m_choice.seeds);
}

QString Subject::infoText() const
{
    return QStringLiteral("  Name: %1\n").arg(name())
         + QStringLiteral("   VTC: %1\n").arg(vtcPath())
         + QStringLiteral("   VOI: %1\n").arg(voiPath())
         + QStringLiteral("Loaded: %1\n").arg(m_loaded ? QStringLiteral("Yes") : QStringLiteral("No"))
         + QStringLiteral("Num TS: %1\n").arg(m_data.timeCourses.size());
}

// Requires a plug-in; linkProtocol and chooseVtcFile check for it before calling.
bool Subject::linkVtc()
{
    return !hostSource().linkTimeCourses(vtcPath()).isSet();
}

bool Subject::loadData()
{
    // Starts afresh, so that a second load cannot duplicate the regions.
    m_data.timeCourses.clear();
    m_data.emptyRegions.clear();
    m_data.regionVoxels.clear();
    m_loaded = false;
    if (!m_plugin)
        return false;
    // Named so that the bytes outlive the log call, which receives only a pointer into them.
    const QByteArray subjectName = name().toUtf8();
    hostlog::logFormatted(m_plugin->host(), "\n** Loading subject data: %s...", {subjectName.constData()});

    const core::Result<core::RegionTimeCourses> regions = hostSource().loadRegions(files());
    // On failure the subject stays unloaded with its lists empty; the previous data is already
    // gone.
    if (!regions)
        return false;
    m_data.timeCourses = regions.value().timeCourses;
    m_data.emptyRegions = regions.value().emptyRegions;
    m_data.regionVoxels = regions.value().regionVoxels;
    m_loaded = true;
    return true;
}

Eigen::MatrixXf Subject::seedTimeSeries(const QVector<int> &seeds) const
{
    return core::seedTimeSeries(m_data.timeCourses, seeds).cast<float>();
}

int Subject::measure() const
{
    return core::measureCode(m_choice.measure);
}

bool Subject::setMeasure(int code)
{
    const std::optional<core::Measure> measure = core::measureFromCode(code);
    if (measure)
        m_choice.measure = *measure;
    return measure.has_value();
}

int Subject::matrixValues() const
{
    return core::valuesCode(m_choice.values);
}

bool Subject::setMatrixValues(int code)
{
    const std::optional<core::MatrixValues> values = core::valuesFromCode(code);
    if (values)
        m_choice.values = *values;
    return values.has_value();
}

int Subject::voiSelectionMode() const
{
    return m_regionMode == RegionMode::VoxelToVoxel ? 2 : 1;
}

bool Subject::setVoiSelectionMode(int code)
{
    if (code != 1 && code != 2)
        return false;
    m_regionMode = code == 2 ? RegionMode::VoxelToVoxel : RegionMode::SeedToSeed;
    return true;
}

void Subject::setDynamic(bool dynamic)
{
    // Leaving dynamic mode derives the scope again from the remembered protocol option. Together
    // with setUseProtocol this gives the same result in either call order.
    m_choice.scope = dynamic ? core::Scope::Windows : core::scopeFor(m_choice.windowConditions);
}

void Subject::setUseProtocol(bool use)
{
    m_choice.windowConditions = use;
    // In dynamic mode only the flag changes; replacing the scope here would switch sliding windows
    // off.
    if (m_choice.scope != core::Scope::Windows)
        m_choice.scope = core::scopeFor(use);
}

bool Subject::setProtocolFile(const QString &path)
{
    return !loadProtocolFile(path).isSet();
}

core::Error Subject::loadProtocolFile(const QString &path)
{
    if (!m_plugin)
        return core::Error::inFile(path, QStringLiteral("no host to read it"));
    const core::Result<core::LoadedProtocol> loaded = hostSource().protocolFile(path);
    if (!loaded)
        return loaded.error();
    m_data.protocol = loaded.value().protocol;
    return core::Error();
}

bool Subject::linkProtocol()
{
    if (!m_plugin)
        return false;
    // Also false when the VTC links but names no protocol; the link then remains.
    return linkVtc() && takeLinkedProtocol();
}

bool Subject::takeLinkedProtocol()
{
    const core::Result<core::LoadedProtocol> linked = hostSource().linkedProtocol();
    // An empty file name means the VTC names no protocol, so the current one is kept.
    if (!linked || linked.value().file.isEmpty())
        return false;
    m_data.protocol = linked.value().protocol;
    m_hasProtocol = true;
    m_protocolFromVtc = true;
    m_data.protocolFile = linked.value().file;
    return true;
}

Subject::VtcChoice Subject::chooseVtcFile(const QString &path)
{
    if (!m_plugin)
        return VtcChoice::Refused;
    const QString previousPath = vtcPath();
    const VtcHeader previousHeader = m_records.vtcHeader;
    // linkVtc reads the path from the subject, so the new one is set first and put back, with the
    // old header, on refusal.
    setVtcPath(path);
    if (!linkVtc()) {
        setVtcPath(previousPath);
        m_records.vtcHeader = previousHeader;
        return VtcChoice::Refused;
    }
    // The intervals of the VTC before belong to another run.
    if (m_protocolFromVtc) {
        m_data.protocol = Protocol();
        m_data.protocolFile.clear();
        m_hasProtocol = false;
        m_protocolFromVtc = false;
    }
    return takeLinkedProtocol() ? VtcChoice::AcceptedWithProtocol : VtcChoice::Accepted;
}

// Callers share one mutable object. It starts without a plug-in, so loadData and chooseVtcFile
// fail on it until setPlugin is called.
Subject &defaultsProfile()
{
    static Subject profile;
    return profile;
}
