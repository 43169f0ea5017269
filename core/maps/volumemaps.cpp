/*
 * Computes seed maps from a volume run without holding the run, and reads and writes the images
 * around them. volumeSeedMaps splits the mask into groups that fit in memory and reads the run
 * once per group: runPass gathers sums of the raw values while a second thread reads volumes, and
 * finishPass removes the design algebraically from those sums and turns them into correlations.
 * The denoised series of a voxel is therefore never formed. The mask comes from atlasMask or
 * readMask, and writeVolumeMap stores one finished map under a header derived from the run's.
 */
#include "core/maps/volumemaps.h"

#include "tessela/threads.h"
#include "core/files/inputfile.h"
#include "core/files/memorybudget.h"
#include "core/files/savefile.h"
#include "core/nifti/volumequeue.h"

#include <Eigen/Dense>

#include <nifti2_io.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace core::maps {
namespace {

using core::nifti::AtlasRegions;
using core::nifti::NiftiHeader;
using core::nifti::NiftiReader;

// Volumes gathered before each matrix product: enough for the product to run
// at speed, few enough that the block of masked voxels stays small. The
// block holds each value less its voxel's first one in single precision,
// which keeps all the digits the residuals need; the products are in double.
constexpr int VolumeBlock = 8;
// Voxels per task of the products, and the threads they take at most: the
// products are bound by memory and wait for the inflating thread anyway, and
// each thread holds its own tile and product buffers.
constexpr Eigen::Index VoxelsPerTask = 4096;
constexpr int MostThreads = 4;

// Picks the listed voxels out of one raw volume of type T and scales them. In NIfTI a slope of 0
// means that the stored values are unscaled, so the intercept is then ignored too.
template <typename T>
void gather(const char *raw, const qint64 *voxels, qint64 count, double slope, double intercept, double *out)
{
    const T *values = reinterpret_cast<const T *>(raw);
    if (slope != 0) {
        for (qint64 i = 0; i < count; ++i)
            out[i] = double(values[voxels[i]]) * slope + intercept;
    } else {
        for (qint64 i = 0; i < count; ++i)
            out[i] = double(values[voxels[i]]);
    }
}

// The datatype is resolved once per call, so that the loop in gather runs over one fixed type.
void gatherVoxels(const NiftiHeader &header, const char *raw, const qint64 *voxels, qint64 count, double *out)
{
    const double s = header.slope, b = header.intercept;
    switch (header.datatype) {
    case DT_UINT8: gather<quint8>(raw, voxels, count, s, b, out); break;
    case DT_INT8: gather<qint8>(raw, voxels, count, s, b, out); break;
    case DT_INT16: gather<qint16>(raw, voxels, count, s, b, out); break;
    case DT_UINT16: gather<quint16>(raw, voxels, count, s, b, out); break;
    case DT_INT32: gather<qint32>(raw, voxels, count, s, b, out); break;
    case DT_UINT32: gather<quint32>(raw, voxels, count, s, b, out); break;
    case DT_FLOAT32: gather<float>(raw, voxels, count, s, b, out); break;
    case DT_FLOAT64: gather<double>(raw, voxels, count, s, b, out); break;
    default: break;
    }
}

// The voxels of the seed regions, each with its seed.
struct SeedVoxels
{
    // The two vectors run in parallel: voxels[i] is a grid index and seed[i] the position of its
    // region in the list of seeds, not the region's own number.
    std::vector<qint64> voxels;
    std::vector<int> seed;
};

// Collects the voxels once, so that seedMeans needs no search for each volume. indexOf gives the
// first match, so a region has to appear only once in seedRegions; a repeated entry would receive
// no voxels.
SeedVoxels seedVoxels(const AtlasRegions &atlas, const QVector<int> &seedRegions)
{
    SeedVoxels found;
    for (const AtlasRegions::Span &span : atlas.spans) {
        const int seed = seedRegions.indexOf(span.region);
        // A region that is not a seed has index -1, which ends the loop before its first step.
        for (qint32 i = 0; seed >= 0 && i < span.length; ++i) {
            found.voxels.push_back(span.start + i);
            found.seed.push_back(seed);
        }
    }
    return found;
}

// Per seed, the mean of its voxels' values in one volume, NaN left out
// (NaN when every one is).
void seedMeans(const NiftiHeader &header, const char *raw, const SeedVoxels &seedVoxels, int seeds,
               std::vector<double> &scratch, double *out)
{
    // The caller passes the same scratch for every volume, so this allocates on the first one
    // only.
    scratch.resize(seedVoxels.voxels.size());
    gatherVoxels(header, raw, seedVoxels.voxels.data(), qint64(seedVoxels.voxels.size()), scratch.data());
    std::vector<double> sums(size_t(seeds), 0.0), counts(size_t(seeds), 0.0);
    for (size_t i = 0; i < scratch.size(); ++i) {
        // NaN is the only value that differs from itself. Voxels of 2, NaN and 4 give a mean of 3,
        // while an infinity stays in and makes the mean infinite.
        if (scratch[i] == scratch[i]) {
            sums[size_t(seedVoxels.seed[i])] += scratch[i];
            counts[size_t(seedVoxels.seed[i])] += 1;
        }
    }
    for (int s = 0; s < seeds; ++s)
        out[s] = counts[size_t(s)] > 0 ? sums[size_t(s)] / counts[size_t(s)] : std::numeric_limits<double>::quiet_NaN();
}

// An orthonormal basis of the design's columns (volumes x rank).
Eigen::MatrixXd orthonormalBasis(const Eigen::MatrixXd &design)
{
    if (design.cols() == 0)
        return Eigen::MatrixXd(design.rows(), 0);
    // Column pivoting brings independent columns to the front, so the first rank columns of Q span
    // the design even when some of its columns depend on others. Projecting on them gives the same
    // residuals as the least-squares fit, with no singular system to solve.
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
    const Eigen::Index rank = qr.rank();
    return Eigen::MatrixXd(qr.householderQ()) .leftCols(rank);
}

// One pass over the run for the voxels mask[first .. first + count): the
// sums, then the correlations, written into the maps.
struct Pass
{
    const NiftiHeader &header;
    const SeedVoxels &spans;
    const Eigen::MatrixXd &basis;  // volumes x k
    const QVector<Interval> &segments;
    // Points into the caller's mask, which has to outlive the pass.
    const qint64 *voxels;
    qint64 count;
    int seeds;
    int threads;

