/*
 * Loads a subject's VMR, VOI, VTC and PRT files with the corvana readers and turns them into
 * region time courses and a protocol. Both public calls go through readAnatomy and then readRun.
 * That order matters, because readRun checks the run's box against the dimensions readAnatomy
 * stored. The anatomy's path and the run stay in the object, so a second call for the same subject
 * reuses them, including the protocol read along with the run.
 */
#include "sources/hostfiles/hostfilessource.h"

#include "core/vtcextraction.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// The host's name fields hold 255 bytes and a terminating zero.
constexpr int NameField = 256;
// Where the linked protocol's name starts in a VTC file.
constexpr qint64 LinkedNameOffset = 46;

// Text as a host record carries it: UTF-8, cut at a character boundary so
// that it fits a field of `field` bytes with its terminating zero.
QByteArray recordText(const QString &text, int field)
{
    // When the text is too long, the byte at the cut is the first one dropped. If it is a UTF-8
    // continuation byte, a character straddles the cut, so the cut moves back to that character's
    // first byte and drops it whole. Example for a field of 256: in 256 bytes ending in a two-byte
    // character at 254 and 255, the cut starts at 255, finds a continuation byte, and moves to
    // 254, leaving 254 bytes.
    QByteArray bytes = text.toUtf8();
    int length = std::min(bytes.size(), field - 1);
    // Only a shortened text is examined: at full length the index would lie one past the last
    // byte.
    if (length < bytes.size()) {
        while (length > 0 && (uchar(bytes.at(length)) & 0xC0) == 0x80)
            --length;
    }
    bytes.truncate(length);
    return bytes;
}

// A protocol as the plug-in builds it from the host's records: names read as
// UTF-8, intervals in file order, a single-volume event flagged when the
// time resolution is volumes.
Protocol protocolOf(const corvana::ProtocolData &data)
{
    Protocol protocol;
    protocol.name = QString::fromUtf8(recordText(data.experiment, NameField));
    protocol.timeResolution = int(data.timeUnit);
    protocol.conditionCount = data.conditions.size();
    for (int i = 0; i < data.conditions.size(); ++i) {
        const corvana::ProtocolCondition &read = data.conditions.at(i);
        Condition condition;
        condition.name = QString::fromUtf8(recordText(read.name, NameField));
        condition.intervalCount = int(read.starts.size());
        condition.index = i;
        // Stops at the shorter of the two lists, so neither index runs past its end.
        for (size_t j = 0; j < read.starts.size() && j < read.ends.size(); ++j) {
            condition.intervals.append(qMakePair(read.starts[j], read.ends[j]));
            // One interval such as 12-12 is enough to flag both its condition and the whole
            // protocol; 12-13 flags neither.
            if (protocol.timeResolution == 1 && read.starts[j] == read.ends[j]) {
                condition.singleVolumeEvents = 1;
                protocol.hasSingleVolumeEvents = true;
            }
        }
        protocol.addCondition(condition);
    }
    return protocol;
}

} // namespace

// What stays in memory of one run. The linked protocol and its path mean something only when
// linksProtocol is true.
struct HostFilesSource::Run
{
    QString path;
    corvana::VtcData data;
    bool linksProtocol = false;
    corvana::ProtocolData linked;
    QString linkedPath; // resolved, absolute
};

HostFilesSource::HostFilesSource() = default;
HostFilesSource::~HostFilesSource() = default;

core::Error HostFilesSource::readAnatomy(const QString &path)
{
    // The empty path is excluded because it is also the state before the first successful read.
    if (!anatomyPath.isEmpty() && anatomyPath == path)
        return core::Error();
    corvana::VmrVolume volume;
    core::Error error;
    if (!corvana::readVmrFile(path, volume, &error))
        return error;
    // Only the box the run must fit is needed; the intensities go.
    dims[0] = volume.dimX;
    dims[1] = volume.dimY;
    dims[2] = volume.dimZ;
    // Set only after a successful read, so the path and the dimensions kept always belong
    // together.
    anatomyPath = path;
    return core::Error();
}

core::Error HostFilesSource::readRun(const QString &path)
{
    if (run && run->path == path)
        return core::Error();
    // Everything is read into a new object that replaces the kept run only at the end. A refusal
    // on the way leaves the former run as it was.
    auto read = std::make_unique<Run>();
    core::Error error;
    if (!corvana::readVtcFile(path, read->data, &error))
        return error;
    const corvana::VtcData &vtc = read->data;
    // An end may equal the dimension: with a VMR 256 wide, an xEnd of 256 fits and 257 is refused.
    // Before readAnatomy has succeeded the dimensions are 0, and any run with a positive end would
    // be refused.
    if (vtc.xEnd > dims[0] || vtc.yEnd > dims[1] || vtc.zEnd > dims[2])
        return core::Error::inFile(path, QStringLiteral("the box x %1-%2, y %3-%4, z %5-%6 does not fit the current "
                                                        "VMR of %7 x %8 x %9")
                                             .arg(vtc.xFirst).arg(vtc.xEnd).arg(vtc.yFirst).arg(vtc.yEnd)
                                             .arg(vtc.zFirst).arg(vtc.zEnd).arg(dims[0]).arg(dims[1]).arg(dims[2]));
    // A run whose linked protocol cannot be read is refused, as the host refuses it.
    if (!vtc.linkedProtocol.isEmpty()) {
        // A relative name counts from the run's folder, not the working directory: task.prt named
        // by /data/s1/run.vtc is /data/s1/task.prt.
        const QString prtPath = QFileInfo(vtc.linkedProtocol).isAbsolute()
                                    ? vtc.linkedProtocol
                                    : QFileInfo(path).absoluteDir().filePath(vtc.linkedProtocol);
        // The error is placed in the run, at the byte where the name starts, and quotes the name
        // as the header gives it.
        if (!corvana::readPrtFile(prtPath, read->linked))
            return core::Error::atByte(path, LinkedNameOffset, QStringLiteral("the linked protocol %1 could not be loaded")
                                                                   .arg(vtc.linkedProtocol));
        read->linksProtocol = true;
        read->linkedPath = QDir::cleanPath(QFileInfo(prtPath).absoluteFilePath());
    }
    read->path = path;
    run = std::move(read);
    return core::Error();
}

