#include "graph.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// LAPACK's symmetric eigensolver (OpenBLAS on Debian): for eigenvalues only
// it tridiagonalises with blocked BLAS-3 updates and runs the root-free QR,
// several times faster than Eigen's solver at atlas sizes.
extern "C" void dsyevd_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w,
                        double *work, const int *lwork, int *iwork, const int *liwork, int *info,
                        std::size_t jobzLength, std::size_t uploLength);

namespace tessela {
namespace detail {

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

    const int n = int(k);
    int lwork = 2 * n + 1;
    int liwork = 1;
    std::vector<double> work(static_cast<size_t>(lwork));
    std::vector<int> iwork(static_cast<size_t>(liwork));
    int info = 0;
    dsyevd_("N", "L", &n, symmetric.data(), &n, values.data(), work.data(), &lwork, iwork.data(), &liwork, &info,
            1, 1);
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
