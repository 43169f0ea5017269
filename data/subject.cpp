#include "data/subject.h"

#include "data/hostrecords.h"
#include "data/vtcextraction.h"
#include "plugin/hostlog.h"
#include "plugin/settings.h"
#include "plugin/weftmap_plugin.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>

namespace {

// Byte offsets of the host records.
namespace vmrheader {
constexpr std::size_t Path = 0;
}
namespace vtcheader {
constexpr std::size_t Volumes = 4;
constexpr std::size_t FirstX = 20;
constexpr std::size_t EndX = 24;
constexpr std::size_t FirstY = 28;
constexpr std::size_t EndY = 32;
constexpr std::size_t FirstZ = 36;
constexpr std::size_t EndZ = 40;
constexpr std::size_t Resolution = 44;
constexpr std::size_t DataType = 48;
constexpr std::size_t HasLinkedProtocol = 320;
constexpr std::size_t LinkedProtocol = 324;
} // namespace vtcheader
namespace voiset {
constexpr std::size_t Count = 0;
constexpr std::size_t ReferenceSpace = 272;
constexpr std::size_t VoxelSizeX = 280;
constexpr std::size_t VoxelSizeY = 284;
constexpr std::size_t VoxelSizeZ = 288;
} // namespace voiset
namespace voirecord {
constexpr std::size_t VoxelCount = 0;
constexpr std::size_t Name = 4;
} // namespace voirecord
namespace protocolheader {
constexpr std::size_t ConditionCount = 0;
constexpr std::size_t Experiment = 265;
constexpr std::size_t TimeResolution = 568;
} // namespace protocolheader
namespace conditionrecord {
constexpr std::size_t Name = 0;
constexpr std::size_t IntervalCount = 256;
constexpr std::size_t Starts = 264;
constexpr std::size_t Ends = 272;
} // namespace conditionrecord

const char *const NoVmrMessage = "This plugin requires a VMR to operate. Make sure that a VMR is open "
                                 "and that its window is selected.";
const char *const VtcLoadFailed = "Plugin> Failed to load VTC file. Please retry.";
const char *const VtcTrouble = "Plugin> Trouble with VTC file. Please retry.";
const char *const VoiLoadFailed = "Plugin> Could not load VOI file. Please retry.";
const char *const VoiTrouble = "Plugin>  Trouble with VOI. Please retry.";
const char *const PrtTrouble = "Plugin> Trouble with PRT file. Please retry.";

QString fileNameOf(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

Subject::Subject() = default;

Subject::Subject(Weftmap_Plugin *plugin)
    : m_plugin(plugin)
{
}

QMap<int, QString> Subject::openVmrDocuments(const Weftmap_Plugin *plugin)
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

Subject::VoiFileCheck Subject::inspectVoiFile(const Weftmap_Plugin *plugin, const QString &path)
{
    if (!plugin)
        return VoiFileCheck::Unreadable;
    const hostapi::HostFunctions &hx = plugin->host();
    if (!hx.hxLoadVOIs(path.toUtf8().constData())) {
        hx.hxLogText(VoiLoadFailed);
        return VoiFileCheck::Unreadable;
    }
    VoiSetHeader header{};
    if (!hx.hxGetVOIs(header.data())) {
        hx.hxLogText(VoiTrouble);
        return VoiFileCheck::Unreadable;
    }
    const bool oneMillimetre = hostrecords::floatAt(header, voiset::VoxelSizeX) == 1.0f
                               && hostrecords::floatAt(header, voiset::VoxelSizeY) == 1.0f
                               && hostrecords::floatAt(header, voiset::VoxelSizeZ) == 1.0f;
    return oneMillimetre ? VoiFileCheck::Accepted : VoiFileCheck::WrongResolution;
}

bool Subject::checkVoiFile(const Weftmap_Plugin *plugin, const QString &path)
{
    return inspectVoiFile(plugin, path) == VoiFileCheck::Accepted;
}

bool Subject::isComplete(bool useProtocol) const
{
    if (m_name.isEmpty() || m_vtcPath.isEmpty() || m_voiPath.isEmpty())
        return false;
    return !useProtocol || m_protocolFromVtc || m_hasProtocol;
}

bool Subject::loadVoiSet(VoiSetHeader &header) const
{
    const hostapi::HostFunctions &hx = m_plugin->host();
    if (!hx.hxLoadVOIs(m_voiPath.toUtf8().constData())) {
        hx.hxLogText(VoiLoadFailed);
        return false;
    }
    if (!hx.hxGetVOIs(header.data())) {
        hx.hxLogText(VoiTrouble);
        return false;
    }
    return true;
}

int Subject::numberOfVois(bool all)
{
    if (!all && !m_voiSelection.seeds.isEmpty())
        return m_voiSelection.seeds.size();
    if (m_voiPath.isEmpty() || !m_plugin)
        return 0;
    if (!loadVoiSet(m_voiSetHeader))
        return 0;
    const hostapi::HostFunctions &hx = m_plugin->host();
    const int count = std::max(0, hostrecords::intAt(m_voiSetHeader, voiset::Count));
    QStringList names;
    for (int i = 0; i < count; ++i) {
        m_voiRecord.fill(0);
        hx.hxGetVOI(i, m_voiRecord.data());
        QString name = QString::fromUtf8(hostrecords::textAt(m_voiRecord, voirecord::Name));
        if (hostrecords::intAt(m_voiRecord, voirecord::VoxelCount) == 0)
            name += QLatin1String(" (empty)");
        names.append(name);
    }
    m_voiNames = names;
    return count;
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
    const hostapi::HostFunctions &hx = m_plugin->host();
    if (!hx.hxLinkVTCToCurrentVMR(m_vtcPath.toUtf8().constData(), 1)) {
        hx.hxLogText(VtcLoadFailed);
        return false;
    }
    if (!hx.hxGetHeaderOfVTCOfCurrentVMR(m_vtcHeader.data())) {
        hx.hxLogText(VtcTrouble);
        return false;
    }
    return true;
}

void Subject::appendEmptyRegion(int region, int volumes)
{
    m_emptyVois.append(region);
    m_timeSeries.append(Eigen::MatrixXf::Zero(1, volumes));
}

bool Subject::loadData()
{
    // Starts afresh, so that a second load cannot duplicate the regions.
    m_timeSeries.clear();
    m_emptyVois.clear();
    m_loaded = false;
    if (!m_plugin)
        return false;
    const hostapi::HostFunctions &hx = m_plugin->host();

    const QByteArray name = m_name.toUtf8();
    hostlog::logFormatted(hx, "\n** Loading subject data: %s...", {name.constData()});

    hx.hxSetAsCurrentDocument(m_vmrDocument);
    int dimX = 0, dimY = 0, dimZ = 0;
    if (!hx.hxGetCurrentVMR(&dimX, &dimY, &dimZ)) {
        hx.hxMessageBox(NoVmrMessage);
        return false;
    }
    if (!linkVtc())
        return false;
    if (!loadVoiSet(m_voiSetHeader))
        return false;

    vtcextraction::VtcBox box;
    box.volumes = hostrecords::intAt(m_vtcHeader, vtcheader::Volumes);
    box.firstX = hostrecords::intAt(m_vtcHeader, vtcheader::FirstX);
    box.firstY = hostrecords::intAt(m_vtcHeader, vtcheader::FirstY);
    box.firstZ = hostrecords::intAt(m_vtcHeader, vtcheader::FirstZ);
    box.resolution = hostrecords::intAt(m_vtcHeader, vtcheader::Resolution);
    if (box.resolution <= 0 || box.volumes < 0) {
        hx.hxLogText(VtcTrouble);
        return false;
    }
    const auto extent = [this, &box](std::size_t first, std::size_t end) {
        const std::int64_t size = (static_cast<std::int64_t>(hostrecords::intAt(m_vtcHeader, end))
                                   - hostrecords::intAt(m_vtcHeader, first))
                                / box.resolution;
        return std::max<std::int64_t>(0, size);
    };
    box.sizeX = extent(vtcheader::FirstX, vtcheader::EndX);
    box.sizeY = extent(vtcheader::FirstY, vtcheader::EndY);
    box.sizeZ = extent(vtcheader::FirstZ, vtcheader::EndZ);
    // No host hands out more values than this; a larger box is a corrupt header.
    if (double(box.sizeX) * double(box.sizeY) * double(box.sizeZ) * double(box.volumes) > 0x1p62) {
        hx.hxLogText(VtcTrouble);
        return false;
    }

    const bool integers = hostrecords::intAt(m_vtcHeader, vtcheader::DataType) == 1;
    const short *intData = integers ? hx.hxGetVTCIntDataOfCurrentVMR() : nullptr;
    const float *floatData = integers ? nullptr : hx.hxGetVTCFloatDataOfCurrentVMR();
    if (!intData && !floatData) {
        hx.hxLogText(VtcTrouble);
        return false;
    }

    const bool talairach = hostrecords::intAt(m_voiSetHeader, voiset::ReferenceSpace) >= 3;
    const int regions = std::max(0, hostrecords::intAt(m_voiSetHeader, voiset::Count));
    for (int k = 0; k < regions; ++k) {
        m_voiRecord.fill(0);
        const std::int32_t *coords = hx.hxGetVOI(k, m_voiRecord.data());
        const int voxels = hostrecords::intAt(m_voiRecord, voirecord::VoxelCount);
        const QByteArray regionName = hostrecords::textAt(m_voiRecord, voirecord::Name);
        if (voxels <= 0 || !coords) {
            // Matrix k always belongs to region k, even when the host has no coordinates.
            if (voxels > 0)
                hostlog::logFormatted(hx, "Plugin> No voxel coordinates for VOI %s; it is taken as empty.",
                                      {regionName.constData()});
            appendEmptyRegion(k, box.volumes);
            continue;
        }
        int leftOut = 0;
        Eigen::MatrixXf courses =
            integers ? vtcextraction::extractRegion(box, intData, coords, voxels, talairach, leftOut)
                     : vtcextraction::extractRegion(box, floatData, coords, voxels, talairach, leftOut);
        if (leftOut > 0) {
            const QByteArray count = QByteArray::number(leftOut);
            hostlog::logFormatted(hx, "Plugin> VOI %s: %s voxels outside the VTC data were left out.",
                                  {regionName.constData(), count.constData()});
        }
        if (courses.rows() == 0)
            appendEmptyRegion(k, box.volumes);
        else
            m_timeSeries.append(std::move(courses));
    }
    m_loaded = true;
    return true;
}

Eigen::MatrixXf Subject::seedTimeSeries(const QVector<int> &seeds) const
{
    return core::seedTimeSeries(m_timeSeries, seeds);
}

core::SubjectData Subject::analysisData() const
{
    core::SubjectData data;
    data.name = m_name;
    data.regionNames = m_voiNames;
    data.timeCourses = m_timeSeries;
    data.emptyRegions = m_emptyVois;
    data.protocol = m_protocol;
    data.timeCoursesFile = m_vtcPath;
    data.regionsFile = m_voiPath;
    data.protocolFile = m_prtPath;
    return data;
}

void Subject::buildProtocol()
{
    const hostapi::HostFunctions &hx = m_plugin->host();
    Protocol protocol;
    protocol.name = QString::fromLatin1(hostrecords::textAt(m_protocolHeader, protocolheader::Experiment));
    protocol.timeResolution = hostrecords::intAt(m_protocolHeader, protocolheader::TimeResolution);
    protocol.conditionCount = hostrecords::intAt(m_protocolHeader, protocolheader::ConditionCount);

    for (int i = 0; i < protocol.conditionCount; ++i) {
        std::array<char, hostapi::ConditionRecordSize> record{};
        // A host that cannot fill the record has no more conditions to give;
        // going on would only repeat empty records up to a corrupt count.
        if (!hx.hxGetProtocolCondition(i, record.data()))
            break;
        Condition condition;
        condition.name = QString::fromLatin1(hostrecords::textAt(record, conditionrecord::Name));
        condition.intervalCount = hostrecords::intAt(record, conditionrecord::IntervalCount);
        condition.index = i;
        const auto *starts = hostrecords::readAt<const std::int32_t *>(record.data(), record.size(),
                                                                       conditionrecord::Starts);
        const auto *ends = hostrecords::readAt<const std::int32_t *>(record.data(), record.size(),
                                                                     conditionrecord::Ends);
        if (starts && ends) {
            for (int j = 0; j < condition.intervalCount; ++j) {
                condition.intervals.append(qMakePair(int(starts[j]), int(ends[j])));
                if (protocol.timeResolution == 1 && starts[j] == ends[j]) {
                    condition.singleVolumeEvents = 1;
                    protocol.hasSingleVolumeEvents = true;
                }
            }
        }
        protocol.addCondition(condition);
    }
    m_protocol = protocol;

    if (verbose()) {
        for (auto it = m_protocol.startToCondition.cbegin(); it != m_protocol.startToCondition.cend(); ++it)
            qDebug() << it.key() << "\t" << it.value();
    }
}

bool Subject::setProtocolFile(const QString &path)
{
    if (!m_plugin)
        return false;
    const hostapi::HostFunctions &hx = m_plugin->host();
    if (!hx.hxLoadProtocol(path.toUtf8().constData()))
        return false;
    if (!hx.hxGetProtocol(m_protocolHeader.data())) {
        hx.hxLogText(PrtTrouble);
        return false;
    }
    buildProtocol();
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
    if (hostrecords::intAt(m_vtcHeader, vtcheader::HasLinkedProtocol) == 0)
        return false;
    const hostapi::HostFunctions &hx = m_plugin->host();
    if (!hx.hxGetProtocol(m_protocolHeader.data())) {
        hx.hxLogText(PrtTrouble);
        return false;
    }
    buildProtocol();
    m_hasProtocol = true;
    m_protocolFromVtc = true;
    const QString linked = QString::fromLatin1(hostrecords::textAt(m_vtcHeader, vtcheader::LinkedProtocol));
    qDebug() << "Linked proto file: " << linked;
    m_prtPath = linked;
    return true;
}

Subject::VtcChoice Subject::chooseVtcFile(const QString &path)
{
    if (!m_plugin)
        return VtcChoice::Refused;
    const QString previousPath = m_vtcPath;
    const VtcHeader previousHeader = m_vtcHeader;
    m_vtcPath = path;
    if (!linkVtc()) {
        m_vtcPath = previousPath;
        m_vtcHeader = previousHeader;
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
