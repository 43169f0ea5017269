#include "core/estimators/products.h"

#include "tessela/threads.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define WEFTMAP_PRODUCTS_AVX2 1
#endif

namespace estimators {
namespace {

// A micro-tile is 16 seeds (two panels) against 6 seeds: twelve 8-float
// accumulators stay in registers, fed per volume by two loads and six
// broadcasts. Tasks are one row of micro-tiles (16 seeds) against a block of
// 48 seeds, so that a task's data stay in the second-level cache.
constexpr int kRows = 16;
constexpr int kCols = 6;
constexpr int kBlock = 48;
// Float sums run over at most this many volumes before they are added into
// double precision: fewer rounding steps, and the chunk stays in cache.
constexpr std::ptrdiff_t kChunk = 256;
// Multiply-adds per thread: a helper woken for less (about 100 us of work)
// costs more than it saves on a machine that other programs keep busy.
constexpr double kParallelWork = 4.0e6;
// Centring is shared out from this many values on.
constexpr double kParallelCentring = 5.0e5;
// From this many seeds on OpenBLAS's ssyrk (its AVX-512 kernels, packed
// panels) forms the products faster than the kernels below: 1.3x at 400 and
// 1.5x at 1000 seeds; below it they win, having no packing to pay for (2.2x at
// 16, 1.1x at 116; bench_estimators, products/KERNEL/N/1200, one thread).
constexpr int kBlasSeeds = 192;
constexpr int kBlasBlock = 96;

using Sums = double[kCols][kRows];

void tilePortable(const float *a0, const float *a1, const float *const *b, std::ptrdiff_t t0,
                  std::ptrdiff_t t1, Sums &sums)
{
    for (std::ptrdiff_t c0 = t0; c0 < t1; c0 += kChunk) {
        const std::ptrdiff_t c1 = std::min(t1, c0 + kChunk);
        float acc[kCols][kRows] = {};
        for (std::ptrdiff_t t = c0; t < c1; ++t) {
            const float *x0 = a0 + 8 * t;
            const float *x1 = a1 + 8 * t;
            for (int c = 0; c < kCols; ++c) {
                const float y = b[c][8 * t];
                for (int l = 0; l < 8; ++l) {
                    acc[c][l] += x0[l] * y;
                    acc[c][8 + l] += x1[l] * y;
                }
            }
        }
        for (int c = 0; c < kCols; ++c) {
            for (int r = 0; r < kRows; ++r)
                sums[c][r] += double(acc[c][r]);
        }
    }
}

#ifdef WEFTMAP_PRODUCTS_AVX2
// Eigen's own kernels are built for the baseline instruction set only; this
// one is chosen when the processor has AVX2 and FMA.
__attribute__((target("avx2,fma"))) inline void addWidened(double *out, __m256 v)
{
    _mm256_storeu_pd(out, _mm256_add_pd(_mm256_loadu_pd(out), _mm256_cvtps_pd(_mm256_castps256_ps128(v))));
    _mm256_storeu_pd(out + 4, _mm256_add_pd(_mm256_loadu_pd(out + 4), _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))));
}

