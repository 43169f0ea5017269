// Seed-to-voxel maps of a NIfTI run and the parcel means of a CIFTI dense
// time series, as the batch tool computes them; prints one JSON line with the
// time and the peak resident memory, and writes the results if asked.
//
//   bench_maps seedmaps BOLD ATLAS LABELS SEEDS [--out FILE] [--inflate-only]
//   bench_maps parcels DTSERIES DLABEL [--out FILE]
//
// seedmaps: the first SEEDS regions of the labels file as seeds, the atlas's
// voxels as the mask, the whole run, correlations (no Fisher z); --out
// writes seeds x masked voxels as little-endian float32. --inflate-only
// streams the run's volumes and does nothing else: the time to inflate.
// parcels: the region means of every label of the dlabel, volumes x
// regions, as little-endian doubles with --out.

#include "core/maps/volumemaps.h"
#include "core/surface/surfaceregions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int fail(const core::Error &error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return 1;
}

bool save(const QString &path, const char *data, qint64 bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(data, bytes) == bytes;
}

int seedMaps(const QStringList &args)
{
    const QString bold = args.at(2), atlasPath = args.at(3), labelsPath = args.at(4);
    const int seedCount = args.at(5).toInt();
    const QString out = args.contains(QStringLiteral("--out")) ? args.value(args.indexOf(QStringLiteral("--out")) + 1) : QString();
    QElapsedTimer timer;
    timer.start();
    core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(bold);
    if (!run)
        return fail(run.error());
    if (args.contains(QStringLiteral("--inflate-only"))) {
        std::vector<char> volume(size_t(run.value()->header().volumeBytes()));
        for (qint64 v = 0; v < run.value()->header().volumes; ++v)
            if (core::Error e = run.value()->readVolume(volume.data()); e.isSet())
                return fail(e);
        std::printf("{\"seconds\": %.4f, \"peak_kib\": %ld}\n", timer.nsecsElapsed() / 1e9, peakResidentKiB());
        return 0;
    }
    const core::nifti::ImageGrid grid = run.value()->header().grid;
    const qint64 volumes = run.value()->header().volumes;
    run.value().reset();
    const core::Result<QVector<core::nifti::RegionLabel>> labels = core::nifti::readLabels(labelsPath);
    if (!labels)
        return fail(labels.error());
    const core::Result<core::nifti::AtlasRegions> atlas =
        core::nifti::readAtlasRegions(atlasPath, labelsPath, labels.value(), grid, bold);
    if (!atlas)
        return fail(atlas.error());
    const core::maps::VoxelMask mask = core::maps::atlasMask(atlas.value());
    QVector<int> seeds;
    core::maps::MapRequest request;
    for (int s = 0; s < seedCount; ++s) {
        seeds.append(s);
        request.seedNames.append(labels.value().at(s).name);
    }
    request.segments = core::IntervalTable::wholeRun(int(volumes));
    request.fisherZ = false;
    const core::Result<core::maps::SeedMaps> maps = core::maps::volumeSeedMaps(bold, atlas.value(), seeds, mask, request);
    if (!maps)
        return fail(maps.error());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!out.isEmpty()) {
        std::vector<float> values;
        for (int s = 0; s < seedCount; ++s)
            for (const qint64 v : mask)
                values.push_back(maps.value().map(s, 0)[size_t(v)]);
        if (!save(out, reinterpret_cast<const char *>(values.data()), qint64(values.size() * sizeof(float))))
            return fail(core::Error::inFile(out, QStringLiteral("cannot be written")));
    }
    std::printf("{\"seconds\": %.4f, \"peak_kib\": %ld, \"voxels\": %lld}\n", seconds, peakResidentKiB(), (long long)mask.size());
    return 0;
}

int parcels(const QStringList &args)
{
    const QString out = args.contains(QStringLiteral("--out")) ? args.value(args.indexOf(QStringLiteral("--out")) + 1) : QString();
    QElapsedTimer timer;
    timer.start();
    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::surface::openSurfaceRun(args.at(2));
    if (!run)
        return fail(run.error());
    const core::Result<core::surface::SurfaceAtlas> atlas = core::surface::readSurfaceAtlas(args.at(3));
    if (!atlas)
        return fail(atlas.error());
    const core::Result<core::surface::SurfaceRegionMeans> means = core::surface::regionMeans(*run.value(), atlas.value());
    if (!means)
        return fail(means.error());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!out.isEmpty() && !save(out, reinterpret_cast<const char *>(means.value().values.data()),
                                qint64(means.value().values.size() * sizeof(double))))
        return fail(core::Error::inFile(out, QStringLiteral("cannot be written")));
    std::printf("{\"seconds\": %.4f, \"peak_kib\": %ld, \"regions\": %d}\n", seconds, peakResidentKiB(),
                int(means.value().names.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == QLatin1String("seedmaps"))
        return seedMaps(args);
    if (args.size() >= 4 && args.at(1) == QLatin1String("parcels"))
        return parcels(args);
    std::fprintf(stderr, "usage: bench_maps seedmaps BOLD ATLAS LABELS SEEDS [--out FILE] [--inflate-only]\n"
                         "       bench_maps parcels DTSERIES DLABEL [--out FILE]\n");
    return 2;
}
