/*
 * Turns a group of symmetric positive-definite matrices into tangent vectors at their geometric
 * mean. tangentSpace tests the float inputs, widens them to double, lets geometricMean iterate to
 * the reference and then takes the logarithm of each whitened matrix. The matrix functions share
 * one path: an eigendecomposition, then a rebuild from the mapped eigenvalues. geometricMean calls
 * those two halves itself, so that one decomposition gives both the root and its inverse. Work per
 * matrix runs in parallel, each index writing its own slot, and failures are read out afterwards
 * in input order.
 */
#include "core/estimators/tangent.h"

#include "core/estimators/estimators.h"
#include "tessela/threads.h"

#include <QCoreApplication>

#include <cblas.h>
#include <lapacke.h>

#include <cmath>
#include <functional>
#include <limits>

namespace estimators {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("estimators", text);
}

// A symmetric matrix's eigenvalues and eigenvectors through LAPACK's
// divide-and-conquer solver (dsyevd): at 116 seeds and more several times
// faster than Eigen's QR iteration, on OpenBLAS's BLAS-3 kernels.
struct Spectrum
{
    Eigen::VectorXd values;
    Eigen::MatrixXd vectors;
};

bool decompose(const Eigen::MatrixXd &A, Spectrum *spectrum)
{
    const lapack_int n = lapack_int(A.rows());
    // LAPACK is handed n for both dimensions, so a matrix that is not square must stop here, as
    // must NaN and infinite entries.
    if (A.rows() != A.cols() || !A.allFinite())
        return false;
    // dsyevd works in place: it reads the lower triangle of this copy and overwrites the whole of
    // it with the eigenvectors, one per column, in the order of the ascending eigenvalues.
    spectrum->vectors = A;
    spectrum->values.resize(n);
    if (n == 0)
        return true;
    const tessela::BlasThreads threads(9.0 * double(n) * double(n) * double(n));
    return LAPACKE_dsyevd(LAPACK_COL_MAJOR, 'V', 'L', n, spectrum->vectors.data(), n, spectrum->values.data()) == 0;
}

// V f(L) V^T, made exactly symmetric: A A^T - B B^T with the columns of V
// scaled by the roots of the positive and of the negative f(l), two
// symmetric rank-k updates (half the operations of one general product).
Eigen::MatrixXd valuesMapped(const Spectrum &spectrum, const std::function<double(double)> &f)
{
    const Eigen::MatrixXd &V = spectrum.vectors;
    const int n = int(V.rows());
    // Eigenvalues e, 1 and 1/e under the logarithm give g = 1, 0, -1: the first pass adds one
    // column, the second subtracts one, and the zero belongs to neither.
    const Eigen::VectorXd g = spectrum.values.unaryExpr(f);
    Eigen::MatrixXd F = Eigen::MatrixXd::Zero(n, n);
    for (const double sign : {1.0, -1.0}) {
        int k = 0;
        for (int i = 0; i < n; ++i)
            k += sign * g[i] > 0 ? 1 : 0;
        if (k == 0)
            continue;
        Eigen::MatrixXd scaled(n, k);
        for (int i = 0, c = 0; i < n; ++i) {
            if (sign * g[i] > 0)
                scaled.col(c++) = V.col(i) * std::sqrt(sign * g[i]);
        }
        const tessela::BlasThreads threads(double(n) * double(n) * double(k));
        // The sign is the update's factor and the 1.0 keeps what F already holds, so the second
        // pass subtracts from the first. Only the lower triangle is written, hence the mirroring
        // below.
        cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, k, sign, scaled.data(), n, 1.0, F.data(), n);
    }
    // A NaN of f (the logarithm of a value left at 0) stays a NaN of F.
    for (int i = 0; i < n; ++i) {
        // Comparisons with NaN are false, so both passes above skip such a column; without this
        // test F would look like a valid result that merely lacks it.
        if (std::isnan(g[i]))
            return Eigen::MatrixXd::Constant(n, n, std::numeric_limits<double>::quiet_NaN());
    }
    for (int j = 0; j < n; ++j) {
        for (int i = j + 1; i < n; ++i)
            F(j, i) = F(i, j);
    }
    return F;
}

