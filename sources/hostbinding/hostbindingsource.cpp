/*
 * Loads a subject's region time courses and protocol through the host's function table. The host
 * fills byte records, and the fields are read from them at the offsets below. loadRegions() makes
 * the VMR document current, links the VTC, loads the VOIs and extracts one matrix per region;
 * loadProtocol() reads a named protocol file or else the protocol linked to the VTC. The methods
 * share the records given to the constructor, so a host call replaces what an earlier one left
 * there, and a header must be fetched before the code that reads it runs.
 */
#include "sources/hostbinding/hostbindingsource.h"

#include "core/vtcextraction.h"
#include "plugin/hostlog.h"
#include "plugin/settings.h"
#include "sources/hostbinding/hostrecords.h"

#include <QDebug>

#include <algorithm>
#include <cstdint>

namespace {

// Byte offsets of the host records.
namespace vtcheader {
constexpr std::size_t Volumes = 4;
// The box bounds are six ints in a row, first and end for each axis. The end is exclusive, as
// loadRegions() takes end minus first as the length.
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
// Starts and Ends hold pointers to int arrays, not the numbers themselves. They lie 8 bytes apart,
// which is the size of a pointer in a 64-bit process.
constexpr std::size_t Starts = 264;
constexpr std::size_t Ends = 272;
} // namespace conditionrecord

const char *const NoVmrMessage = "This plugin requires a VMR to operate. Make sure that a VMR is open "
                                 "and that its window is selected.";
// This line and the four after it must begin with "Plugin>", because refuse() cuts off that many
// characters for the error text.
const char *const VtcLoadFailed = "Plugin> Failed to load VTC file. Please retry.";
const char *const VtcTrouble = "Plugin> Trouble with VTC file. Please retry.";
const char *const VoiLoadFailed = "Plugin> Could not load VOI file. Please retry.";
const char *const VoiTrouble = "Plugin>  Trouble with VOI. Please retry.";
const char *const PrtTrouble = "Plugin> Trouble with PRT file. Please retry.";

} // namespace

HostBindingSource::HostBindingSource(const hostapi::HostFunctions &host, Records &records, int vmrDocument)
    : hx(host)
    , records(records)
    , vmrDocument(vmrDocument)
{
}

core::Error HostBindingSource::refuse(const char *line, const QString &file) const
{
    hx.hxLogText(line);
    // The log gets the full line, the error only the message. sizeof counts the closing zero, so 8
    // - 1 = 7 characters go, and trimming removes the spaces: "Plugin>  Trouble with VOI. Please
    // retry." becomes "Trouble with VOI. Please retry."
    return core::Error::inFile(file, QString::fromLatin1(line).mid(int(sizeof("Plugin>") - 1)).trimmed());
}

core::Error HostBindingSource::linkTimeCourses(const QString &vtcPath)
{
    if (!hx.hxLinkVTCToCurrentVMR(vtcPath.toUtf8().constData(), 1))
        return refuse(VtcLoadFailed, vtcPath);
    // The header describes the VTC that is linked at the moment, so it is read right after
    // linking. Both loadRegions() and linkedProtocol() rely on it.
    if (!hx.hxGetHeaderOfVTCOfCurrentVMR(records.vtcHeader.data()))
        return refuse(VtcTrouble, vtcPath);
    return core::Error();
}

core::Error HostBindingSource::loadRegionSet(const QString &voiPath)
{
    if (!hx.hxLoadVOIs(voiPath.toUtf8().constData()))
        return refuse(VoiLoadFailed, voiPath);
    if (!hx.hxGetVOIs(records.voiSetHeader.data()))
        return refuse(VoiTrouble, voiPath);
    return core::Error();
}

bool HostBindingSource::oneMillimetreVoxels() const
{
    const auto &header = records.voiSetHeader;
    // The exact comparison works because 1.0 has an exact float form. The header must have been
    // filled by loadRegionSet() first.
    return hostrecords::floatAt(header, voiset::VoxelSizeX) == 1.0f
           && hostrecords::floatAt(header, voiset::VoxelSizeY) == 1.0f
           && hostrecords::floatAt(header, voiset::VoxelSizeZ) == 1.0f;
}

QStringList HostBindingSource::regionNames()
{
    // Reads the region set that is already loaded and loads nothing itself; a negative count gives
    // an empty list.
    const int count = std::max(0, hostrecords::intAt(records.voiSetHeader, voiset::Count));
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Cleared for each region, so that a record the host does not fill reads as a nameless
        // region with 0 voxels instead of repeating the one before.
        records.voiRecord.fill(0);
        hx.hxGetVOI(i, records.voiRecord.data());
        QString name = QString::fromUtf8(hostrecords::textAt(records.voiRecord, voirecord::Name));
        if (hostrecords::intAt(records.voiRecord, voirecord::VoxelCount) == 0)
            name += QLatin1String(" (empty)");
        names.append(name);
    }
    return names;
}

