#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <vector>

// The tangent-space parametrisation of a group's covariance matrices: every
// matrix is whitened by the group's geometric mean M and mapped by the matrix
// logarithm, T_s = logm(M^-1/2 C_s M^-1/2).
namespace estimators {

// f(A) = V f(L) V^T for a symmetric A = V L V^T, made exactly symmetric.
// False when an eigenvalue is not positive (for the functions that need it).
bool matrixLog(const Eigen::MatrixXd &A, Eigen::MatrixXd *out);
bool matrixSqrt(const Eigen::MatrixXd &A, Eigen::MatrixXd *out);
bool matrixInverseSqrt(const Eigen::MatrixXd &A, Eigen::MatrixXd *out);
Eigen::MatrixXd matrixExp(const Eigen::MatrixXd &A);

// The iteration stops once the Frobenius norm of the mean of the whitened
// logarithms (the gradient of the sum of squared distances) is at most this.
constexpr double kGeometricMeanTolerance = 1e-9;
constexpr int kGeometricMeanIterations = 100;

struct GeometricMean
{
    Eigen::MatrixXd mean;
    int iterations = 0;       // updates made from the arithmetic mean
    double gradientNorm = 0;  // at the mean returned
};

// The affine-invariant (Karcher) mean of symmetric positive-definite
// matrices of one size: the minimiser of sum_s |logm(M^-1/2 C_s M^-1/2)|^2,
// by gradient steps M <- M^1/2 expm(step G) M^1/2 with G the mean whitened
// logarithm, from the arithmetic mean, step 1, halved whenever |G| grows.
// An error when there is no matrix, sizes differ, a matrix is not positive
// definite, or the tolerance is not reached within the iterations.
core::Result<GeometricMean> geometricMean(const std::vector<Eigen::MatrixXd> &matrices,
                                          double tolerance = kGeometricMeanTolerance,
                                          int maxIterations = kGeometricMeanIterations);

// T = logm(M^-1/2 C M^-1/2), with M^-1/2 given (from matrixInverseSqrt of the mean).
// False when C is not positive definite.
bool tangentVector(const Eigen::MatrixXd &covariance, const Eigen::MatrixXd &meanInverseSqrt, Eigen::MatrixXf *out);

struct TangentSpace
{
    GeometricMean reference;
    std::vector<Eigen::MatrixXf> vectors; // one per input matrix, in input order
};

// The geometric mean of the covariances and every covariance's tangent vector at it.
core::Result<TangentSpace> tangentSpace(const std::vector<Eigen::MatrixXf> &covariances);

} // namespace estimators