__attribute__((target("avx2,fma"))) void tileAvx2(const float *a0, const float *a1, const float *const *b,
                                                  std::ptrdiff_t t0, std::ptrdiff_t t1, Sums &sums)
{
    const float *const b0 = b[0], *const b1 = b[1], *const b2 = b[2];
    const float *const b3 = b[3], *const b4 = b[4], *const b5 = b[5];
    for (std::ptrdiff_t c0 = t0; c0 < t1; c0 += kChunk) {
        const std::ptrdiff_t c1 = std::min(t1, c0 + kChunk);
        __m256 s00 = _mm256_setzero_ps(), s01 = s00, s02 = s00, s03 = s00, s04 = s00, s05 = s00;
        __m256 s10 = s00, s11 = s00, s12 = s00, s13 = s00, s14 = s00, s15 = s00;
        for (std::ptrdiff_t t = 8 * c0; t < 8 * c1; t += 8) {
            const __m256 x0 = _mm256_load_ps(a0 + t);
            const __m256 x1 = _mm256_load_ps(a1 + t);
            __m256 y = _mm256_broadcast_ss(b0 + t);
            s00 = _mm256_fmadd_ps(x0, y, s00);
            s10 = _mm256_fmadd_ps(x1, y, s10);
            y = _mm256_broadcast_ss(b1 + t);
            s01 = _mm256_fmadd_ps(x0, y, s01);
            s11 = _mm256_fmadd_ps(x1, y, s11);
            y = _mm256_broadcast_ss(b2 + t);
            s02 = _mm256_fmadd_ps(x0, y, s02);
            s12 = _mm256_fmadd_ps(x1, y, s12);
            y = _mm256_broadcast_ss(b3 + t);
            s03 = _mm256_fmadd_ps(x0, y, s03);
            s13 = _mm256_fmadd_ps(x1, y, s13);
            y = _mm256_broadcast_ss(b4 + t);
            s04 = _mm256_fmadd_ps(x0, y, s04);
            s14 = _mm256_fmadd_ps(x1, y, s14);
            y = _mm256_broadcast_ss(b5 + t);
            s05 = _mm256_fmadd_ps(x0, y, s05);
            s15 = _mm256_fmadd_ps(x1, y, s15);
        }
        addWidened(sums[0], s00);
        addWidened(sums[0] + 8, s10);
        addWidened(sums[1], s01);
        addWidened(sums[1] + 8, s11);
        addWidened(sums[2], s02);
        addWidened(sums[2] + 8, s12);
        addWidened(sums[3], s03);
        addWidened(sums[3] + 8, s13);
        addWidened(sums[4], s04);
        addWidened(sums[4] + 8, s14);
        addWidened(sums[5], s05);
        addWidened(sums[5] + 8, s15);
    }
}

bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}
#endif

// `inverseRoots`: 1 / sqrt(norms_i) per seed for Correlation (NaN for a norm
// of 0), so that an entry costs two products instead of a root and a
// division, which cost more than the products of a short window.
float finishEntry(const Finish &finish, const double *inverseRoots, int i, int j, double g)
{
    double v = g;
    switch (finish.kind) {
    case Finish::Raw:
        break;
    case Finish::Scaled:
        v = (i == j && finish.norms ? finish.norms[i] : g) * finish.scale;
        break;
    case Finish::Correlation:
        if (i == j) {
            v = finish.norms[i] > 0 ? 1.0 : std::numeric_limits<double>::quiet_NaN();
        } else {
            // 0 * NaN when a seed is constant: NaN in its row and column.
            v = g * inverseRoots[i] * inverseRoots[j];
            if (v > 1)
                v = 1;
            else if (v < -1)
                v = -1;
        }
        break;
    }
    return float(finish.sign * v);
}

// Centres 8 seeds at once: `x` holds 8 values per volume, `stride` apart;
// the packed values go to `out` (8 per volume) and their sums of squares to
// `squares`.
template <typename Scalar>
__attribute__((always_inline)) inline void centreLanesPortable(const Scalar *x, std::ptrdiff_t stride, std::ptrdiff_t T,
                                                               const double *weights, double weightSum, float *out,
                                                               double *squares, double *volumeSquares)
{
    double mean[8] = {};
    for (std::ptrdiff_t t = 0; t < T; ++t) {
        const Scalar *v = x + t * stride;
        const double w = weights ? weights[t] : 1.0;
        for (int l = 0; l < 8; ++l)
            mean[l] += w * double(v[l]);
    }
    for (int l = 0; l < 8; ++l)
        mean[l] /= weightSum;
    // Centred in double precision: the rounding of a float mean would shift
    // every volume alike, which the fourth moments of shrinkage do see.
    double sum[8] = {};
    for (std::ptrdiff_t t = 0; t < T; ++t) {
        const Scalar *v = x + t * stride;
        const double root = weights ? std::sqrt(weights[t]) : 1.0;
        double c[8];
        for (int l = 0; l < 8; ++l)
            c[l] = (double(v[l]) - mean[l]) * root;
        double volume = 0;
        for (int l = 0; l < 8; ++l) {
            const float packed = float(c[l]);
            out[8 * t + l] = packed;
            const double square = double(packed) * double(packed);
            sum[l] += square;
            volume += square;
        }
        if (volumeSquares)
            volumeSquares[t] = volume;
    }
    for (int l = 0; l < 8; ++l)
        squares[l] = sum[l];
}

