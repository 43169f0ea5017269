#include "graph.h"

#include "tessela/threads.h"

#include <lapacke.h>

#include <algorithm>

namespace tessela {
namespace detail {

// LAPACK's symmetric eigensolver (OpenBLAS on Debian): for eigenvalues only
// it tridiagonalises with blocked BLAS-3 updates and runs the root-free QR,
// several times faster than Eigen's solver at atlas sizes.
Eigen::VectorXd symmetricEigenvalues(const Eigen::MatrixXf &X)
{
    const Eigen::Index k = std::max(X.rows(), X.cols());
    Eigen::MatrixXd padded = Eigen::MatrixXd::Zero(k, k);
    padded.topLeftCorner(X.rows(), X.cols()) = X.cast<double>();
    // Only the lower triangle is read by the solver.
    Eigen::MatrixXd symmetric = padded;
    symmetric.triangularView<Eigen::StrictlyLower>() = (padded + padded.transpose()) * 0.5;
    Eigen::VectorXd values(k);
    if (k == 0)
        return values;

    // LAPACKE asks for the optimal workspace first: with the minimum (2n + 1)
    // the tridiagonal reduction cannot run blocked and takes half as long again.
    const lapack_int n = lapack_int(k);
    const BlasThreads threads(4.0 * double(n) * double(n) * double(n) / 3.0);
    const lapack_int info = LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'N', 'L', n, symmetric.data(), n, values.data());
    if (info != 0) {
        // Only a failure to converge is possible with finite input; Eigen's
        // solver then gives what it can.
        symmetric.triangularView<Eigen::StrictlyLower>() = (padded + padded.transpose()) * 0.5;
        values = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(symmetric, Eigen::EigenvaluesOnly).eigenvalues();
    }
    return values;
}

} // namespace detail
} // namespace tessela
