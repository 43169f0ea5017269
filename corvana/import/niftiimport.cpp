/*
 * Turns a NIfTI run with its atlas, labels and optional events into host files, refusing what the
 * formats cannot hold before it reads the run's volumes. Grid, volume count, repetition time,
 * labels, atlas, memory need and events are checked first, and the output folder is made after
 * that. The run is then streamed one volume at a time into the time-fastest VTC array; the same
 * pass builds a mean and a NaN flag per voxel, from which the VMR picture and the VOI lists are
 * derived. Writing comes last, and the first error ends the import.
 */
#include "niftiimport.h"

#include "core/bids/events.h"
#include "core/files/inputfile.h"
#include "core/nifti/labelatlas.h"
#include "core/nifti/niftiimage.h"
#include "core/nifti/repetitiontime.h"
#include "core/files/savefile.h"

#include <corvana/formats.h>
#include <corvana/writers.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace core::nifti;

namespace {

// Edge of the VMR cube in voxels. It doubles as the millimetre limit on a grid, because a run
// voxel of r mm is drawn as r VMR voxels along each axis.
constexpr int HostBox = 256;

// The VMR intensities of the anatomical volume, grey levels 0 to 225 as the
// host's volumes use them.
constexpr double BrightestGrey = 225;

// The two-text arg() fills %1 and %2 in one pass, which leaves %3 for the box size.
core::Error unfitGrid(const QString &bold, const ImageGrid &grid, const QString &why)
{
    return core::Error::inFile(bold, QStringLiteral("its grid, %1, %2; the host's files need whole-millimetre isotropic voxels of 1 to 8 mm on a grid that fits %3 mm. Read the run with weftmap-batch instead: give \"bold\", \"atlas\" and \"labels\" for the subject in the study file (docs/your-own-data.md)")
                                         .arg(grid.describe(), why)
                                         .arg(HostBox));
}

// Takes the rounded size of the first axis as the resolution and holds all three axes to it within
// 0.001 mm. A 3 x 3 x 3.5 mm grid fails on its third axis; 2.5 mm voxels round to 3 and fail on
// the first.
core::Result<int> hostResolution(const QString &bold, const ImageGrid &grid)
{
    const double size = grid.voxelSize[0];
    const int resolution = int(std::lround(size));
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(grid.voxelSize[size_t(a)] - resolution) > 1e-3)
            return unfitGrid(bold, grid, QStringLiteral("has voxels that are not one whole number of millimetres"));
    }
    // A size such as 0.0004 mm rounds to 0 and passes the tolerance above, so the lower bound is
    // needed as well as the upper one.
    if (resolution < 1 || resolution > corvana::MaxVtcResolution)
        return unfitGrid(bold, grid, QStringLiteral("has %1 mm voxels").arg(resolution));
    for (int a = 0; a < 3; ++a) {
        // 64 voxels of 4 mm span 256 mm and just fit; 86 voxels of 3 mm span 258 mm and do not.
        if (grid.size[size_t(a)] * resolution > HostBox)
            return unfitGrid(bold, grid, QStringLiteral("spans %1 mm along axis %2").arg(grid.size[size_t(a)] * resolution).arg(a + 1));
    }
    return resolution;
}

// Takes the error text by reference because the writer fills it in another argument of the same
// call; a copy could be made before the writer has run.
core::Error written(bool ok, const QString &path, const QString &error, QStringList &list)
{
    if (!ok)
        return core::Error::plain(error); // the writers name the file themselves
    list.append(path);
    return {};
}