// Built for AVX2 too, chosen at load time where the processor has it.
__attribute__((target_clones("avx2", "default"))) void centreLanes(const float *x, std::ptrdiff_t stride,
                                                                   std::ptrdiff_t T, const double *weights,
                                                                   double weightSum, float *out, double *squares,
                                                                   double *volumeSquares)
{
    centreLanesPortable(x, stride, T, weights, weightSum, out, squares, volumeSquares);
}

__attribute__((target_clones("avx2", "default"))) void centreLanes(const double *x, std::ptrdiff_t stride,
                                                                   std::ptrdiff_t T, const double *weights,
                                                                   double weightSum, float *out, double *squares,
                                                                   double *volumeSquares)
{
    centreLanesPortable(x, stride, T, weights, weightSum, out, squares, volumeSquares);
}

#ifdef WEFTMAP_PRODUCTS_AVX2
// Eight values of one volume as two vectors of doubles.
__attribute__((target("avx2,fma"))) inline void loadLanes(const float *x, __m256d &lo, __m256d &hi)
{
    const __m256 v = _mm256_loadu_ps(x);
    lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
    hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

__attribute__((target("avx2,fma"))) inline void loadLanes(const double *x, __m256d &lo, __m256d &hi)
{
    lo = _mm256_loadu_pd(x);
    hi = _mm256_loadu_pd(x + 4);
}

// centreLanes with the 8 lanes in two vectors of doubles: the compiler keeps
// the portable loop's lanes and the per-volume sum scalar, and centring then
// takes as long as the products at 116 seeds.
template <typename Scalar>
__attribute__((target("avx2,fma"))) void centreLanesAvx2(const Scalar *x, std::ptrdiff_t stride, std::ptrdiff_t T,
                                                         const double *weights, double weightSum, float *out,
                                                         double *squares, double *volumeSquares)
{
    __m256d m0 = _mm256_setzero_pd(), m1 = m0;
    for (std::ptrdiff_t t = 0; t < T; ++t) {
        __m256d lo, hi;
        loadLanes(x + t * stride, lo, hi);
        if (weights) {
            const __m256d w = _mm256_set1_pd(weights[t]);
            lo = _mm256_mul_pd(w, lo);
            hi = _mm256_mul_pd(w, hi);
        }
        m0 = _mm256_add_pd(m0, lo);
        m1 = _mm256_add_pd(m1, hi);
    }
    const __m256d total = _mm256_set1_pd(weightSum);
    m0 = _mm256_div_pd(m0, total);
    m1 = _mm256_div_pd(m1, total);
    __m256d s0 = _mm256_setzero_pd(), s1 = s0;
    for (std::ptrdiff_t t = 0; t < T; ++t) {
        __m256d lo, hi;
        loadLanes(x + t * stride, lo, hi);
        lo = _mm256_sub_pd(lo, m0);
        hi = _mm256_sub_pd(hi, m1);
        if (weights) {
            const __m256d root = _mm256_set1_pd(std::sqrt(weights[t]));
            lo = _mm256_mul_pd(lo, root);
            hi = _mm256_mul_pd(hi, root);
        }
        const __m128 plo = _mm256_cvtpd_ps(lo);
        const __m128 phi = _mm256_cvtpd_ps(hi);
        _mm256_storeu_ps(out + 8 * t, _mm256_set_m128(phi, plo));
        lo = _mm256_cvtps_pd(plo);
        hi = _mm256_cvtps_pd(phi);
        lo = _mm256_mul_pd(lo, lo);
        hi = _mm256_mul_pd(hi, hi);
        s0 = _mm256_add_pd(s0, lo);
        s1 = _mm256_add_pd(s1, hi);
        if (volumeSquares) {
            const __m256d both = _mm256_add_pd(lo, hi);
            const __m128d half = _mm_add_pd(_mm256_castpd256_pd128(both), _mm256_extractf128_pd(both, 1));
            volumeSquares[t] = _mm_cvtsd_f64(_mm_add_sd(half, _mm_unpackhi_pd(half, half)));
        }
    }
    _mm256_storeu_pd(squares, s0);
    _mm256_storeu_pd(squares + 4, s1);
}
#endif

template <typename Scalar>
using Centring = void (*)(const Scalar *, std::ptrdiff_t, std::ptrdiff_t, const double *, double, float *, double *,
                          double *);

// The fastest centring the processor runs for the series' precision.
template <typename Scalar>
Centring<Scalar> centring()
{
#ifdef WEFTMAP_PRODUCTS_AVX2
    if (hasAvx2())
        return centreLanesAvx2<Scalar>;
#endif
    return centreLanes;
}

// The products through the BLAS: the packed values as a volumes x seeds
// matrix, its Gram matrix in tiles of kBlasBlock seeds (ssyrk on the
// diagonal, sgemm below it) and chunks of kChunk volumes, each chunk added
// into double precision as the kernels do. The tiles are the pool's tasks,
// each with OpenBLAS on its own thread: OpenBLAS's own threads, which split
// each call evenly, were held up by any one of them that another program
// preempted.
void blasProducts(const Panels &samples, const Finish &finish, const double *inverseRoots, Eigen::MatrixXf &out)
{
    const int n = samples.seeds();
    const int T = samples.volumes();
    Eigen::MatrixXf columns(T, n);
    const auto unpack = [&](int p) {
        for (int i = 8 * p; i < std::min(n, 8 * p + 8); ++i) {
            const float *lane = samples.panel(p) + i % 8;
            float *column = columns.col(i).data();
            for (int t = 0; t < T; ++t)
                column[t] = lane[8 * std::ptrdiff_t(t)];
        }
    };
    const int panels = (n + 7) / 8;
    const double work = double(n) * double(n) * double(T) / 2;
    tessela::parallel_for(panels, unpack, int(work / kParallelWork) + 1);

    // Tiles of kBlasBlock x kBlasBlock seeds on and below the diagonal.
    const int blocks = (n + kBlasBlock - 1) / kBlasBlock;
    std::vector<std::pair<int, int>> tiles;
    for (int J = 0; J < blocks; ++J) {
        for (int I = J; I < blocks; ++I)
            tiles.emplace_back(I, J);
    }
    tessela::parallel_for(
        int(tiles.size()),
        [&](int index) {
            const int i0 = tiles[size_t(index)].first * kBlasBlock, j0 = tiles[size_t(index)].second * kBlasBlock;
            const int rows = std::min(kBlasBlock, n - i0), width = std::min(kBlasBlock, n - j0);
            Eigen::MatrixXf chunk(rows, width);
            // Double sums only when there is more than one chunk to add up.
            const bool chunked = T > int(kChunk);
            Eigen::MatrixXd sums;
            if (chunked)
                sums = Eigen::MatrixXd::Zero(rows, width);
            const tessela::BlasThreads one(0);
            for (int c0 = 0; c0 < T; c0 += int(kChunk)) {
                const int k = std::min(int(kChunk), T - c0);
                const float *Y = columns.data() + c0;
                if (i0 == j0)
                    cblas_ssyrk(CblasColMajor, CblasLower, CblasTrans, width, k, 1.0f, Y + std::ptrdiff_t(j0) * T,
                                T, 0.0f, chunk.data(), rows);
                else
                    cblas_sgemm(CblasColMajor, CblasTrans, CblasNoTrans, rows, width, k, 1.0f,
                                Y + std::ptrdiff_t(i0) * T, T, Y + std::ptrdiff_t(j0) * T, T, 0.0f, chunk.data(),
                                rows);
                if (!chunked)
                    break;
                for (int j = 0; j < width; ++j) {
                    for (int i = i0 == j0 ? j : 0; i < rows; ++i)
                        sums(i, j) += double(chunk(i, j));
                }
            }
            for (int j = 0; j < width; ++j) {
                for (int i = i0 == j0 ? j : 0; i < rows; ++i) {
                    const double g = chunked ? sums(i, j) : double(chunk(i, j));
                    const float value = finishEntry(finish, inverseRoots, j0 + j, i0 + i, g);
                    out(i0 + i, j0 + j) = value;
                    out(j0 + j, i0 + i) = value;
                }
            }
        },
        int(work / kParallelWork) + 1);
}

} // namespace

