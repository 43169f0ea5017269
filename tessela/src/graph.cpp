#include "graph.h"

namespace tessela {
namespace detail {

Eigen::MatrixXf edgeWeights(const Eigen::MatrixXf &W)
{
    // Mirrored in place: the sum of the triangle and its transpose would hold
    // a second n x n matrix for the moment, in every thread of small_world.
    const Eigen::Index n = W.rows();
    Eigen::MatrixXf A(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const auto column = W.col(j).head(j).array();
        A.col(j).head(j) = (column > 0.0f).select(column, 0.0f).matrix();
        A(j, j) = 0.0f;
        for (Eigen::Index i = 0; i < j; ++i)
            A(j, i) = A(i, j);
    }
    return A;
}

Eigen::MatrixXf edgeLengths(const Eigen::MatrixXf &A)
{
    const Eigen::Index n = A.rows();
    Eigen::MatrixXf L(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i) {
            const float w = A(i, j);
            L(i, j) = w > 0.0f ? 1.0f / w : kInf;
        }
        L(j, j) = 0.0f;
    }
    return L;
}

namespace {

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TESSELA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TESSELA_WIDE_VECTORS
#endif

// The inner loop of Floyd-Warshall, free of aliasing so that it vectorises.
inline void relaxColumn(float *__restrict target, const float *__restrict via, float offset, Eigen::Index n)
{
    for (Eigen::Index i = 0; i < n; ++i) {
        const float candidate = via[i] + offset;
        target[i] = candidate < target[i] ? candidate : target[i];
    }
}

// Built for wide vector units too, where the processor has them.
TESSELA_WIDE_VECTORS
void floydWarshall(float *D, Eigen::Index n)
{
    for (Eigen::Index k = 0; k < n; ++k) {
        const float *via = D + k * n;
        for (Eigen::Index j = 0; j < n; ++j) {
            // D is symmetric, so D(k, j) is read from the contiguous column k.
            const float offset = via[j];
            if (j == k || !(offset < kInf))
                continue;
            relaxColumn(D + j * n, via, offset, n);
        }
    }
}

} // namespace

void shortestPaths(Eigen::MatrixXf &D)
{
    floydWarshall(D.data(), D.rows());
}

double inverseDistanceSum(Eigen::MatrixXf &D)
{
    // An infinite diagonal drops the pairs (i, i) from the sum without a branch.
    D.diagonal().setConstant(kInf);
    double sum = 0.0;
    for (Eigen::Index j = 0; j < D.cols(); ++j)
        sum += D.col(j).array().inverse().sum(); // 1/inf = 0 for unreachable pairs
    return sum;
}

} // namespace detail
} // namespace tessela