bool eigenFunction(const Eigen::MatrixXd &A, const std::function<double(double)> &f, bool needsPositive,
                   Eigen::MatrixXd *out)
{
    Spectrum spectrum;
    if (!decompose(A, &spectrum))
        return false;
    // Tested before f is applied, so the logarithm and the inverse root never see zero or a
    // negative value. The size comes first because minCoeff needs at least one element. On failure
    // *out is left as it was.
    if (needsPositive && !(spectrum.values.size() == 0 || spectrum.values.minCoeff() > 0))
        return false;
    *out = valuesMapped(spectrum, f);
    return true;
}

// X Y through the BLAS.
Eigen::MatrixXd product(const Eigen::MatrixXd &X, const Eigen::MatrixXd &Y)
{
    Eigen::MatrixXd P(X.rows(), Y.cols());
    // BLAS does not accept a leading dimension of 0, so empty operands never reach it. With an
    // inner dimension of 0 the product is a sum of no terms, which is zero.
    if (P.size() == 0 || X.cols() == 0)
        return Eigen::MatrixXd::Zero(X.rows(), Y.cols());
    const tessela::BlasThreads threads(2.0 * double(X.rows()) * double(X.cols()) * double(Y.cols()));
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, int(X.rows()), int(Y.cols()), int(X.cols()), 1.0,
                X.data(), int(X.rows()), Y.data(), int(Y.rows()), 0.0, P.data(), int(P.rows()));
    return P;
}

Eigen::MatrixXd whitened(const Eigen::MatrixXd &C, const Eigen::MatrixXd &inverseSqrt)
{
    // Rounding in two general products leaves W slightly asymmetric; averaging it with its
    // transpose makes the two triangles equal again.
    const Eigen::MatrixXd W = product(product(inverseSqrt, C), inverseSqrt);
    return 0.5 * (W + W.transpose());
}

// The lower Cholesky factor of C (dpotrf); false when C is not positive definite.
bool choleskyFactor(const Eigen::MatrixXd &C, Eigen::MatrixXd *L)
{
    *L = C;
    const lapack_int n = lapack_int(C.rows());
    if (n == 0)
        return true;
    if (!C.allFinite())
        return false;
    const tessela::BlasThreads threads(0);
    // dpotrf replaces only the lower triangle, so the strict upper one still holds values of C. L
    // is therefore usable only by routines that read the lower triangle, as dtrmm does in
    // whitenedByFactor.
    return LAPACKE_dpotrf(LAPACK_COL_MAJOR, 'L', n, L->data(), n) == 0;
}

// M^-1/2 C M^-1/2 = X X^T with X = M^-1/2 L for C = L L^T: one triangular
// product and one symmetric rank-n update, half the operations of two
// general products; exactly symmetric.
Eigen::MatrixXd whitenedByFactor(const Eigen::MatrixXd &L, const Eigen::MatrixXd &inverseSqrt)
{
    const int n = int(L.rows());
    Eigen::MatrixXd X = inverseSqrt;
    Eigen::MatrixXd W(n, n);
    if (n == 0)
        return W;
    const tessela::BlasThreads threads(2.0 * double(n) * double(n) * double(n));
    // Multiplies by L from the right in place, turning X from M^-1/2 into M^-1/2 L. Since M^-1/2
    // is symmetric, X X^T is the whitened matrix.
    cblas_dtrmm(CblasColMajor, CblasRight, CblasLower, CblasNoTrans, CblasNonUnit, n, n, 1.0, L.data(), n,
                X.data(), n);
    // The factor 0.0 means that W's uninitialised contents are not read.
    cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, n, 1.0, X.data(), n, 0.0, W.data(), n);
    for (int j = 0; j < n; ++j) {
        for (int i = j + 1; i < n; ++i)
            W(j, i) = W(i, j);
    }
    return W;
}

} // namespace

bool matrixLog(const Eigen::MatrixXd &A, Eigen::MatrixXd *out)
{
    return eigenFunction(A, [](double v) { return std::log(v); }, true, out);
}