Panels::Panels(int seeds, int volumes)
    : seedCount(std::max(seeds, 0))
    , volumeCount(std::max(volumes, 0))
    , panelCount(2 * ((seedCount + 15) / 16))
{
    // Room to move the start to a 64-byte boundary. Unused lanes are zero.
    const std::size_t values = std::size_t(panelCount) * std::size_t(volumeCount) * 8 + 16;
    storage.reset(new float[values]);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage.get());
    base = storage.get() + ((64 - address % 64) % 64) / sizeof(float);
    const int full = seedCount / 8;
    std::fill(panel(full), panel(panelCount), 0.0f);
}

CentredSeries::CentredSeries(const SeriesF &series, const Eigen::VectorXd &weights, bool perVolume)
    : samples(int(series.rows()), int(series.cols()))
    , squares(Eigen::VectorXd::Zero(series.rows()))
{
    centre<float>(series, weights, perVolume);
}

CentredSeries::CentredSeries(const SeriesD &series, const Eigen::VectorXd &weights, bool perVolume)
    : samples(int(series.rows()), int(series.cols()))
    , squares(Eigen::VectorXd::Zero(series.rows()))
{
    centre<double>(series, weights, perVolume);
}

template <typename Scalar>
void CentredSeries::centre(const Eigen::Ref<const Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>> &series,
                           const Eigen::VectorXd &weights, bool perVolume)
{
    const int n = int(series.rows());
    const int T = int(series.cols());
    const std::ptrdiff_t stride = series.outerStride();
    const bool weighted = weights.size() == T && T > 0;
    weightSum = weighted ? weights.sum() : double(T);
    weightSquares = weighted ? weights.squaredNorm() : double(T);
    const int panels = (n + 7) / 8;
    if (perVolume)
        panelVolumeSquares = Eigen::MatrixXd::Zero(T, panels);
    const Centring<Scalar> centreEight = centring<Scalar>();

    // `volumeWeights` null for weight 1 each, `total` their sum.
    const auto centreAll = [&](const double *volumeWeights, double total) {
        auto centrePanel = [&](int p) {
            const int first = 8 * p;
            const int lanes = std::min(8, n - first);
            double sums[8];
            if (lanes == 8) {
                centreEight(series.data() + first, stride, T, volumeWeights, total, samples.panel(p), sums,
                            perVolume ? panelVolumeSquares.col(p).data() : nullptr);
            } else {
                // The last seeds, padded to 8 for the kernel; the padding is centred to zero.
                Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> padded =
                    Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>::Zero(8, T);
                padded.topRows(lanes) = series.middleRows(first, lanes);
                centreEight(padded.data(), 8, T, volumeWeights, total, samples.panel(p), sums,
                            perVolume ? panelVolumeSquares.col(p).data() : nullptr);
            }
            for (int l = 0; l < lanes; ++l)
                squares[first + l] = sums[l];
        };
        if (double(n) * double(T) >= kParallelCentring) {
            tessela::parallel_for(panels, centrePanel);
        } else {
            for (int p = 0; p < panels; ++p)
                centrePanel(p);
        }
    };
    centreAll(weighted ? weights.data() : nullptr, weightSum);

    // The products are summed in single precision: values so large that
    // they overflow it, or so small that they fall below its normal range
    // (a run scaled by scl_slope 1e38 or 1e-45), are centred again times a
    // power of two, which is exact. Correlations do not see it; the scaled
    // estimators divide it out (`scale`).
    const auto comfortable = [](double sum) { return sum == 0 || (sum >= 0x1p-64 && sum <= 0x1p64); };
    if (std::all_of(squares.data(), squares.data() + n, comfortable))
        return;
    double largest = 0;
    for (int i = 0; i < n; ++i) {
        double mean = 0;
        for (int t = 0; t < T; ++t)
            mean += (weighted ? weights[t] : 1.0) * double(series(i, t));
        mean /= weightSum;
        for (int t = 0; t < T; ++t)
            largest = std::max(largest, std::abs(double(series(i, t)) - mean) * (weighted ? std::sqrt(weights[t]) : 1.0));
    }
    if (!(largest > 0) || !std::isfinite(largest))
        return;
    scale = std::ldexp(1.0, -std::ilogb(largest));
    // Weights times scale^2 (a power of four) leave the means as they are and
    // multiply the roots of the weights by the scale.
    const Eigen::VectorXd scaled = (weighted ? weights : Eigen::VectorXd::Ones(T)) * (scale * scale);
    centreAll(scaled.data(), weightSum * scale * scale);
}

