#include "core/estimators/factorisation.h"

#include "tessela/threads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace estimators {
namespace {

// Up to this size one unblocked factorisation on the calling thread is fastest.
constexpr int kSerialSize = 128;
constexpr int kBlock = 48;
// Row chunks of the panel solve and tiles of the trailing update.
constexpr int kTile = 48;
// Column blocks of the triangular inverse: narrow, since the first block
// carries the most work and nothing can be shared within it.
constexpr int kInverseBlock = 8;

// Each kernel below is built twice, for the baseline and for AVX2 with FMA,
// and the processor's features choose (a clone for "arch=haswell" would
// serve Intel's Haswell and later only, not other processors with AVX2).
#define WEFTMAP_KERNEL_BODY static inline __attribute__((always_inline))
#define WEFTMAP_KERNEL_PAIR(name, params, args)                                                                      \
    __attribute__((target("avx2,fma"))) auto name##Avx2 params { return name##Body args; }                          \
    auto name##Portable params { return name##Body args; }                                                          \
    auto name params                                                                                                 \
    {                                                                                                                \
        static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");                  \
        return wide ? name##Avx2 args : name##Portable args;                                                        \
    }

// The factorisation of a block on the calling thread, right-looking by
// columns so that every update is a contiguous multiply-add the compiler
// vectorises. Checks every pivot.
WEFTMAP_KERNEL_BODY bool factorColumnsBody(double *A, std::ptrdiff_t stride, int b, double threshold)
{
    for (int k = 0; k < b; ++k) {
        double *column = A + k * stride;
        const double pivot = column[k];
        if (!(pivot > threshold))
            return false; // NaN fails here too
        const double root = std::sqrt(pivot);
        const double inverse = 1.0 / root;
        column[k] = root;
        for (int i = k + 1; i < b; ++i)
            column[i] *= inverse;
        for (int j = k + 1; j < b; ++j) {
            double *target = A + j * stride;
            const double f = column[j];
            for (int i = j; i < b; ++i)
                target[i] -= column[i] * f;
        }
    }
    return true;
}
WEFTMAP_KERNEL_PAIR(factorColumns, (double *A, std::ptrdiff_t stride, int b, double threshold), (A, stride, b, threshold))

bool factorDiagonal(Eigen::Ref<Eigen::MatrixXd> A, double threshold)
{
    return factorColumns(A.data(), A.outerStride(), int(A.rows()), threshold);
}

// Columns j0 to j1 - 1 of U = L^-1 by forward substitution, column after column
// of L (contiguous multiply-adds again); each column of L serves all of the
// block's columns while it is in the first-level cache, in the same order of
// operations per column as one column at a time. U must be zero there beforehand.
WEFTMAP_KERNEL_BODY void inverseColumnsBody(const double *L, std::ptrdiff_t ldl, int n, double *U, std::ptrdiff_t ldu,
                                            int j0, int j1)
{
    for (int j = j0; j < j1; ++j)
        U[j * ldu + j] = 1.0;
    for (int k = j0; k < n; ++k) {
        const double *column = L + k * ldl;
        for (int j = j0; j < j1 && j <= k; ++j) {
            double *x = U + j * ldu;
            const double v = x[k] / column[k];
            x[k] = v;
            for (int i = k + 1; i < n; ++i)
                x[i] -= column[i] * v;
        }
    }
}
WEFTMAP_KERNEL_PAIR(inverseColumns, (const double *L, std::ptrdiff_t ldl, int n, double *U, std::ptrdiff_t ldu, int j0, int j1),
                    (L, ldl, n, U, ldu, j0, j1))

} // namespace

bool choleskyInPlace(Eigen::MatrixXd &A, double threshold)
{
    const int n = int(A.rows());
    if (n <= kSerialSize)
        return factorDiagonal(A, threshold);

    // Right-looking: factor a diagonal block, solve the panel below it, take
    // the panel's products off the trailing matrix (lower triangle only).
    for (int k = 0; k < n; k += kBlock) {
        const int b = std::min(kBlock, n - k);
        if (!factorDiagonal(A.block(k, k, b, b), threshold))
            return false;
        const int rest = n - k - b;
        if (rest == 0)
            break;
        const auto L11 = A.block(k, k, b, b).triangularView<Eigen::Lower>();
        const int chunks = (rest + kTile - 1) / kTile;
        tessela::parallel_for(chunks, [&](int c) {
            const int r0 = k + b + c * kTile;
            const int rows = std::min(kTile, n - r0);
            // L21 = A21 L11^-T
            auto panel = A.block(r0, k, rows, b);
            L11.transpose().solveInPlace<Eigen::OnTheRight>(panel);
        });
        std::vector<std::pair<int, int>> tiles;
        for (int I = 0; I < chunks; ++I) {
            for (int J = 0; J <= I; ++J)
                tiles.emplace_back(I, J);
        }
        tessela::parallel_for(int(tiles.size()), [&](int t) {
            const int r0 = k + b + tiles[std::size_t(t)].first * kTile;
            const int c0 = k + b + tiles[std::size_t(t)].second * kTile;
            const int rows = std::min(kTile, n - r0);
            const int cols = std::min(kTile, n - c0);
            A.block(r0, c0, rows, cols).noalias() -=
                A.block(r0, k, rows, b) * A.block(c0, k, cols, b).transpose();
        });
    }
    return true;
}

Eigen::MatrixXd lowerTriangularInverse(const Eigen::MatrixXd &L)
{
    const int n = int(L.rows());
    Eigen::MatrixXd U = Eigen::MatrixXd::Zero(n, n);
    // Column block J of L^-1 is zero above its first row and solves
    // L(J:, J:) X = I there: blocks are independent.
    const int blocks = (n + kInverseBlock - 1) / kInverseBlock;
    auto solveBlock = [&](int blockIndex) {
        const int j0 = blockIndex * kInverseBlock;
        inverseColumns(L.data(), L.outerStride(), n, U.data(), U.outerStride(), j0,
                       std::min(n, j0 + kInverseBlock));
    };
    if (n <= kSerialSize) {
        for (int b = 0; b < blocks; ++b)
            solveBlock(b);
    } else {
        tessela::parallel_for(blocks, solveBlock);
    }
    return U;
}

} // namespace estimators
