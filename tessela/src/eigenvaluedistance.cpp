#include "graph.h"

#include <algorithm>
#include <cstddef>
#include <vector>

extern "C" void ssyrk_(const char *uplo, const char *trans, const int *n, const int *k, const float *alpha,
                       const float *a, const int *lda, const float *beta, float *c, const int *ldc,
                       std::size_t uploLength, std::size_t transLength);

// LAPACK's symmetric eigensolver (OpenBLAS on Debian): for eigenvalues only
// it tridiagonalises with blocked BLAS-3 updates and runs the root-free QR,
// several times faster than Eigen's solver at atlas sizes.
extern "C" void dsyevd_(const char *jobz, const char *uplo, const int *n, double *a, const int *lda, double *w,
                        double *work, const int *lwork, int *iwork, const int *liwork, int *info,
                        std::size_t jobzLength, std::size_t uploLength);

namespace tessela {
namespace detail {

void lowerSquare(const Eigen::MatrixXf &R, Eigen::MatrixXf &S)
{
    const int n = int(R.rows()), k = int(R.cols());
    S.resize(n, n);
    if (n == 0)
        return;
    const float one = 1.0f, zero = 0.0f;
    const int lda = std::max(1, n);
    ssyrk_("L", "N", &n, &k, &one, R.data(), &lda, &zero, S.data(), &lda, 1, 1);
}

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
    // The workspace is asked for first: with the minimum (2n + 1) the
    // tridiagonal reduction cannot run blocked and takes half as long again.
    int lwork = -1, liwork = -1, info = 0;
    double optimalWork = 0.0;
    int optimalIwork = 0;
    dsyevd_("N", "L", &n, symmetric.data(), &n, values.data(), &optimalWork, &lwork, &optimalIwork, &liwork, &info,
            1, 1);
    lwork = std::max(2 * n + 1, int(optimalWork));
    liwork = std::max(1, optimalIwork);
    std::vector<double> work(static_cast<size_t>(lwork));
    std::vector<int> iwork(static_cast<size_t>(liwork));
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