void symmetricProducts(const Panels &samples, const Finish &finish, Eigen::MatrixXf &out, bool lowerTriangular,
                       Kernel kernel)
{
    const int n = samples.seeds();
    const std::ptrdiff_t T = samples.volumes();
    out.resize(n, n);
    if (n == 0)
        return;

    std::vector<double> inverseRoots;
    if (finish.kind == Finish::Correlation) {
        inverseRoots.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            inverseRoots[std::size_t(i)] =
                finish.norms[i] > 0 ? 1.0 / std::sqrt(finish.norms[i]) : std::numeric_limits<double>::quiet_NaN();
    }
    if (kernel == Kernel::Blas || (kernel == Kernel::Best && n >= kBlasSeeds && T > 0)) {
        blasProducts(samples, finish, inverseRoots.data(), out);
        return;
    }

    auto tile = tilePortable;
#ifdef WEFTMAP_PRODUCTS_AVX2
    if ((kernel == Kernel::Best || kernel == Kernel::Hand) && hasAvx2())
        tile = tileAvx2;
#endif

    // Tasks: one row group of 16 seeds against one block of 48 seeds, only
    // where the block reaches the diagonal or lies above it.
    struct Task
    {
        int rowGroup;
        int block;
    };
    std::vector<Task> tasks;
    const int groups = (n + kRows - 1) / kRows;
    const int blocks = (n + kBlock - 1) / kBlock;
    for (int g = 0; g < groups; ++g) {
        for (int b = 0; b < blocks; ++b) {
            if (b * kBlock + kBlock - 1 >= g * kRows)
                tasks.push_back({g, b});
        }
    }

    auto run = [&](int index) {
        const Task task = tasks[std::size_t(index)];
        const int i0 = task.rowGroup * kRows;
        const float *a0 = samples.panel(2 * task.rowGroup);
        const float *a1 = samples.panel(2 * task.rowGroup + 1);
        const int jEnd = std::min(n, (task.block + 1) * kBlock);
        for (int j0 = task.block * kBlock; j0 < jEnd; j0 += kCols) {
            if (j0 + kCols - 1 < i0)
                continue; // wholly below the diagonal: the mirror of another tile
            const float *b[kCols];
            for (int c = 0; c < kCols; ++c) {
                const int j = std::min(j0 + c, n - 1);
                b[c] = samples.panel(j / 8) + j % 8;
            }
            Sums sums = {};
            const std::ptrdiff_t t0 = lowerTriangular ? std::min<std::ptrdiff_t>(std::max(i0, j0), T) : 0;
            tile(a0, a1, b, t0, T, sums);
            for (int c = 0; c < kCols && j0 + c < n; ++c) {
                const int j = j0 + c;
                for (int r = 0; r < kRows && i0 + r <= j; ++r) {
                    const int i = i0 + r;
                    const float value = finishEntry(finish, inverseRoots.data(), i, j, sums[c][r]);
                    out(i, j) = value;
                    out(j, i) = value;
                }
            }
        }
    };

    const double work = 0.5 * double(n) * double(n) * double(T);
    if (work >= kParallelWork) {
        tessela::parallel_for(int(tasks.size()), run, int(work / kParallelWork));
    } else {
        for (int i = 0; i < int(tasks.size()); ++i)
            run(i);
    }
}

} // namespace estimators
