#include "engine/measures.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Products of centred time courses below this many multiply-adds are done on
// the calling thread; above it, column blocks are shared out.
constexpr double kParallelWork = 4.0e6;

// products(:, j) = centred^T centred(:, j) for every column j, in column blocks.
Eigen::MatrixXf pairProducts(const Eigen::MatrixXf &centred)
{
    const Eigen::Index n = centred.cols();
    Eigen::MatrixXf products(n, n);
    auto block = [&](Eigen::Index first, Eigen::Index count) {
        products.middleCols(first, count).noalias() = centred.transpose() * centred.middleCols(first, count);
    };

    const double work = double(n) * double(n) * double(centred.rows());
    unsigned threads = 1;
    if (work >= kParallelWork) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        threads = unsigned(std::min<double>({double(cores), work / kParallelWork, double(n) / 8.0}));
        threads = std::max(threads, 1u);
    }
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