core::Result<core::RegionTimeCourses> HostBindingSource::loadRegions(const core::SubjectFiles &files)
{
    // The VTC is linked to whichever VMR is current, so the chosen document has to be made current
    // first.
    hx.hxSetAsCurrentDocument(vmrDocument);
    int dimX = 0, dimY = 0, dimZ = 0;
    // The call only tests whether a VMR is there; the dimensions are not used afterwards.
    if (!hx.hxGetCurrentVMR(&dimX, &dimY, &dimZ)) {
        hx.hxMessageBox(NoVmrMessage);
        return core::Error::plain(QString::fromLatin1(NoVmrMessage));
    }
    if (const core::Error refused = linkTimeCourses(files.timeCourses); refused.isSet())
        return refused;
    if (const core::Error refused = loadRegionSet(files.regions); refused.isSet())
        return refused;

    const auto &vtcHeader = records.vtcHeader;
    vtcextraction::VtcBox box;
    box.volumes = hostrecords::intAt(vtcHeader, vtcheader::Volumes);
    box.firstX = hostrecords::intAt(vtcHeader, vtcheader::FirstX);
    box.firstY = hostrecords::intAt(vtcHeader, vtcheader::FirstY);
    box.firstZ = hostrecords::intAt(vtcHeader, vtcheader::FirstZ);
    box.resolution = hostrecords::intAt(vtcHeader, vtcheader::Resolution);
    // Has to come before the extents are computed, which divide by the resolution.
    if (box.resolution <= 0 || box.volumes < 0)
        return refuse(VtcTrouble, files.timeCourses);
    const auto extent = [&vtcHeader, &box](std::size_t first, std::size_t end) {
        // The subtraction is done in 64 bits, since the difference of two extreme ints would
        // overflow 32. With first 57, end 231 and resolution 3 the size is 174 / 3 = 58; reversed
        // bounds give 0.
        const std::int64_t size = (static_cast<std::int64_t>(hostrecords::intAt(vtcHeader, end))
                                   - hostrecords::intAt(vtcHeader, first))
                                / box.resolution;
        return std::max<std::int64_t>(0, size);
    };
    box.sizeX = extent(vtcheader::FirstX, vtcheader::EndX);
    box.sizeY = extent(vtcheader::FirstY, vtcheader::EndY);
    box.sizeZ = extent(vtcheader::FirstZ, vtcheader::EndZ);
    // No host hands out more values than this; a larger box is a corrupt header.
    if (double(box.sizeX) * double(box.sizeY) * double(box.sizeZ) * double(box.volumes) > 0x1p62)
        return refuse(VtcTrouble, files.timeCourses);

    // Type 1 is read as short integers and every other value as floats. Only the matching pointer
    // is requested, and the load is refused if that one is null.
    const bool integers = hostrecords::intAt(vtcHeader, vtcheader::DataType) == 1;
    const short *intData = integers ? hx.hxGetVTCIntDataOfCurrentVMR() : nullptr;
    const float *floatData = integers ? nullptr : hx.hxGetVTCFloatDataOfCurrentVMR();
    if (!intData && !floatData)
        return refuse(VtcTrouble, files.timeCourses);

    core::RegionTimeCourses regions;
    // An empty region still gets a matrix, one row of zeros with a column per volume, and an empty
    // voxel list, so that both lists stay indexed by region number.
    const auto appendEmpty = [&regions, &box](int region) {
        regions.emptyRegions.append(region);
        regions.timeCourses.append(Eigen::MatrixXf::Zero(1, box.volumes));
        regions.regionVoxels.append(QVector<core::RunVoxel>());
    };
    // The same flag goes to extractRegion() and distinctVoxels(), so that the courses and the
    // voxel list are made under the same coordinate convention.
    const bool talairach = hostrecords::intAt(records.voiSetHeader, voiset::ReferenceSpace) >= 3;
    const int count = std::max(0, hostrecords::intAt(records.voiSetHeader, voiset::Count));
    for (int k = 0; k < count; ++k) {
        records.voiRecord.fill(0);
        const std::int32_t *coords = hx.hxGetVOI(k, records.voiRecord.data());
        const int voxels = hostrecords::intAt(records.voiRecord, voirecord::VoxelCount);
        const QByteArray regionName = hostrecords::textAt(records.voiRecord, voirecord::Name);
        // Only a voxel count of 0 adds the suffix. A region that ends up empty for another reason
        // keeps its plain name and is found through emptyRegions.
        regions.names.append(QString::fromUtf8(regionName) + (voxels == 0 ? QStringLiteral(" (empty)") : QString()));
        if (voxels <= 0 || !coords) {
            // Matrix k always belongs to region k, even when the host has no coordinates.
            if (voxels > 0)
                hostlog::logFormatted(hx, "Plugin> No voxel coordinates for VOI %s; it is taken as empty.",
                                      {regionName.constData()});
            appendEmpty(k);
            continue;
        }
        int leftOut = 0;
        Eigen::MatrixXf courses =
            integers ? vtcextraction::extractRegion(box, intData, coords, voxels, talairach, leftOut)
                     : vtcextraction::extractRegion(box, floatData, coords, voxels, talairach, leftOut);
        // Voxels outside the data do not fail the load; they are logged and counted, and the rest
        // of the region is still used.
        if (leftOut > 0) {
            const QByteArray left = QByteArray::number(leftOut);
            hostlog::logFormatted(hx, "Plugin> VOI %s: %s voxels outside the VTC data were left out.",
                                  {regionName.constData(), left.constData()});
            regions.leftOut.append(core::VoxelsLeftOut{k, QString::fromUtf8(regionName), voxels, leftOut});
        }
        // No usable voxel was found although the region has coordinates, so it is entered as empty
        // to keep the numbering.
        if (courses.rows() == 0) {
            appendEmpty(k);
        } else {
            regions.timeCourses.append(std::move(courses));
            regions.regionVoxels.append(vtcextraction::distinctVoxels(box, coords, voxels, talairach));
        }
    }
    return regions;
}