core::Result<core::RegionTimeCourses> HostFilesSource::loadRegions(const core::SubjectFiles &files)
{
    // Must come before readRun, which needs the dimensions.
    if (const core::Error refused = readAnatomy(files.anatomy); refused.isSet())
        return refused;
    corvana::VoiSet set;
    core::Error error;
    if (!corvana::readVoiFile(files.regions, set, &error))
        return error;
    // The comparison is exact, so 0.999 is refused, and so is NaN. It precedes the run, so a wrong
    // region file is refused without reading the volumes.
    if (set.voxelSize[0] != 1.0f || set.voxelSize[1] != 1.0f || set.voxelSize[2] != 1.0f)
        return core::Error::inFile(files.regions, QStringLiteral("the voxel size must be 1.0 mm along every axis"));
    if (const core::Error refused = readRun(files.timeCourses); refused.isSet())
        return refused;

    const corvana::VtcData &vtc = run->data;
    vtcextraction::VtcBox box;
    box.volumes = vtc.volumes;
    box.firstX = vtc.xFirst;
    box.firstY = vtc.yFirst;
    box.firstZ = vtc.zFirst;
    box.resolution = vtc.resolution;
    // A negative extent becomes 0, an empty box.
    box.sizeX = std::max(0, vtc.sizeX());
    box.sizeY = std::max(0, vtc.sizeY());
    box.sizeZ = std::max(0, vtc.sizeZ());
    // Tells which of the run's two value arrays the extraction reads.
    const bool integers = vtc.dataType == corvana::VtcDataType::Int16;
    // Relies on the order of the enumerators: Tal and whatever follows it count as Talairach.
    const bool talairach = int(set.space) >= int(corvana::VoiSpace::Tal);

    core::RegionTimeCourses regions;
    // The header gives milliseconds.
    if (vtc.repetitionTime > 0 && std::isfinite(vtc.repetitionTime))
        regions.repetitionTime = double(vtc.repetitionTime) / 1000.0;
    else
        regions.noRepetitionTime = core::Error::inFile(
            files.timeCourses, QStringLiteral("its header gives a repetition time of %1 ms").arg(vtc.repetitionTime));
    // Each pass appends one entry to names, timeCourses and regionVoxels, which keeps the three
    // lists in step with the region index.
    for (int k = 0; k < set.regions.size(); ++k) {
        const corvana::VoiRegion &region = set.regions.at(k);
        const int voxels = int(region.voxels.size());
        const QByteArray name = recordText(region.name, NameField);
        // The suffix depends on the region's own voxel count. A region whose voxels yield no rows
        // is listed in emptyRegions below but keeps its plain name.
        regions.names.append(QString::fromUtf8(name) + (voxels == 0 ? QStringLiteral(" (empty)") : QString()));
        Eigen::MatrixXf courses;
        int leftOut = 0;
        // Without voxels there is no first element to point to; the matrix then stays at zero rows
        // and takes the empty branch below.
        if (voxels > 0) {
            const std::int32_t *coords = region.voxels.front().data();
            courses = integers ? vtcextraction::extractRegion(box, vtc.intValues.data(), coords, voxels, talairach, leftOut)
                               : vtcextraction::extractRegion(box, vtc.values.data(), coords, voxels, talairach, leftOut);
        }
        if (leftOut > 0)
            regions.leftOut.append(core::VoxelsLeftOut{k, QString::fromUtf8(name), voxels, leftOut});
        // Matrix k always belongs to region k.
        if (courses.rows() == 0) {
            // The placeholder is one row of zeros as long as the run, so 300 volumes give a 1 x
            // 300 matrix.
            regions.emptyRegions.append(k);
            regions.timeCourses.append(Eigen::MatrixXf::Zero(1, box.volumes));
            regions.regionVoxels.append(QVector<core::RunVoxel>());
        } else {
            regions.timeCourses.append(std::move(courses));
            regions.regionVoxels.append(
                vtcextraction::distinctVoxels(box, region.voxels.front().data(), voxels, talairach));
        }
    }
    return regions;
}

core::Result<core::LoadedProtocol> HostFilesSource::loadProtocol(const core::SubjectFiles &files)
{
    // A protocol file named for the subject wins over the linked one, and then neither the anatomy
    // nor the run is read.
    if (!files.protocol.isEmpty()) {
        corvana::ProtocolData data;
        core::Error error;
        if (!corvana::readPrtFile(files.protocol, data, &error))
            return error;
        return core::LoadedProtocol{protocolOf(data), files.protocol, {}};
    }
    if (const core::Error refused = readAnatomy(files.anatomy); refused.isSet())
        return refused;
    if (const core::Error refused = readRun(files.timeCourses); refused.isSet())
        return refused;
    // A run without a link is no error: the result is a value whose file is empty.
    if (!run->linksProtocol)
        return core::LoadedProtocol{};
    return core::LoadedProtocol{protocolOf(run->linked), run->linkedPath, {}};
}