bool matrixSqrt(const Eigen::MatrixXd &A, Eigen::MatrixXd *out)
{
    return eigenFunction(A, [](double v) { return std::sqrt(v); }, true, out);
}

bool matrixInverseSqrt(const Eigen::MatrixXd &A, Eigen::MatrixXd *out)
{
    return eigenFunction(A, [](double v) { return 1.0 / std::sqrt(v); }, true, out);
}

Eigen::MatrixXd matrixExp(const Eigen::MatrixXd &A)
{
    Eigen::MatrixXd out;
    // The result is not checked: if the decomposition fails, the matrix returned is still 0 x 0.
    // Callers must pass a square, finite, symmetric matrix; geometricMean tests its gradient's
    // norm before it gets here.
    eigenFunction(A, [](double v) { return std::exp(v); }, false, &out);
    return out;
}

core::Result<GeometricMean> geometricMean(const std::vector<Eigen::MatrixXd> &matrices, double tolerance,
                                          int maxIterations)
{
    if (matrices.empty())
        return core::Error::plain(tr("There is no covariance matrix to average."));
    const Eigen::Index n = matrices.front().rows();
    for (const Eigen::MatrixXd &C : matrices) {
        // n is the first matrix's row count, so the first matrix is tested for squareness too: a 3
        // x 4 one is reported as 3 and 4.
        if (C.rows() != n || C.cols() != n)
            return core::Error::plain(tr("The covariance matrices differ in size (%1 and %2 seeds).")
                                          .arg(n)
                                          .arg(C.rows() != n ? C.rows() : C.cols()));
    }

    GeometricMean result;
    result.mean = Eigen::MatrixXd::Zero(n, n);
    for (const Eigen::MatrixXd &C : matrices)
        result.mean += C;
    result.mean /= double(matrices.size());

    const int count = int(matrices.size());
    std::vector<Eigen::MatrixXd> logs(matrices.size());
    // char rather than bool, because std::vector<bool> packs its elements into shared words, and
    // parallel writes to neighbouring elements would race.
    std::vector<char> valid(matrices.size());
    // Each matrix's Cholesky factor, once: the whitening of every step uses it.
    std::vector<Eigen::MatrixXd> factors(matrices.size());
    tessela::parallel_for(count, [&](int s) {
        valid[std::size_t(s)] = choleskyFactor(matrices[std::size_t(s)], &factors[std::size_t(s)]);
    });
    for (int s = 0; s < count; ++s) {
        if (!valid[std::size_t(s)])
            return core::Error::plain(tr("Covariance matrix %1 of %2 is not positive definite.")
                                          .arg(s + 1)
                                          .arg(count));
    }
    double step = 1.0;
    double previousNorm = std::numeric_limits<double>::infinity();
    // The loop ends only through its returns. For the 1 x 1 matrices 1 and 4 the start is 2.5, the
    // logarithms are ln 0.4 and ln 1.6 and their mean is ln 0.8; the full step gives 2.5 * 0.8 =
    // 2, the geometric mean.
    for (int iteration = 0;; ++iteration) {
        // The root and its inverse from one decomposition of the mean.
        Spectrum spectrum;
        if (!decompose(result.mean, &spectrum) || !(n == 0 || spectrum.values.minCoeff() > 0))
            return core::Error::plain(tr("A covariance matrix is not positive definite."));
        const Eigen::MatrixXd root = valuesMapped(spectrum, [](double v) { return std::sqrt(v); });
        const Eigen::MatrixXd inverseRoot = valuesMapped(spectrum, [](double v) { return 1.0 / std::sqrt(v); });
        tessela::parallel_for(count, [&](int s) {
            valid[std::size_t(s)] = matrixLog(whitenedByFactor(factors[std::size_t(s)], inverseRoot), &logs[std::size_t(s)]);
        });
        // Summed in input order, so that the mean does not depend on the threads.
        Eigen::MatrixXd gradient = Eigen::MatrixXd::Zero(n, n);
        for (int s = 0; s < count; ++s) {
            if (!valid[std::size_t(s)])
                return core::Error::plain(tr("Covariance matrix %1 of %2 is not positive definite.")
                                              .arg(s + 1)
                                              .arg(count));
            gradient += logs[std::size_t(s)];
        }
        gradient /= double(count);
        const double norm = gradient.norm();
        // Recorded before any return below, so that the norm and the count belong to the mean that
        // is returned.
        result.gradientNorm = norm;
        result.iterations = iteration;
        // A NaN norm would fail every comparison that follows and be taken for slow convergence.
        if (!std::isfinite(norm))
            return core::Error::plain(tr("The geometric mean of the covariance matrices is not a number."));
        if (norm <= tolerance)
            return result;
        // Comes after the convergence test, so the mean from the last allowed update is still
        // judged: 100 updates go with up to 101 gradients.
        if (iteration == maxIterations)
            return core::Error::plain(tr("The geometric mean of the covariance matrices did not converge within "
                                         "%1 iterations (gradient norm %2, tolerance %3).")
                                          .arg(maxIterations)
                                          .arg(norm, 0, 'g', 3)
                                          .arg(tolerance, 0, 'g', 3));
        // previousNorm is the smallest norm so far, not the last one. Norms 0.5, 0.2, 0.3, 0.25
        // halve the step twice, to 0.25, because 0.25 still exceeds 0.2. The update that raised
        // the norm is kept.
        if (norm > previousNorm)
            step /= 2;
        else
            previousNorm = norm;
        const Eigen::MatrixXd next = product(product(root, matrixExp(step * gradient)), root);
        // The next decomposition reads only the lower triangle, so rounding differences between
        // the triangles are averaged out first.
        result.mean = 0.5 * (next + next.transpose());
    }
}

