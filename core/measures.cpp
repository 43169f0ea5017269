#include "core/measures.h"

#include "tessela/threads.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define WEFTMAP_PRODUCTS_AVX2 1
#endif

namespace {

// Products of centred time courses below this many multiply-adds are done on
// the calling thread; above it, column blocks are shared out.
constexpr double kParallelWork = 4.0e6;

#ifdef WEFTMAP_PRODUCTS_AVX2
__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v)
{
    __m128 sum = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
    sum = _mm_add_ss(sum, _mm_movehdup_ps(sum));
    return _mm_cvtss_f32(sum);
}

// products(i, j) for all i and j0 <= j < j1: dot products of the contiguous
// columns of `centred` (T x n), four rows against two columns at a time so
// that eight sums stay in registers. Eigen's own kernels are built for the
// baseline instruction set only; this one is chosen when the processor has
// AVX2 and FMA.
__attribute__((target("avx2,fma"))) void productsAvx2(const Eigen::MatrixXf &centred, Eigen::Index j0,
                                                      Eigen::Index j1, Eigen::MatrixXf &products)
{
    const Eigen::Index T = centred.rows();
    const Eigen::Index n = centred.cols();
    const Eigen::Index wide = T - T % 8;
    const float *const c = centred.data();
    for (Eigen::Index j = j0; j < j1; j += 2) {
        const bool pair = j + 1 < j1;
        const float *const y0 = c + j * T;
        const float *const y1 = pair ? y0 + T : y0;
        Eigen::Index i = 0;
        for (; i + 4 <= n; i += 4) {
            const float *const x[4] = {c + i * T, c + (i + 1) * T, c + (i + 2) * T, c + (i + 3) * T};
            __m256 s00 = _mm256_setzero_ps(), s01 = s00, s10 = s00, s11 = s00;
            __m256 s20 = s00, s21 = s00, s30 = s00, s31 = s00;
            for (Eigen::Index t = 0; t < wide; t += 8) {
                const __m256 b0 = _mm256_loadu_ps(y0 + t);
                const __m256 b1 = _mm256_loadu_ps(y1 + t);
                __m256 a = _mm256_loadu_ps(x[0] + t);
                s00 = _mm256_fmadd_ps(a, b0, s00);
                s01 = _mm256_fmadd_ps(a, b1, s01);
                a = _mm256_loadu_ps(x[1] + t);
                s10 = _mm256_fmadd_ps(a, b0, s10);
                s11 = _mm256_fmadd_ps(a, b1, s11);
                a = _mm256_loadu_ps(x[2] + t);
                s20 = _mm256_fmadd_ps(a, b0, s20);
                s21 = _mm256_fmadd_ps(a, b1, s21);
                a = _mm256_loadu_ps(x[3] + t);
                s30 = _mm256_fmadd_ps(a, b0, s30);
                s31 = _mm256_fmadd_ps(a, b1, s31);
            }
            float sums[4][2] = {{horizontalSum(s00), horizontalSum(s01)}, {horizontalSum(s10), horizontalSum(s11)},
                                {horizontalSum(s20), horizontalSum(s21)}, {horizontalSum(s30), horizontalSum(s31)}};
            for (int r = 0; r < 4; ++r) {
                for (Eigen::Index t = wide; t < T; ++t) {
                    sums[r][0] += x[r][t] * y0[t];
                    sums[r][1] += x[r][t] * y1[t];
                }
                products(i + r, j) = sums[r][0];
                if (pair)
                    products(i + r, j + 1) = sums[r][1];
            }
        }
        for (; i < n; ++i) {
            const float *const x = c + i * T;
            __m256 s0 = _mm256_setzero_ps(), s1 = s0;
            for (Eigen::Index t = 0; t < wide; t += 8) {
                const __m256 a = _mm256_loadu_ps(x + t);
                s0 = _mm256_fmadd_ps(a, _mm256_loadu_ps(y0 + t), s0);
                s1 = _mm256_fmadd_ps(a, _mm256_loadu_ps(y1 + t), s1);
            }
            float sum0 = horizontalSum(s0), sum1 = horizontalSum(s1);
            for (Eigen::Index t = wide; t < T; ++t) {
                sum0 += x[t] * y0[t];
                sum1 += x[t] * y1[t];
            }
            products(i, j) = sum0;
            if (pair)
                products(i, j + 1) = sum1;
        }
    }
}

bool hasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}
#endif

// products(:, j) = centred^T centred(:, j) for every column j, in column blocks.
Eigen::MatrixXf pairProducts(const Eigen::MatrixXf &centred)
{
    const Eigen::Index n = centred.cols();
    Eigen::MatrixXf products(n, n);
    auto block = [&](Eigen::Index first, Eigen::Index count) {
#ifdef WEFTMAP_PRODUCTS_AVX2
        if (hasAvx2()) {
            productsAvx2(centred, first, first + count, products);
            return;
        }
#endif
        products.middleCols(first, count).noalias() = centred.transpose() * centred.middleCols(first, count);
    };

    const double work = double(n) * double(n) * double(centred.rows());
    unsigned threads = 1;
    if (work >= kParallelWork) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        threads = unsigned(std::min<double>({double(cores), work / kParallelWork, double(n) / 8.0}));
        threads = std::max(threads, 1u);
    }
    const tessela::ExtraThreads extra(threads - 1);
    threads = extra.granted() + 1;
    const Eigen::Index width = (n + Eigen::Index(threads) - 1) / Eigen::Index(threads);
    std::vector<std::thread> pool;
    Eigen::Index first = width;
    for (; first < n; first += width) {
        const Eigen::Index count = std::min(width, n - first);
        try {
            pool.emplace_back(block, first, count);
        } catch (...) {
            break; // no thread to be had: the rest is done here
        }
    }
    block(0, std::min(width, n));
    if (first < n)
        block(first, n - first);
    for (std::thread &thread : pool)
        thread.join();
    return products;
}

} // namespace

Eigen::MatrixXf computeCorrelation(const Eigen::MatrixXf &timeSeries)
{
    const Eigen::Index n = timeSeries.rows();
    const float N = static_cast<float>(timeSeries.cols());

    // One seed per column, so that every time course is contiguous. Mean and
    // spread depend on one seed only and are computed once per seed.
    Eigen::MatrixXf centred = timeSeries.transpose();
    Eigen::VectorXf spread(n);
    for (Eigen::Index r = 0; r < n; ++r) {
        auto x = centred.col(r);
        const float mean = x.sum() / N;
        x.array() -= mean;
        const float squares = x.squaredNorm() / N;
        const float centredMean = x.sum() / N;
        spread[r] = std::sqrt(squares - std::pow(centredMean, 2.0f));
    }

    // e(i, j) = sum_t xc_i[t] xc_j[t], every ordered pair on its own.
    const Eigen::MatrixXf products = pairProducts(centred);
    Eigen::MatrixXf R(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i)
            R(i, j) = products(i, j) / ((N * spread[i]) * spread[j]);
    }
    return R;
}

Eigen::MatrixXf computePartialCorrelation(const Eigen::MatrixXf &timeSeries)
{
    const Eigen::MatrixXf C = computeCorrelation(timeSeries);
    const Eigen::Index n = C.rows();
    if (n == 0)
        return C;
    const Eigen::MatrixXf P = Eigen::PartialPivLU<Eigen::MatrixXf>(C).inverse();
    Eigen::MatrixXf Q(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i)
            Q(i, j) = -P(i, j) / std::sqrt(P(i, i) * P(j, j));
    }
    return Q;
}
