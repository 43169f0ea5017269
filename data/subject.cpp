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
        hx.hxSetAsCurrentDocument(i);
        const int id = hx.hxGetIDOfCurrentDocument();
        std::array<char, hostapi::VmrMainHeaderSize> header{};
        hx.hxGetMainHeaderOfCurrentVMR(header.data());
        documents.insert(id, fileNameOf(QString::fromUtf8(hostrecords::textAt(header, vmrheader::Path))));
    }
    return documents;
}

Subject::VoiFileCheck Subject::inspectVoiFile(const HostBoundPlugin *plugin, const QString &path)
{
    if (!plugin)
        return VoiFileCheck::Unreadable;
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
    if (m_name.isEmpty() || m_vtcPath.isEmpty() || m_voiPath.isEmpty())
        return false;
    return !useProtocol || m_protocolFromVtc || m_hasProtocol;
}

HostBindingSource Subject::hostSource()
{
    return HostBindingSource(m_plugin->host(), m_records, m_vmrDocument);
}

core::SubjectFiles Subject::files() const
{
    return core::SubjectFiles{QString(), m_vtcPath, m_voiPath, QString(), QString(), QString(), QString()};
}

int Subject::numberOfVois(bool all)
{
    if (!all && !m_voiSelection.seeds.isEmpty())
        return m_voiSelection.seeds.size();
    if (m_voiPath.isEmpty() || !m_plugin)
        return 0;
    HostBindingSource source = hostSource();
    if (source.loadRegionSet(m_voiPath).isSet())
        return 0;
    m_voiNames = source.regionNames();
    return m_voiNames.size();
}

QStringList Subject::voiLabels(bool all) const
{
    return core::seedLabels(m_voiNames, all ? QVector<int>() : m_voiSelection.seeds);
}

QString Subject::infoText() const
{
    return QStringLiteral("  Name: %1\n").arg(m_name)
         + QStringLiteral("   VTC: %1\n").arg(m_vtcPath)
         + QStringLiteral("   VOI: %1\n").arg(m_voiPath)
         + QStringLiteral("Loaded: %1\n").arg(m_loaded ? QStringLiteral("Yes") : QStringLiteral("No"))
         + QStringLiteral("Num TS: %1\n").arg(m_timeSeries.size());
}

bool Subject::linkVtc()
{
    return !hostSource().linkTimeCourses(m_vtcPath).isSet();
}

bool Subject::loadData()
{
    // Starts afresh, so that a second load cannot duplicate the regions.
    m_timeSeries.clear();
    m_emptyVois.clear();
    m_regionVoxels.clear();
    m_loaded = false;
    if (!m_plugin)
        return false;
    const QByteArray name = m_name.toUtf8();
    hostlog::logFormatted(m_plugin->host(), "\n** Loading subject data: %s...", {name.constData()});

    const core::Result<core::RegionTimeCourses> regions = hostSource().loadRegions(files());
    if (!regions)
        return false;
    m_timeSeries = regions.value().timeCourses;
    m_emptyVois = regions.value().emptyRegions;
    m_regionVoxels = regions.value().regionVoxels;
    m_loaded = true;
    return true;
}

Eigen::MatrixXf Subject::seedTimeSeries(const QVector<int> &seeds) const
{
    return core::seedTimeSeries(m_timeSeries, seeds).cast<float>();
}

core::SubjectData Subject::analysisData() const
{
    core::SubjectData data;
    data.name = m_name;
    data.regionNames = m_voiNames;
    data.timeCourses = m_timeSeries;
    data.emptyRegions = m_emptyVois;
    data.regionVoxels = m_regionVoxels;
    data.protocol = m_protocol;
    data.timeCoursesFile = m_vtcPath;
    data.regionsFile = m_voiPath;
    data.protocolFile = m_prtPath;
    return data;
}

bool Subject::setProtocolFile(const QString &path)
{
    if (!m_plugin)
        return false;
    const core::Result<core::LoadedProtocol> loaded = hostSource().protocolFile(path);
    if (!loaded)
        return false;
    m_protocol = loaded.value().protocol;
    return true;
}

bool Subject::linkProtocol()
{
    if (!m_plugin)
        return false;
    return linkVtc() && takeLinkedProtocol();
}

bool Subject::takeLinkedProtocol()
{
    const core::Result<core::LoadedProtocol> linked = hostSource().linkedProtocol();
    if (!linked || linked.value().file.isEmpty())
        return false;
    m_protocol = linked.value().protocol;
    m_hasProtocol = true;
    m_protocolFromVtc = true;
    m_prtPath = linked.value().file;
    return true;
}

Subject::VtcChoice Subject::chooseVtcFile(const QString &path)
{
    if (!m_plugin)
        return VtcChoice::Refused;
    const QString previousPath = m_vtcPath;
    const VtcHeader previousHeader = m_records.vtcHeader;
    m_vtcPath = path;
    if (!linkVtc()) {
        m_vtcPath = previousPath;
        m_records.vtcHeader = previousHeader;
        return VtcChoice::Refused;
    }
    // The intervals of the VTC before belong to another run.
    if (m_protocolFromVtc) {
        m_protocol = Protocol();
        m_prtPath.clear();
        m_hasProtocol = false;
        m_protocolFromVtc = false;
    }
    return takeLinkedProtocol() ? VtcChoice::AcceptedWithProtocol : VtcChoice::Accepted;
}

Subject &defaultsProfile()
{
    static Subject profile;
    return profile;
}
