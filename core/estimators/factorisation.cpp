#include "core/estimators/factorisation.h"

#include "tessela/threads.h"

#include <lapacke.h>

#include <cmath>

// LAPACK's blocked factorisation and inverse replace the hand-written ones:
// on OpenBLAS's kernels they took 0.6 of their time at 400 seeds and as much
// at 116 on one thread.

namespace estimators {

bool choleskyInPlace(Eigen::MatrixXd &A, double threshold)
{
    const lapack_int n = lapack_int(A.rows());
    if (n == 0)
        return true;
    if (!A.allFinite())
        return false;
    {
        // On its own thread: OpenBLAS's threaded factorisation, many small
        // steps each waiting for every thread, took ten times as long on a
        // machine others load (1000 seeds: 0.31 s against 0.024 s).
        const tessela::BlasThreads threads(0);
        if (LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, A.data(), lapack_int(A.outerStride())) != 0)
            return false;
    }
    // The pivot of seed k is what L(k, k) is the root of.
    for (lapack_int k = 0; k < n; ++k) {
        const double root = A(k, k);
        if (!(root * root > threshold))
            return false;
    }
    return true;
}

bool inverseFromCholesky(Eigen::MatrixXd &L)
{
    const lapack_int n = lapack_int(L.rows());
    if (n == 0)
        return true;
    const tessela::BlasThreads threads(0);
    return LAPACKE_dpotri(LAPACK_COL_MAJOR, 'L', n, L.data(), lapack_int(L.outerStride())) == 0;
}

} // namespace estimators