// Before anything is read: a device, a pipe, a folder or a link out of OUT
// in place of a file is never replaced, even with --force; earlier files
// only with it.
core::Error refuseToReplace(const NiftiImport &files)
{
    // An existing task.prt counts as a conflict only when this import would write one itself.
    QStringList names{QStringLiteral("anat.vmr"), QStringLiteral("func.vtc"), QStringLiteral("regions.voi")};
    if (!files.events.isEmpty())
        names.append(QStringLiteral("task.prt"));
    for (const QString &name : qAsConst(names)) {
        if (core::Error refusal = core::checkReplaceable(QDir(files.outDir).filePath(name), files.outDir); refusal.isSet())
            return refusal;
    }
    // The check above has run by now, so replacing lifts the refusal of ordinary existing files
    // and nothing else.
    if (files.replace)
        return {};
    // Collects every clash before failing, so that one message lists them together.
    QStringList existing;
    for (const QString &name : qAsConst(names)) {
        if (QFileInfo::exists(QDir(files.outDir).filePath(name)))
            existing.append(name);
    }
    if (existing.isEmpty())
        return {};
    return core::Error::inFile(files.outDir, QStringLiteral("holds %1 already; nothing was written. Choose another folder, or give --force to replace them")
                                                 .arg(existing.join(QStringLiteral(", "))));
}

} // namespace

