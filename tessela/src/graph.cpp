#include "graph.h"

namespace tessela {
namespace detail {

Eigen::MatrixXf edgeWeights(const Eigen::MatrixXf &W)
{
    const Eigen::Index n = W.rows();
    Eigen::MatrixXf A = Eigen::MatrixXf::Zero(n, n);
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            const float w = W(i, j);
            if (isEdge(w)) {
                A(i, j) = w;
                A(j, i) = w;
            }
        }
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

// The inner loop of Floyd-Warshall, kept free of aliasing so that it
// vectorises; built for wide vector units too where the compiler can.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void relaxColumn(float *__restrict target, const float *__restrict via, float offset, Eigen::Index n)
{
    for (Eigen::Index i = 0; i < n; ++i) {
        const float candidate = via[i] + offset;
        target[i] = candidate < target[i] ? candidate : target[i];
    }
}

} // namespace

void shortestPaths(Eigen::MatrixXf &D)
{
    const Eigen::Index n = D.rows();
    for (Eigen::Index k = 0; k < n; ++k) {
        const float *via = D.col(k).data();
        for (Eigen::Index j = 0; j < n; ++j) {
            // D is symmetric, so D(k, j) is read from the contiguous column k.
            const float offset = via[j];
            if (j == k || !(offset < kInf))
                continue;
            relaxColumn(D.col(j).data(), via, offset, n);
        }
    }
}

double inverseDistanceSum(const Eigen::MatrixXf &D)
{
    const Eigen::Index n = D.rows();
    double sum = 0.0;
    for (Eigen::Index j = 0; j < n; ++j) {
        float column = 0.0f;
        for (Eigen::Index i = 0; i < n; ++i) {
            if (i != j)
                column += 1.0f / D(i, j); // 1/inf = 0 for unreachable pairs
        }
        sum += column;
    }
    return sum;
}

} // namespace detail
} // namespace tessela