bool tangentVector(const Eigen::MatrixXd &covariance, const Eigen::MatrixXd &meanInverseSqrt, Eigen::MatrixXf *out)
{
    Eigen::MatrixXd log;
    // Whitening and logarithm stay in double; only the finished vector is rounded to float. When
    // this fails, *out is not touched.
    if (!matrixLog(whitened(covariance, meanInverseSqrt), &log))
        return false;
    *out = log.cast<float>();
    return true;
}

core::Result<TangentSpace> tangentSpace(const std::vector<Eigen::MatrixXf> &covariances)
{
    std::vector<Eigen::MatrixXd> inputs;
    inputs.reserve(covariances.size());
    for (std::size_t s = 0; s < covariances.size(); ++s) {
        // The same test as partial correlation's, so that a matrix that float
        // input leaves singular is refused however its eigenvalues round.
        const Eigen::MatrixXf &C = covariances[s];
        // Matrices of the wrong shape skip this test and go on to geometricMean, whose error names
        // the sizes. An empty list also gets its error there.
        if (C.rows() == C.cols() && C.rows() == covariances.front().rows() && !positiveDefinite(C))
            return core::Error::plain(tr("Covariance matrix %1 of %2 is not positive definite.")
                                          .arg(s + 1)
                                          .arg(covariances.size()));
        inputs.push_back(C.cast<double>());
    }
    core::Result<GeometricMean> mean = geometricMean(inputs);
    if (!mean)
        return mean.error();
    TangentSpace space;
    space.reference = std::move(mean).value();
    Eigen::MatrixXd inverseRoot;
    // Computed once, then only read by the parallel loop below.
    if (!matrixInverseSqrt(space.reference.mean, &inverseRoot))
        return core::Error::plain(tr("The geometric mean of the covariance matrices is not positive definite."));
    space.vectors.resize(inputs.size());
    std::vector<char> valid(inputs.size());
    tessela::parallel_for(int(inputs.size()), [&](int s) {
        valid[std::size_t(s)] = tangentVector(inputs[std::size_t(s)], inverseRoot, &space.vectors[std::size_t(s)]);
    });
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        if (!valid[s])
            return core::Error::plain(tr("Covariance matrix %1 of %2 is not positive definite.")
                                          .arg(s + 1)
                                          .arg(inputs.size()));
    }
    return space;
}

} // namespace estimators