core::Result<NiftiImportResult> importNifti(const NiftiImport &files)
{
    if (core::Error error = refuseToReplace(files); error.isSet())
        return error;
    core::Result<std::unique_ptr<NiftiReader>> opened = NiftiReader::open(files.bold);
    if (!opened)
        return opened.error();
    // A reference into the opened result, which must therefore stay alive until the last volume is
    // read.
    NiftiReader &run = *opened.value();
    const NiftiHeader header = run.header();
    if (core::Error error = checkIsRun(files.bold, header); error.isSet())
        return error;
    const core::Result<int> fit = hostResolution(files.bold, header.grid);
    if (!fit)
        return fit.error();
    const int r = fit.value();
    // This bound also makes the later narrowing of the volume count to int lossless.
    if (header.volumes > corvana::MaxVtcVolumes)
        return core::Error::inFile(files.bold, QStringLiteral("has %1 volumes; the host's VTC holds at most %2").arg(header.volumes).arg(corvana::MaxVtcVolumes));
    const core::Result<RepetitionTime> tr = runRepetitionTime(files.bold, header);
    if (!tr)
        return tr.error();
    const core::Result<QVector<RegionLabel>> labels = readLabels(files.labels);
    if (!labels)
        return labels.error();
    const core::Result<AtlasRegions> atlas = readAtlasRegions(files.atlas, files.labels, labels.value(), header.grid, files.bold);
    if (!atlas)
        return atlas.error();
    // The size test below works in double, so the product cannot overflow an integer. With 64 x 64
    // x 40 voxels a volume takes 655,360 bytes as floats: 3276 volumes pass and 3277 are refused.
    const int volumes = int(header.volumes);
    // The host's readers take a file whole, in one array of bytes.
    if (double(header.grid.voxels()) * volumes * 4 > double(std::numeric_limits<int>::max() - 4096))
        return core::Error::inFile(files.bold, QStringLiteral("is too large for one VTC (%1 values; a VTC holds under 2 GB); read it with weftmap-batch instead")
                                                   .arg(double(header.grid.voxels()) * volumes, 0, 'f', 0));
    // The VTC's values twice (held, then as the bytes written), a volume as
    // stored, per voxel its value, mean and NaN flag, and the VMR.
    const qint64 importBytes = 2 * header.grid.voxels() * volumes * 4 + header.volumeBytes()
                               + header.grid.voxels() * 17 + qint64(HostBox) * HostBox * HostBox;
    // The 17 bytes per voxel in the sum are two doubles and one byte for the flag.
    if (core::Error error = core::inputs::checkMemory(files.bold, importBytes, QStringLiteral("the host's files it becomes"));
        error.isSet())
        return error;
    // Starts as an empty success, so that reading its warnings below is valid when no events file
    // was given.
    core::Result<core::bids::EventProtocol> events = core::bids::EventProtocol();
    if (!files.events.isEmpty()) {
        events = core::bids::readEvents(files.events, tr.value().seconds, volumes);
        if (!events)
            return events.error();
    }

    NiftiImportResult result;
    result.warnings = tr.value().warnings + atlas.value().warnings + events.value().warnings;
    // The first change on disk. An existing folder counts as success.
    if (!QDir().mkpath(files.outDir))
        return core::Error::inFile(files.outDir, QStringLiteral("cannot be made as a folder"));
    const QDir out(files.outDir);

    const qint64 nx = header.grid.size[0], ny = header.grid.size[1], nz = header.grid.size[2];
    const qint64 voxels = header.grid.voxels();
    corvana::VtcData vtc;
    vtc.dataType = corvana::VtcDataType::Float32;
    vtc.volumes = volumes;
    vtc.resolution = r;
    // Centres the run in the cube. 64 voxels of 3 mm span 192, so the box runs from 32 to 224; an
    // odd remainder rounds down, as 63 voxels start at 33. The grid check keeps the first
    // coordinate from going negative.
    vtc.xFirst = int((HostBox - nx * r) / 2);
    vtc.yFirst = int((HostBox - ny * r) / 2);
    vtc.zFirst = int((HostBox - nz * r) / 2);
    vtc.xEnd = vtc.xFirst + int(nx * r);
    vtc.yEnd = vtc.yFirst + int(ny * r);
    vtc.zEnd = vtc.zFirst + int(nz * r);
    // Seconds to milliseconds: 2 s becomes 2000.
    vtc.repetitionTime = float(tr.value().seconds * 1000.0);
    if (!files.events.isEmpty())
        vtc.linkedProtocol = QStringLiteral("task.prt");
    vtc.values.resize(size_t(voxels * volumes));

    // Time runs fastest in a VTC, so the run is turned around volume by volume.
    std::vector<char> raw(size_t(header.volumeBytes()));
    std::vector<double> volume(static_cast<size_t>(voxels));
    std::vector<double> mean(size_t(voxels), 0.0);
    std::vector<bool> nan(size_t(voxels), false);
    for (int t = 0; t < volumes; ++t) {
        if (core::Error error = run.readVolume(raw.data()); error.isSet())
            return error;
        volumeToDoubles(header, raw.data(), volume.data());
        for (qint64 v = 0; v < voxels; ++v) {
            const double value = volume[size_t(v)];
            // All time points of a voxel lie together: with 300 volumes, volume 5 of voxel 2 goes
            // to index 605. A voxel with a NaN ends up with a partial mean, which is why later
            // loops test the flag before using it.
            vtc.values[size_t(t + qint64(volumes) * v)] = float(value);
            if (std::isnan(value))
                nan[size_t(v)] = true;
            else
                mean[size_t(v)] += value / volumes;
        }
    }
    // An error reported after the last volume still stops the import before a file is written.
    if (core::Error error = run.finish(); error.isSet())
        return error;

    // Zero is the background: it remains outside the run's box and at voxels flagged NaN.
    QByteArray intensities(HostBox * HostBox * HostBox, '\0');
    double low = 0, high = 0;
    bool first = true;
    for (qint64 v = 0; v < voxels; ++v) {
        if (nan[size_t(v)])
            continue;
        // The range starts from the first usable mean, not from 0, which would squeeze means of
        // 800 to 1200 into the upper greys.
        low = first ? mean[size_t(v)] : std::min(low, mean[size_t(v)]);
        high = first ? mean[size_t(v)] : std::max(high, mean[size_t(v)]);
        first = false;
    }
    // A flat or wholly NaN image has no range, so the loop is skipped, the division by zero
    // avoided and the picture left black.
    for (qint64 v = 0; v < voxels && high > low; ++v) {
        if (nan[size_t(v)])
            continue;
        // With means from 200 to 1200, a mean of 700 gives 112.5 and is stored as 113. Values
        // above 127 keep their bit pattern in the char.
        const char grey = char(std::lround(BrightestGrey * (mean[size_t(v)] - low) / (high - low)));
        // Undoes the flat index, x fastest: on a 64 x 64 slice, voxel 4161 is i = 1, j = 1, k = 1.
        const qint64 i = v % nx, j = (v / nx) % ny, k = v / (nx * ny);
        // Paints the voxel as a block of r x r x r VMR voxels, 27 of them at 3 mm.
        for (int dz = 0; dz < r; ++dz)
            for (int dy = 0; dy < r; ++dy)
                for (int dx = 0; dx < r; ++dx) {
                    const qint64 x = vtc.xFirst + i * r + dx, y = vtc.yFirst + j * r + dy, z = vtc.zFirst + k * r + dz;
                    intensities[int(x + HostBox * (y + HostBox * z))] = grey;
                }
    }

    corvana::VoiSet voi;
    // Grid axes map straight to VMR x, y and z with no talairach transform, hence native space.
    voi.space = corvana::VoiSpace::Native;
    // Regions are appended in atlas order before any voxel, because the spans refer to them by
    // index. A region whose voxels are all NaN stays in the set, empty.
    for (const RegionLabel &label : atlas.value().regions)
        voi.regions.append(corvana::VoiRegion{label.name, {}, {}});
    qint64 leftOut = 0;
    for (const AtlasRegions::Span &span : atlas.value().spans) {
        auto &list = voi.regions[span.region].voxels;
        // A span is a run of consecutive flat indices, its end exclusive.
        for (qint64 v = span.start; v < span.start + span.length; ++v) {
            if (nan[size_t(v)]) {
                ++leftOut;
                continue;
            }
            const qint64 i = v % nx, j = (v / nx) % ny, k = v / (nx * ny);
            // With a box start of 32 and 3 mm voxels, i = 10 is listed at x = 62, and (62 - 32) /
            // 3 leads back to 10.
            list.push_back({int(vtc.xFirst + i * r), int(vtc.yFirst + j * r), int(vtc.zFirst + k * r)});
        }
    }
    if (leftOut > 0)
        result.warnings.append(core::Error::inFile(files.bold, QStringLiteral("%1 region voxels hold NaN values and are left out of the VOI; weftmap-batch reads them, leaving out only their NaN values").arg(leftOut)));

    QString error;
    const QString vmrPath = out.filePath(QStringLiteral("anat.vmr"));
    if (core::Error e = written(corvana::writeVmr(vmrPath, HostBox, HostBox, HostBox, intensities, &error), vmrPath, error, result.written); e.isSet())
        return e;
    // Not needed again; dropped before the larger VTC is encoded.
    intensities.clear();
    const QString vtcPath = out.filePath(QStringLiteral("func.vtc"));
    if (core::Error e = written(corvana::writeVtc(vtcPath, vtc, &error), vtcPath, error, result.written); e.isSet())
        return e;
    vtc.values = {};
    const QString voiPath = out.filePath(QStringLiteral("regions.voi"));
    if (core::Error e = written(corvana::writeVoi(voiPath, voi, &error), voiPath, error, result.written); e.isSet())
        return e;
    if (!files.events.isEmpty()) {
        corvana::ProtocolData protocol;
        protocol.experiment = QFileInfo(files.events).completeBaseName();
        protocol.timeUnit = corvana::TimeUnit::Volumes;
        for (const core::bids::EventCondition &condition : events.value().conditions) {
            corvana::ProtocolCondition c;
            c.name = condition.name;
            // Starts and ends grow in step, so equal positions in the two lists form one interval.
            for (const core::bids::VolumeInterval &interval : condition.intervals) {
                c.starts.push_back(interval.first);
                c.ends.push_back(interval.last);
            }
            protocol.conditions.append(c);
        }
        const QString prtPath = out.filePath(QStringLiteral("task.prt"));
        if (core::Error e = written(corvana::writePrt(prtPath, protocol, &error), prtPath, error, result.written); e.isSet())
            return e;
    }
    return result;
}
