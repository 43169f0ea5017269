/*
 * Averages the voxels of each atlas region in each volume of a run, which gives a matrix with a
 * row per volume and a column per region, along with region centroids and warnings. A reader
 * thread fills the slots of a VolumeQueue through NiftiReader::readVolume(), while the calling
 * thread adds up the atlas spans of each slot and gives it back. Errors of the reader travel
 * through the queue and are looked at after the thread is joined. After that the regions without
 * usable values are sorted out and the effects of scaling are reported, in this order, because the
 * scaling check skips regions found empty.
 */
#include "core/nifti/regiontimecourses.h"

#include "core/files/inputfile.h"
#include "core/files/memorybudget.h"
#include "core/nifti/volumequeue.h"

#include <nifti2_io.h>

#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

namespace core::nifti {
namespace {

// Enough buffers that inflating never waits for summing, which is faster;
// fewer where the memory does not grant them.
constexpr int VolumeSlots = 3;

// Per region: the sum and the number of the values that are not NaN, and
// how many of them are infinite (which the sum then is too).
template <typename T, bool Floating>
void sumSpans(const char *raw, const AtlasRegions &atlas, double *sums, qint64 *counts, qint64 *infinite)
{
    // `raw` must be one whole volume in native byte order on the atlas's grid, since span.start
    // counts voxels from its front and nothing here checks the bounds. Results are added to what
    // the arrays hold, as a region may have several spans, so the caller clears them for each
    // volume.
    const T *values = reinterpret_cast<const T *>(raw);
    for (const AtlasRegions::Span &span : atlas.spans) {
        const T *v = values + span.start;
        double sum = 0;
        qint64 n = 0;
        // Integer types can hold neither NaN nor infinity, so they skip these tests.
        if constexpr (Floating) {
            for (qint32 i = 0; i < span.length; ++i) {
                const double x = double(v[i]);
                // False for NaN alone. Compiler options that assume there are no NaNs, such as
                // -ffast-math, would break this. The values 1, NaN and 3 give a sum of 4 and a
                // count of 2, hence a mean of 2.
                const bool number = x == x;
                sum += number ? x : 0.0;
                n += number;
            }
            // Only a sum that is not finite can hold an infinite value.
            if (!std::isfinite(sum)) {
                // The second pass runs for few spans in ordinary data. Opposite infinities add up
                // to NaN, which isfinite() rejects too, so they are still counted.
                for (qint32 i = 0; i < span.length; ++i)
                    infinite[span.region] += std::isinf(double(v[i])) ? 1 : 0;
            }
        } else {
            // Integer sums are exact as long as they stay within 2^53, enough for two million
            // voxels of the largest uint32.
            for (qint32 i = 0; i < span.length; ++i)
                sum += double(v[i]);
            n = span.length;
        }
        sums[span.region] += sum;
        counts[span.region] += n;
    }
}

using Summer = void (*)(const char *, const AtlasRegions &, double *, qint64 *, qint64 *);

// Chosen once per run, so that the inner loops carry no switch on the type. The caller uses the
// result without testing for null, relying on NiftiReader::open() to have refused other types.
Summer summerFor(int datatype)
{
    switch (datatype) {
    case DT_UINT8: return sumSpans<quint8, false>;
    case DT_INT8: return sumSpans<qint8, false>;
    case DT_INT16: return sumSpans<qint16, false>;
    case DT_UINT16: return sumSpans<quint16, false>;
    case DT_INT32: return sumSpans<qint32, false>;
    case DT_UINT32: return sumSpans<quint32, false>;
    case DT_FLOAT32: return sumSpans<float, true>;
    case DT_FLOAT64: return sumSpans<double, true>;
    default: return nullptr;
    }
}

// "region "Left" (label 1)", as the warnings name a region.
QString regionName(const RegionTimeCourses &result, int r)
{
    // Needs names and indices to be filled in already, in the order of the columns.
    return QStringLiteral("region \"%1\" (label %2)").arg(result.names.at(r)).arg(result.indices.at(r));
}

// The regions named in one line: the first few, then how many more.
QString regionList(const RegionTimeCourses &result, const QVector<int> &regions)
{
    // Five regions read as: 5 region(s) ("A", "B", "C" and 2 more).
    constexpr int Named = 3;
    QStringList names;
    for (int k = 0; k < regions.size() && k < Named; ++k)
        names.append(QStringLiteral("\"%1\"").arg(result.names.at(regions.at(k))));
    QString text = names.join(QStringLiteral(", "));
    if (regions.size() > Named)
        text += QStringLiteral(" and %1 more").arg(regions.size() - Named);
    return QStringLiteral("%1 region(s) (%2)").arg(regions.size()).arg(text);
}

// What scl_slope and scl_inter do to the regions' means that single
// precision, in which time courses are saved, cannot hold, or that double
// precision loses: values beyond its range or below its normal range (the
// correlations, computed in double and products rescaled, stand), and an
// intercept so large that the variation is lost (they do not). One warning
// per cause, naming the regions (those with infinite voxel values have their
// own); nothing for an unscaled run.
QVector<core::Error> scalingWarnings(const QString &path, const NiftiHeader &header, const Eigen::MatrixXd &unscaled,
                                     const QVector<qint64> &infiniteValues, const RegionTimeCourses &result)
{
    QVector<core::Error> warnings;
    if (!header.scaled())
        return warnings;
    QVector<int> beyond, below, flattened;
    double largest = 0, smallest = 0;
    for (int r = 0; r < int(result.values.cols()); ++r) {
        // Columns of empty regions hold zeros that are no means, and infinite voxel values would
        // look like an overflow caused by the scaling.
        if (result.voxelCounts.at(r) == 0 || result.emptyRegions.contains(r) || infiniteValues.at(r) > 0)
            continue;
        const Eigen::VectorXd scaled = result.values.col(r);
        const double magnitude = scaled.cwiseAbs().maxCoeff();
        // Scaling should stretch the spread by exactly |slope|, as the intercept cancels out. With
        // slope 1 and intercept 1e20, means from 100 to 110 have a spread of 10, but all of them
        // round to 1e20 and the scaled spread is 0, so the region counts as flattened.
        const double spread = unscaled.col(r).maxCoeff() - unscaled.col(r).minCoeff();
        const double scaledSpread = scaled.maxCoeff() - scaled.minCoeff();
        // Written as a negated <= so that a NaN lands here too. The branches exclude each other,
        // so a region is named under one cause at most.
        if (!(magnitude <= FLT_MAX)) {
            beyond.append(r);
            largest = std::max(largest, magnitude);
        } else if (magnitude > 0 && magnitude < FLT_MIN) {
            below.append(r);
            // Keeps the largest of the small magnitudes, which is why the message says "at most".
            // A magnitude of exactly 0 is left out above, as single precision holds it without
            // loss.
            smallest = std::max(smallest, magnitude);
        } else if (spread > 0
                   && !(std::abs(scaledSpread - spread * std::abs(header.slope)) <= 1e-6 * spread * std::abs(header.slope))) {
            flattened.append(r);
        }
    }
    const QString scaling = QStringLiteral("scl_slope %1 and scl_inter %2")
                                .arg(header.slope, 0, 'g', 6)
                                .arg(header.intercept, 0, 'g', 6);
    if (!beyond.isEmpty())
        warnings.append(core::Error::inFile(path, QStringLiteral("%1 scale the means of %2 to %3, beyond the range of single precision (%4), in which time courses are saved: timeseries.csv holds such values as infinite; the correlations are computed in double precision and stand")
                                                      .arg(scaling, regionList(result, beyond))
                                                      .arg(largest, 0, 'g', 3)
                                                      .arg(double(FLT_MAX), 0, 'g', 3)));
    if (!below.isEmpty())
        warnings.append(core::Error::inFile(path, QStringLiteral("%1 scale the means of %2 to at most %3, below the normal range of single precision (%4), in which time courses are saved: timeseries.csv keeps few or none of their digits; the correlations are computed in double precision and stand")
                                                      .arg(scaling, regionList(result, below))
                                                      .arg(smallest, 0, 'g', 3)
                                                      .arg(double(FLT_MIN), 0, 'g', 3)));
    if (!flattened.isEmpty())
        warnings.append(core::Error::inFile(path, QStringLiteral("%1 leave the means of %2 without their variation: the intercept is too large for the values it is added to, even in double precision; their correlations are NaN or imprecise")
                                                      .arg(scaling, regionList(result, flattened))));
    return warnings;
}

} // namespace

// `run` must be freshly opened: the reader thread goes on from nextVolume(), while the summing
// loop counts from volume 0. The atlas must have been read for the run's grid, because its spans
// index the volumes directly. The run is used up afterwards.
core::Result<RegionTimeCourses> regionTimeCourses(NiftiReader &run, const AtlasRegions &atlas)
{
    const NiftiHeader &header = run.header();
    if (core::Error error = checkIsRun(run.path(), header); error.isSet())
        return error;
    const Summer summer = summerFor(header.datatype);
    const qint64 volumes = header.volumes;
    const int regions = atlas.regions.size();
    // As many volumes in flight as the memory grants: with one, inflating
    // waits for summing, slower, but a run is read that three would not fit.
    const qint64 volumeBytes = header.volumeBytes();
    const qint64 meansBytes = volumes * regions * qint64(sizeof(double));
    const qint64 budget = files::memoryBudget().bytes;
    int slots = VolumeSlots;
    // With volumes of 100 MB, means of 4 MB and a budget of 250 MB, three slots need 304 MB and
    // two need 204 MB, so two are used. A negative budget sets no limit here. The loop stops at
    // one slot even if that does not fit, and checkMemory() below then decides.
    while (slots > 1 && budget >= 0 && slots * volumeBytes + meansBytes > budget)
        --slots;
    const QString inFlight = slots == 1 ? QStringLiteral("a volume of %1").arg(inputs::describeBytes(volumeBytes))
                                        : QStringLiteral("%1 volumes of %2").arg(slots).arg(inputs::describeBytes(volumeBytes));
    // Has to come before the matrices and the queue are allocated, so that a run too large ends in
    // a message instead of a failed allocation.
    if (core::Error error = inputs::checkMemory(run.path(), slots * volumeBytes + meansBytes,
                                                QStringLiteral("%1 at a time and the region means").arg(inFlight));
        error.isSet())
        return error;

    RegionTimeCourses result;
    result.run = header;
    result.values = Eigen::MatrixXd::Zero(volumes, regions);
    result.voxelCounts = atlas.voxelCounts;
    {
        // Voxel indices summed per region, then mapped: the transform is affine.
        const auto &size = header.grid.size;
        std::vector<std::array<double, 3>> sums(std::size_t(regions), {0, 0, 0});
        for (const AtlasRegions::Span &span : atlas.spans) {
            // Takes the voxel number apart, x fastest. On a 4 x 3 x 2 grid voxel 17 has i = 17 % 4
            // = 1, j = (17 / 4) % 3 = 1 and k = 17 / 12 = 1; back again, 1 + 4 * (1 + 3 * 1) = 17.
            for (qint64 v = span.start; v < span.start + span.length; ++v) {
                std::array<double, 3> &sum = sums[std::size_t(span.region)];
                sum[0] += double(v % size[0]);
                sum[1] += double((v / size[0]) % size[1]);
                sum[2] += double(v / (size[0] * size[1]));
            }
        }
        // A region without voxels gets a NaN centroid, which keeps the list aligned with the
        // regions. The centroid depends on the atlas alone: voxels that are NaN in the run still
        // count.
        for (int r = 0; r < regions; ++r) {
            const double n = double(atlas.voxelCounts.value(r));
            result.centroids.append(n > 0 ? header.grid.millimetres(sums[std::size_t(r)][0] / n, sums[std::size_t(r)][1] / n,
                                                                    sums[std::size_t(r)][2] / n)
                                          : std::array<double, 3>{std::nan(""), std::nan(""), std::nan("")});
        }
    }
    result.warnings = atlas.warnings;
    // Position r in names and indices matches column r of the values; regionName() and
    // regionList() look regions up by it.
    for (const RegionLabel &label : atlas.regions) {
        result.names.append(label.name);
        result.indices.append(label.index);
    }

    VolumeQueue queue(volumeBytes, slots);
    // The thread refers to local variables, and destroying a std::thread that has not been joined
    // ends the program. So nothing between here and the join may return; the summing loop leaves
    // by break instead.
    std::thread reader([&] {
        for (qint64 v = run.nextVolume(); v < volumes; ++v) {
            // A null slot tells the thread to stop. Read errors are not handled here but passed to
            // the queue along with the slot.
            char *slot = queue.slotToFill(v);
            if (!slot)
                return;
            queue.filled(run.readVolume(slot));
        }
        // A damaged gzip trailer is found after the last volume has been handed over. It still
        // reaches queue.error(), so the means already computed are thrown away.
        if (core::Error error = run.finish(); error.isSet())
            queue.filled(error);
    });

    std::vector<double> sums(static_cast<size_t>(regions));
    std::vector<qint64> counts(static_cast<size_t>(regions));
    std::vector<qint64> infinite(static_cast<size_t>(regions));
    QVector<qint64> volumesWithoutValues(regions, 0);
    QVector<qint64> firstWithoutValues(regions, -1);
    QVector<qint64> infiniteValues(regions, 0);
    QVector<qint64> firstInfinite(regions, -1);
    // The means before scaling, to see what the scaling loses.
    Eigen::MatrixXd unscaled = header.scaled() ? Eigen::MatrixXd::Zero(volumes, regions) : Eigen::MatrixXd();
    qint64 summed = 0;
    for (qint64 v = 0; v < volumes; ++v) {
        const char *raw = queue.slotToUse(v);
        // Null means that no further volume is coming; the reason is picked up from queue.error()
        // after the join.
        if (!raw)
            break;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        std::fill(infinite.begin(), infinite.end(), 0);
        summer(raw, atlas, sums.data(), counts.data(), infinite.data());
        // From here on the reader may overwrite the slot, so `raw` must not be touched again.
        // Giving it back before the per-region arithmetic lets the reader carry on sooner.
        queue.used();
        for (int r = 0; r < regions; ++r) {
            const qint64 voxels = atlas.voxelCounts.at(r);
            if (voxels == 0)
                continue;
            // A region of 100 voxels with 97 counted values adds 3.
            result.nanValues += voxels - counts[size_t(r)];
            // A mean would be 0 / 0 here. The matrix entry stays 0, and the check after the loop
            // either declares the region empty or refuses the run, so that zero never passes as a
            // measured mean.
            if (counts[size_t(r)] == 0) {
                if (firstWithoutValues[r] < 0)
                    firstWithoutValues[r] = v;
                ++volumesWithoutValues[r];
                continue;
            }
            if (infinite[size_t(r)] > 0) {
                if (firstInfinite[r] < 0)
                    firstInfinite[r] = v;
                infiniteValues[r] += infinite[size_t(r)];
            }
            const double mean = sums[size_t(r)] / double(counts[size_t(r)]);
            if (header.scaled())
                unscaled(v, r) = mean;
            // Scaling the mean equals averaging the scaled values and costs one operation per
            // region. With slope 2 and intercept 10 the values 1 and 3 have the mean 2, which
            // gives 14, the same as the mean of 12 and 16.
            result.values(v, r) = header.scaled() ? mean * header.slope + header.intercept : mean;
        }
        ++summed;
    }
    // The join must precede the look at the error, since finish() may still report one after the
    // last volume has been summed.
    reader.join();
    if (core::Error error = queue.error(); error.isSet())
        return error;
    Q_ASSERT(summed == volumes);

    // A region that is NaN in all of 200 volumes is taken as empty with a warning. One that is NaN
    // in just 2 of them fails the whole run, because its column would have gaps.
    for (int r = 0; r < regions; ++r) {
        if (atlas.voxelCounts.at(r) == 0) {
            result.emptyRegions.append(r);
        } else if (volumesWithoutValues.at(r) == volumes) {
            result.emptyRegions.append(r);
            result.warnings.append(core::Error::inFile(run.path(), QStringLiteral("every voxel of region \"%1\" (label %2) is NaN in every volume; it is taken as empty")
                                                                       .arg(result.names.at(r))
                                                                       .arg(result.indices.at(r))));
        } else if (volumesWithoutValues.at(r) > 0) {
            return core::Error::inFile(run.path(), QStringLiteral("every voxel of region \"%1\" (label %2) is NaN in volume %3 (and %4 volume(s) in all), so it has no mean there")
                                                       .arg(result.names.at(r))
                                                       .arg(result.indices.at(r))
                                                       .arg(firstWithoutValues.at(r) + 1)
                                                       .arg(volumesWithoutValues.at(r)));
        }
    }
    // This count includes the voxels of regions that were just declared empty.
    if (result.nanValues > 0)
        result.warnings.append(core::Error::inFile(run.path(), QStringLiteral("%1 NaN voxel values inside the regions were left out of the means")
                                                                   .arg(result.nanValues)));
    for (int r = 0; r < regions; ++r) {
        if (infiniteValues.at(r) > 0)
            result.warnings.append(core::Error::inFile(run.path(), QStringLiteral("%1 holds %2 infinite voxel value(s), the first in volume %3; its time course is not finite there and its correlations are NaN")
                                                                       .arg(regionName(result, r))
                                                                       .arg(infiniteValues.at(r))
                                                                       .arg(firstInfinite.at(r) + 1)));
    }
    // Has to follow the checks above, which complete emptyRegions; a region missing there would
    // have its zeros judged as means.
    result.warnings += scalingWarnings(run.path(), header, unscaled, infiniteValues, result);
    return result;
}

// The run is opened first because the atlas is read against its grid. Testing for a run right away
// spares reading labels and atlas for a 3-D image; regionTimeCourses() repeats the test, as it can
// also be called on its own.
core::Result<RegionTimeCourses> readRegionTimeCourses(const QString &boldPath, const QString &atlasPath,
                                                      const QString &labelsPath, Inflater inflater)
{
    core::Result<std::unique_ptr<NiftiReader>> run = NiftiReader::open(boldPath, inflater);
    if (!run)
        return run.error();
    if (core::Error error = checkIsRun(boldPath, run.value()->header()); error.isSet())
        return error;
    core::Result<QVector<RegionLabel>> labels = readLabels(labelsPath);
    if (!labels)
        return labels.error();
    core::Result<AtlasRegions> atlas = readAtlasRegions(atlasPath, labelsPath, labels.value(),
                                                        run.value()->header().grid, boldPath, inflater);
    if (!atlas)
        return atlas.error();
    return regionTimeCourses(*run.value(), atlas.value());
}

} // namespace core::nifti