Protocol HostBindingSource::buildProtocol()
{
    // The caller must have filled this header with hxGetProtocol(); it is not fetched here.
    const auto &header = records.protocolHeader;
    Protocol protocol;
    protocol.name = QString::fromUtf8(hostrecords::textAt(header, protocolheader::Experiment));
    protocol.timeResolution = hostrecords::intAt(header, protocolheader::TimeResolution);
    protocol.conditionCount = hostrecords::intAt(header, protocolheader::ConditionCount);

    for (int i = 0; i < protocol.conditionCount; ++i) {
        std::array<char, hostapi::ConditionRecordSize> record{};
        // A host that cannot fill the record has no more conditions to give;
        // going on would only repeat empty records up to a corrupt count.
        if (!hx.hxGetProtocolCondition(i, record.data()))
            break;
        Condition condition;
        condition.name = QString::fromUtf8(hostrecords::textAt(record, conditionrecord::Name));
        condition.intervalCount = hostrecords::intAt(record, conditionrecord::IntervalCount);
        condition.index = i;
        // The record only points to the host's arrays, so the values are copied into the condition
        // below. If either pointer is null, the condition is added without intervals.
        const auto *starts = hostrecords::readAt<const std::int32_t *>(record.data(), record.size(),
                                                                       conditionrecord::Starts);
        const auto *ends = hostrecords::readAt<const std::int32_t *>(record.data(), record.size(),
                                                                     conditionrecord::Ends);
        if (starts && ends) {
            for (int j = 0; j < condition.intervalCount; ++j) {
                condition.intervals.append(qMakePair(int(starts[j]), int(ends[j])));
                // With a time resolution of 1, an interval such as 12 to 12 covers a single
                // volume. One of them is enough to mark both the condition and the whole protocol.
                if (protocol.timeResolution == 1 && starts[j] == ends[j]) {
                    condition.singleVolumeEvents = 1;
                    protocol.hasSingleVolumeEvents = true;
                }
            }
        }
        protocol.addCondition(condition);
    }

    if (verbose()) {
        for (auto it = protocol.startToCondition.cbegin(); it != protocol.startToCondition.cend(); ++it)
            qDebug() << it.key() << "\t" << it.value();
    }
    return protocol;
}

core::Result<core::LoadedProtocol> HostBindingSource::protocolFile(const QString &path)
{
    // The host logs why it refuses the file.
    if (!hx.hxLoadProtocol(path.toUtf8().constData()))
        return core::Error::inFile(path, QStringLiteral("could not be loaded"));
    // Loading alone leaves the record untouched; this call fills the header that buildProtocol()
    // reads.
    if (!hx.hxGetProtocol(records.protocolHeader.data()))
        return refuse(PrtTrouble, path);
    return core::LoadedProtocol{buildProtocol(), path, {}};
}

core::Result<core::LoadedProtocol> HostBindingSource::linkedProtocol()
{
    // Having no linked protocol is not an error: the caller gets an empty LoadedProtocol. The VTC
    // header must already be filled by linkTimeCourses().
    if (hostrecords::intAt(records.vtcHeader, vtcheader::HasLinkedProtocol) == 0)
        return core::LoadedProtocol{};
    const QString linked = QString::fromUtf8(hostrecords::textAt(records.vtcHeader, vtcheader::LinkedProtocol));
    // No file is loaded here; the host is asked for the protocol it holds after the VTC was
    // linked, and the linked path serves for the error and the result.
    if (!hx.hxGetProtocol(records.protocolHeader.data()))
        return refuse(PrtTrouble, linked);
    Protocol protocol = buildProtocol();
    if (verbose())
        qDebug() << "Linked proto file: " << linked;
    return core::LoadedProtocol{std::move(protocol), linked, {}};
}

core::Result<core::LoadedProtocol> HostBindingSource::loadProtocol(const core::SubjectFiles &files)
{
    // A protocol file named for the subject takes precedence, and the VTC is then not linked at
    // all.
    if (!files.protocol.isEmpty())
        return protocolFile(files.protocol);
    // Linked afresh, so that the header linkedProtocol() reads belongs to this subject and not to
    // one loaded earlier.
    if (const core::Error refused = linkTimeCourses(files.timeCourses); refused.isSet())
        return refused;
    return linkedProtocol();
}