    // Filled by the pass.
    Eigen::MatrixXd seedSeries;          // volumes x seeds, as read
    QVector<Eigen::MatrixXd> crossSums;  // per segment: voxels x (seeds + 1 + k), products with [m - m0, 1, q]
    Eigen::MatrixXd squareSums;          // voxels x segments
    Eigen::MatrixXd basisSums;           // voxels x k: Q^T y over the whole run
    // Kept as char, since the flags are addressed one by one and filled for each voxel as the
    // volumes come in.
    std::vector<char> unusable;          // per voxel: a value not finite
};

// Reads the whole run once and fills the lower half of the pass. Values are collected in a block
// of VolumeBlock volumes, and each full block is folded into the sums by flush. On an error the
// sums are incomplete, so the caller must drop the pass.
core::Error runPass(NiftiReader &run, Pass &pass)
{
    const NiftiHeader &header = pass.header;
    const qint64 volumes = header.volumes;
    const Eigen::Index k = pass.basis.cols();
    // The seeds, the constant and the basis share one weight matrix, so a single product per block
    // and segment yields the cross products, the plain sums and the basis products together.
    const Eigen::Index width = pass.seeds + 1 + k;
    const int segments = pass.segments.size();
    const Eigen::Index n = pass.count;
    pass.seedSeries = Eigen::MatrixXd::Zero(volumes, pass.seeds);
    pass.crossSums.resize(segments);
    for (Eigen::MatrixXd &sums : pass.crossSums)
        sums.setZero(n, width);
    pass.squareSums = Eigen::MatrixXd::Zero(n, segments);
    pass.basisSums = Eigen::MatrixXd::Zero(n, k);
    pass.unusable.assign(size_t(n), 0);

    Eigen::MatrixXf block(n, VolumeBlock);        // voxels x volumes of the block, shifted
    Eigen::MatrixXd weights(VolumeBlock, width);  // per volume: [m - m0, 1, q]
    // Each voxel's first value: any constant per voxel leaves its residuals
    // as they are, and single precision holds it in half the memory.
    Eigen::VectorXf shift(n);
    // Seeds are shifted by their first mean as well. volumeSeedMaps has to subtract the same
    // values before it calls finishPass, or the sums and the seeds would not match.
    Eigen::RowVectorXd seedShift(pass.seeds);
    std::vector<double> column(static_cast<size_t>(n)), means(static_cast<size_t>(pass.seeds)), scratch;

    const qint64 volumeBytes = header.volumeBytes();
    // Three volume buffers pass between the reading thread and the loop below; the memory estimate
    // in volumeSeedMaps counts the same three volumes.
    core::nifti::VolumeQueue queue(volumeBytes, 3);
    // This thread alone uses run until it is joined. Reading goes on while the other side
    // multiplies, and the outcome of each read travels with its slot through the queue.
    std::thread reader([&] {
        for (qint64 v = run.nextVolume(); v < volumes; ++v) {
            char *slot = queue.slotToFill(v);
            if (!slot)
                return;
            queue.filled(run.readVolume(slot));
        }
        if (core::Error error = run.finish(); error.isSet())
            queue.filled(error);
    });

    // Rounds up, so that the last task takes the remainder: 10000 voxels make 3 tasks of 4096,
    // 4096 and 1808. Each task writes only its own rows of the sums, which is why no lock is
    // needed.
    const int tasks = int((n + VoxelsPerTask - 1) / VoxelsPerTask);
    const auto flush = [&](qint64 firstVolume, int filled) {
        tessela::parallel_for(tasks, [&](int task) {
            const Eigen::Index r0 = Eigen::Index(task) * VoxelsPerTask;
            const Eigen::Index rows = std::min<Eigen::Index>(VoxelsPerTask, n - r0);
            const Eigen::MatrixXd y = block.block(r0, 0, rows, filled).cast<double>();
            for (int j = 0; j < segments; ++j) {
                // The part of the segment that falls in this block, both ends included and counted
                // from 0. For volumes 5 to 20 and a first block of 8, lo = 4 and hi = 7, so 4
                // volumes are added; the next two blocks add 8 and 4, which makes the segment's
                // 16.
                const qint64 lo = std::max<qint64>(pass.segments.at(j).firstVolume - 1, firstVolume);
                const qint64 hi = std::min<qint64>(pass.segments.at(j).lastVolume - 1, firstVolume + filled - 1);
                if (lo > hi)
                    continue;
                const Eigen::Index c0 = lo - firstVolume, len = hi - lo + 1;
                pass.crossSums[j].middleRows(r0, rows).noalias() += y.middleCols(c0, len) * weights.middleRows(c0, len);
                pass.squareSums.col(j).segment(r0, rows) += y.middleCols(c0, len).array().square().rowwise().sum().matrix();
            }
            // Outside the loop over segments, because the design is fitted over the whole run,
            // including volumes that lie in no segment and counting once those that lie in
            // several.
            if (k > 0)
                pass.basisSums.middleRows(r0, rows).noalias() += y * weights.block(0, pass.seeds + 1, filled, k);
        }, pass.threads > 0 ? std::min(pass.threads, MostThreads) : MostThreads);
    };

    int filled = 0;
    qint64 blockStart = 0;
    for (qint64 t = 0; t < volumes; ++t) {
        const char *raw = queue.slotToUse(t);
        // Leaves a partly filled block out of the sums; the reason is returned through
        // queue.error() below.
        if (!raw)
            break;
        gatherVoxels(header, raw, pass.voxels, n, column.data());
        seedMeans(header, raw, pass.spans, pass.seeds, scratch, means.data());
        // Both gathers have copied what they need by now. The slot goes back to the reader here,
        // so raw must not be used further down.
        queue.used();
        if (t == 0) {
            // A first value that is not finite cannot serve as a shift, since it would spoil every
            // later difference; 0 takes its place.
            for (Eigen::Index v = 0; v < n; ++v)
                shift(v) = std::isfinite(column[v]) ? float(column[v]) : 0.0f;
            for (int s = 0; s < pass.seeds; ++s)
                seedShift(s) = std::isfinite(means[size_t(s)]) ? means[size_t(s)] : 0.0;
        }
        float *shifted = block.col(filled).data();
        for (Eigen::Index v = 0; v < n; ++v) {
            double x = column[size_t(v)];
            if (!std::isfinite(x)) {
                // The voxel is marked for good and its value replaced by the shift, so that 0
                // enters the block. This keeps NaN out of the sums, and finishPass writes NaN for
                // the voxel in every segment.
                pass.unusable[size_t(v)] = 1;
                x = double(shift(v));
            }
            // The shift subtracted is the rounded single-precision one in every volume, so it is a
            // true constant for the voxel. A voxel that starts at 812 and now reads 815.5 is
            // stored as 3.5.
            shifted[v] = float(x - double(shift(v)));
        }
        for (int s = 0; s < pass.seeds; ++s) {
            // The series keeps the mean as read, because the caller checks it for NaN and reports
            // it; only the weights are shifted.
            pass.seedSeries(t, s) = means[size_t(s)];
            weights(filled, s) = means[size_t(s)] - seedShift(s);
        }
        weights(filled, pass.seeds) = 1.0;
        for (Eigen::Index c = 0; c < k; ++c)
            weights(filled, pass.seeds + 1 + c) = pass.basis(t, c);
        // The last block may be short: 20 volumes are flushed as 8, 8 and 4. The rows of weights
        // beyond filled still hold the previous block, so flush must not read past that count.
        if (++filled == VolumeBlock || t + 1 == volumes) {
            flush(blockStart, filled);
            blockStart = t + 1;
            filled = 0;
        }
    }
    // The join comes before the error is read, because run.finish() runs after the last volume has
    // been handed over and can still report a failure then.
    reader.join();
    return queue.error();
}

// The correlations of the pass's voxels with the denoised seeds, per segment.
void finishPass(const Pass &pass, const Eigen::MatrixXd &seedsShifted, bool fisherZ, std::vector<std::vector<float>> &maps)
{
    const Eigen::MatrixXd &q = pass.basis;
    const Eigen::Index k = q.cols();
    const int seeds = pass.seeds;
    const int segments = pass.segments.size();
    // The seeds with the design regressed out: s = (I - Q Q^T) m.
    const Eigen::MatrixXd projected = q.transpose() * seedsShifted; // k x seeds
    const Eigen::MatrixXd s = seedsShifted - q * projected;
    const Eigen::Index n = pass.count;
    for (int j = 0; j < segments; ++j) {
        const Interval &segment = pass.segments.at(j);
        // Segments count volumes from 1, matrix rows from 0.
        const Eigen::Index f = segment.firstVolume - 1, len = segment.volumes();
        const auto qs = q.middleRows(f, len);
        const auto ss = s.middleRows(f, len);
        // The basis is orthonormal over the whole run but not over a part of it, so this product
        // is the identity only when the segment covers every volume. Leaving it out would give
        // wrong sums of squares for shorter segments.
        const Eigen::MatrixXd gram = qs.transpose() * qs;                  // k x k
        const Eigen::VectorXd ones = qs.transpose() * Eigen::VectorXd::Ones(len); // k
        const Eigen::MatrixXd seedBasis = qs.transpose() * ss;            // k x seeds
        const Eigen::RowVectorXd seedSum = ss.colwise().sum();
        const Eigen::RowVectorXd seedSquares = ss.colwise().squaredNorm();
        // A tile of voxels at a time, so that the temporaries stay small.
        for (Eigen::Index v0 = 0; v0 < n; v0 += VoxelsPerTask) {
            const Eigen::Index rows = std::min<Eigen::Index>(VoxelsPerTask, n - v0);
            const auto cross = pass.crossSums[j].middleRows(v0, rows);
            // Coefficients from the whole run, used for every segment; cross and fq hold sums over
            // this segment alone.
            const auto c = pass.basisSums.middleRows(v0, rows);
            const auto fq = cross.rightCols(k);
            // With r = y - Q c the voxel's residual over the whole run:
            // r.s = a - F P - c H, sum r = b - c g, r.r = e - 2 c.F + c G c.
            Eigen::MatrixXd rs = cross.leftCols(seeds);
            // Column seeds of the weights is the constant 1, so this column holds the plain sum of
            // the voxel's values.
            Eigen::VectorXd rSum = cross.col(seeds);
            Eigen::VectorXd rSquares = pass.squareSums.col(j).segment(v0, rows);
            if (k > 0) {
                rs.noalias() -= fq * projected;
                rs.noalias() -= c * seedBasis;
                rSum.noalias() -= c * ones;
                // With one basis column of 0.5 over 4 volumes and y = 1, 2, 3, 6, c and F are both
                // 6 and the sum of squares is 50. The result is 50 - 2 * 36 + 36 = 14, which
                // matches the residuals -2, -1, 0, 3.
                rSquares -= 2.0 * c.cwiseProduct(fq).rowwise().sum();
                rSquares += (c * gram).cwiseProduct(c).rowwise().sum();
            }
            for (int seed = 0; seed < seeds; ++seed) {
                std::vector<float> &map = maps[size_t(seed * segments + j)];
                for (Eigen::Index v = 0; v < rows; ++v) {
                    double r = std::numeric_limits<double>::quiet_NaN();
                    // The sums of an unusable voxel hold substituted values and would give a
                    // plausible but false number, so the flag is checked before they are used.
                    if (!pass.unusable[size_t(v0 + v)] && len >= 3)
                        r = correlationFromSums(double(len), rs(v, seed), rSum(v), seedSum(seed), rSquares(v),
                                                seedSquares(seed));
                    // Rows of the pass are positions in the mask; pass.voxels turns them into grid
                    // indices. Grid points outside the mask are not touched and keep their NaN.
                    map[size_t(pass.voxels[v0 + v])] = float(fisherZ ? std::atanh(r) : r);
                }
            }
        }
    }
}

// Compresses the bytes into one gzip stream in memory. Adding 16 to the window bits makes zlib
// write a gzip header and trailer instead of its own format.
QByteArray gzipped(const QByteArray &bytes, bool *ok)
{
    z_stream stream{};
    QByteArray out;
    *ok = deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!*ok)
        return out;
    // deflateBound gives the largest size the output can reach, so one call with Z_FINISH is
    // enough and no loop over output buffers is needed. Anything but Z_STREAM_END counts as
    // failure.
    out.resize(int(deflateBound(&stream, uLong(bytes.size()))) + 64);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    *ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // Cuts the buffer from its upper bound down to the bytes written.
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

// Takes every voxel of every region of the atlas, whether or not the region is a seed.
VoxelMask atlasMask(const AtlasRegions &atlas)
{
    VoxelMask mask;
    for (const AtlasRegions::Span &span : atlas.spans)
        for (qint32 i = 0; i < span.length; ++i)
            mask.push_back(span.start + i);
    // Spans need not come in grid order. Sorted, the mask has the ascending order that readMask
    // gives too, and each volume is read from front to back when its voxels are gathered.
    std::sort(mask.begin(), mask.end());
    return mask;
}

// Returns the voxels of an image that are neither 0 nor NaN, in ascending order. The count of
// volumes and the grid are checked before any data is read, because the indices returned are
// applied to the run's volumes directly and mean the same places only on the same grid.
core::Result<VoxelMask> readMask(const QString &path, const core::nifti::ImageGrid &runGrid, const QString &runPath)
{
    core::Result<std::unique_ptr<NiftiReader>> opened = NiftiReader::open(path);
    if (!opened)
        return opened.error();
    NiftiReader &image = *opened.value();
    const NiftiHeader &header = image.header();
    if (header.volumes > 1)
        return core::Error::inFile(path, QStringLiteral("is a run of %1 volumes; a mask is one 3-D volume").arg(header.volumes));
    const double apart = header.grid.distanceTo(runGrid);
    // A negative distance is refused along with one beyond the tolerance.
    if (apart < 0 || apart > core::nifti::GridTolerance)
        return core::Error::inFile(path, QStringLiteral("its grid, %1, is not the grid of the run %2, %3; resample the "
                                                        "mask to the run's grid (nearest neighbour)")
                                             .arg(header.grid.describe(), runPath, runGrid.describe()));
    if (core::Error error = core::inputs::checkMemory(path, header.volumeBytes() + header.grid.voxels() * 8,
                                                      QStringLiteral("its volume"));
        error.isSet())
        return error;
    std::vector<char> raw(size_t(header.volumeBytes()));
    if (core::Error error = image.readVolume(raw.data()); error.isSet())
        return error;
    // An error that shows only when the file is finished also rejects the mask, even though its
    // volume has been read.
    if (core::Error error = image.finish(); error.isSet())
        return error;
    std::vector<double> values(size_t(header.grid.voxels()));
    core::nifti::volumeToDoubles(header, raw.data(), values.data());
    VoxelMask mask;
    for (size_t v = 0; v < values.size(); ++v)
        if (values[v] != 0 && values[v] == values[v])
            mask.push_back(qint64(v));
    if (mask.empty())
        return core::Error::inFile(path, QStringLiteral("holds no voxel that is not 0; a mask marks the voxels to map"));
    return mask;
}

// Checks all input first, then sizes the groups, then runs one pass per group. The seeds are read
// again in each pass because the sums need them, but only the first pass checks and keeps them.
core::Result<SeedMaps> volumeSeedMaps(const QString &runPath, const AtlasRegions &atlas, const QVector<int> &seedRegions,
                                      const VoxelMask &mask, const MapRequest &request, core::nifti::Inflater inflater)
{
    core::Result<std::unique_ptr<NiftiReader>> opened = NiftiReader::open(runPath, inflater);
    if (!opened)
        return opened.error();
    // A copy, since the reader that owns the header is released after each pass while the passes
    // still refer to it.
    const NiftiHeader header = opened.value()->header();
    if (core::Error refused = core::nifti::checkIsRun(runPath, header); refused.isSet())
        return refused;
    const qint64 volumes = header.volumes;
    for (const int region : seedRegions) {
        // The range is tested first, so that voxelCounts is never read at an invalid index. A seed
        // without voxels would have only NaN means.
        if (region < 0 || region >= atlas.regions.size() || atlas.voxelCounts.at(region) == 0)
            return core::Error::inFile(runPath, QStringLiteral("the seed %1 has no voxel in the atlas")
                                                    .arg(region >= 0 && region < atlas.regions.size() ? atlas.regions.at(region).name
                                                                                                       : QString::number(region)));
    }
    if (request.design.cols() > 0 && request.design.rows() != volumes)
        return core::Error::inFile(runPath, QStringLiteral("the confound design has %1 rows for the run's %2 volumes")
                                                .arg(request.design.rows())
                                                .arg(volumes));
    // runPass and finishPass use these bounds as row ranges without checking them again.
    for (const Interval &segment : request.segments.intervals()) {
        if (segment.firstVolume < 1 || segment.lastVolume > volumes || segment.lastVolume < segment.firstVolume)
            return core::Error::inFile(runPath, QStringLiteral("the segment %1 (volumes %2 to %3) lies outside the run's %4 volumes")
                                                    .arg(segment.label())
                                                    .arg(segment.firstVolume)
                                                    .arg(segment.lastVolume)
                                                    .arg(volumes));
    }
    // With no voxel the loop over groups would not run at all, and the result would hold no maps.
    if (mask.empty())
        return core::Error::inFile(runPath, QStringLiteral("the mask holds no voxel"));

    const Eigen::MatrixXd basis = orthonormalBasis(request.design);
    const SeedVoxels spans = seedVoxels(atlas, seedRegions);
    const int seeds = seedRegions.size();
    const int segments = request.segments.size();
    const qint64 width = seeds + 1 + basis.cols();
    // Bytes per voxel of a pass: for each segment the cross sums and one sum of squares, then the
    // basis sums and the block at 8 bytes per entry, and one byte for the flag. For 2 seeds, 1
    // segment and 10 basis columns, width is 13 and the result is 8 * (14 + 10 + 8) + 1 = 257.
    const qint64 perVoxel = 8 * (segments * (width + 1) + basis.cols() + VolumeBlock) + 1;
    const qint64 mapsBytes = qint64(seeds) * segments * header.grid.voxels() * 4;
    // The sums of one group of voxels take at most a quarter of what the
    // machine grants, besides the maps and a few volumes.
    const files::MemoryBudget budget = files::memoryBudget();
    // A negative budget is replaced by 2^40 bytes, which in effect leaves the size of the mask as
    // the limit.
    const qint64 granted = budget.bytes < 0 ? (qint64(1) << 40) : budget.bytes;
    // The lower bound of 4096 voxels keeps a group from shrinking to nothing when the maps alone
    // use up the quarter. With 8000 MB granted, 200 MB of maps and volumes of 10 MB, 1770 MB
    // remain, or about 6.9 million voxels at 257 bytes each.
    const qint64 sumsBytes = std::max<qint64>(granted / 4 - mapsBytes - 3 * header.volumeBytes(), perVoxel * 4096);
    const qint64 group = std::min<qint64>(qint64(mask.size()), sumsBytes / perVoxel);
    // Because of that lower bound the group may still need more than there is, so the total is
    // checked before anything large is allocated.
    if (core::Error refused = core::inputs::checkMemory(runPath, mapsBytes + 3 * header.volumeBytes() + group * perVoxel,
                                                        QStringLiteral("%1 maps of %2 voxels and the sums of %3 voxels")
                                                            .arg(seeds * segments)
                                                            .arg(header.grid.voxels())
                                                            .arg(group));
        refused.isSet())
        return refused;

    SeedMaps result;
    result.seedNames = request.seedNames;
    result.segmentNames = request.segments.labels();
    result.maskPoints = qint64(mask.size());
    std::unique_ptr<NiftiReader> run = std::move(opened).value();
    // A mask of 200000 voxels in groups of 90000 takes three passes of 90000, 90000 and 20000,
    // each over the whole run.
    for (qint64 first = 0; first < qint64(mask.size()); first += group) {
        // The first pass uses the reader opened for the header; later passes need a new one, since
        // a reader goes through the run once.
        if (!run) {
            core::Result<std::unique_ptr<NiftiReader>> again = NiftiReader::open(runPath, inflater);
            if (!again)
                return again.error();
            run = std::move(again).value();
        }
        // The values follow the order of the members of Pass; the five empty ones are sized by
        // runPass.
        Pass pass{header, spans, basis, request.segments.intervals(), mask.data() + first,
                  std::min<qint64>(group, qint64(mask.size()) - first), seeds, request.threads,
                  {}, {}, {}, {}, {}};
        if (core::Error failed = runPass(*run, pass); failed.isSet())
            return failed;
        run.reset();
        if (first == 0) {
            result.seeds = pass.seedSeries;
            for (int s = 0; s < seeds; ++s) {
                // One missing value would make every correlation of the seed NaN, so the run is
                // refused with the seed's name instead.
                if (!pass.seedSeries.col(s).allFinite())
                    return core::Error::inFile(runPath, QStringLiteral("the seed %1 is NaN at every voxel in some volumes, "
                                                                       "so it has no time course there")
                                                            .arg(request.seedNames.value(s)));
            }
        }
        // Made once the pass's buffers are gone, so that they never coexist.
        if (result.maps.empty())
            result.maps.assign(size_t(seeds * segments),
                               std::vector<float>(size_t(header.grid.voxels()), std::numeric_limits<float>::quiet_NaN()));
        // Row 0 is the seed shift that runPass took off its weights; the check above has made sure
        // that it is finite.
        const Eigen::MatrixXd shifted = pass.seedSeries.rowwise() - pass.seedSeries.row(0);
        finishPass(pass, shifted, request.fisherZ, result.maps);
    }
    // The seeds as the region pipeline has them: the design regressed out.
    result.seeds = result.seeds - basis * (basis.transpose() * result.seeds);
    return result;
}

// Writes one map as a single 3-D float image. It starts from the run's own header, so that the map
// keeps the run's orientation and voxel size, and changes the fields that describe the data. The
// file has the same NIfTI version as the run.
core::Error writeVolumeMap(const QString &path, const QString &runPath, const std::vector<float> &values,
                           const QString &intent, const QString &description)
{
    core::Result<std::unique_ptr<NiftiReader>> opened = NiftiReader::open(runPath);
    if (!opened)
        return opened.error();
    const std::vector<char> &raw = opened.value()->rawHeader();
    const QByteArray name = path.toUtf8();
    nifti_image *converted = nullptr;
    // The size of the header tells the version: 348 bytes for NIfTI-1, 540 for NIfTI-2.
    if (raw.size() == sizeof(nifti_1_header)) {
        nifti_1_header h;
        std::memcpy(&h, raw.data(), sizeof h);
        converted = nifti_convert_n1hdr2nim(h, name.constData());
    } else {
        nifti_2_header h;
        std::memcpy(&h, raw.data(), sizeof h);
        converted = nifti_convert_n2hdr2nim(h, name.constData());
    }
    if (!converted)
        return core::Error::inFile(runPath, QStringLiteral("the NIfTI library cannot take its header for a map"));
    // The library allocates the image, so it has to be released by nifti_image_free, on the error
    // returns below as well.
    std::unique_ptr<nifti_image, void (*)(nifti_image *)> nim(converted, nifti_image_free);
    // Checked against the three spatial dimensions only, as the header still describes the whole
    // run at this point.
    if (qint64(values.size()) != nim->nx * nim->ny * nim->nz)
        return core::Error::inFile(path, QStringLiteral("%1 values given for a grid of %2 voxels").arg(values.size()).arg(nim->nx * nim->ny * nim->nz));
    // The library keeps each dimension twice, as a named field and in dim[]. Both are set, so that
    // they cannot disagree when the header is encoded.
    nim->ndim = nim->dim[0] = 3;
    nim->nt = nim->dim[4] = 1;
    for (int d = 5; d < 8; ++d)
        nim->dim[d] = 1;
    nim->nu = nim->nv = nim->nw = 1;
    nim->nvox = nim->nx * nim->ny * nim->nz;
    nim->datatype = DT_FLOAT32;
    nim->nbyper = 4;
    nim->swapsize = 4;
    // The values are final, and a slope of 0 tells readers to apply no scaling. The run's own
    // slope would distort the correlations.
    nim->scl_slope = 0;
    nim->scl_inter = 0;
    nim->intent_code = NIFTI_INTENT_NONE;
    std::strncpy(nim->intent_name, intent.toLatin1().constData(), sizeof nim->intent_name - 1);
    std::strncpy(nim->descrip, description.toUtf8().left(79).constData(), sizeof nim->descrip - 1);
    // Starts as an empty range, low above high, that the first finite value replaces. A map with
    // nothing but NaN leaves both infinite, and the display range then becomes 0 to 0.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (const float v : values) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    nim->cal_min = std::isfinite(low) ? low : 0;
    nim->cal_max = std::isfinite(high) ? high : 0;
    // The values are appended below just as they lie in memory, so the header has to state this
    // machine's byte order and not that of the run.
    nim->byteorder = nifti_short_order();

    QByteArray bytes;
    if (raw.size() == sizeof(nifti_1_header)) {
        nifti_1_header h;
        if (nifti_convert_nim2n1hdr(nim.get(), &h) != 0)
            return core::Error::inFile(path, QStringLiteral("the NIfTI library cannot encode the map's header"));
        // This magic marks header and data as sharing one file, whatever form the run had.
        std::memcpy(h.magic, "n+1\0", 4);
        // The 348 bytes of the header and the 4 extension bytes appended below; the data must
        // start exactly here.
        h.vox_offset = 352;
        bytes.append(reinterpret_cast<const char *>(&h), sizeof h);
    } else {
        nifti_2_header h;
        if (nifti_convert_nim2n2hdr(nim.get(), &h) != 0)
            return core::Error::inFile(path, QStringLiteral("the NIfTI library cannot encode the map's header"));
        std::memcpy(h.magic, "n+2\0\r\n\032\n", 8);
        // The same sum for NIfTI-2: 540 + 4.
        h.vox_offset = 544;
        bytes.append(reinterpret_cast<const char *>(&h), sizeof h);
    }
    bytes.append(4, '\0'); // no extensions
    bytes.append(reinterpret_cast<const char *>(values.data()), int(values.size() * sizeof(float)));
    // The name alone decides on compression, and the header and the data go into one gzip stream
    // together.
    if (path.endsWith(QLatin1String(".gz"))) {
        bool ok = false;
        bytes = gzipped(bytes, &ok);
        if (!ok)
            return core::Error::inFile(path, QStringLiteral("cannot be written: zlib could not compress it"));
    }
    return core::saveWholeFile(path, bytes);
}

} // namespace core::maps
