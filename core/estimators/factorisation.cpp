#include "core/estimators/factorisation.h"

#include "core/estimators/parallel.h"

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

// The left-looking factorisation of a block on the calling thread, column by
// column, checking every pivot.
bool factorDiagonal(Eigen::Ref<Eigen::MatrixXd> A, double threshold)
{
    const Eigen::Index b = A.rows();
    for (Eigen::Index k = 0; k < b; ++k) {
        if (k > 0)
            A.col(k).tail(b - k).noalias() -= A.block(k, 0, b - k, k) * A.row(k).head(k).transpose();
        const double pivot = A(k, k);
        if (!(pivot > threshold))
            return false; // NaN fails here too
        const double root = std::sqrt(pivot);
        A(k, k) = root;
        A.col(k).tail(b - k - 1) /= root;
    }
    return true;
}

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
        parallelFor(chunks, [&](int c) {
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
        parallelFor(int(tiles.size()), [&](int t) {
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
        const int w = std::min(kInverseBlock, n - j0);
        auto X = U.block(j0, j0, n - j0, w);
        X.topRows(w).setIdentity();
        L.bottomRightCorner(n - j0, n - j0).triangularView<Eigen::Lower>().solveInPlace(X);
    };
    if (n <= kSerialSize) {
        for (int b = 0; b < blocks; ++b)
            solveBlock(b);
    } else {
        parallelFor(blocks, solveBlock);
    }
    return U;
}

} // namespace estimators
