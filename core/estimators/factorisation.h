#pragma once

#include <Eigen/Dense>

// Symmetric positive-definite factorisation for partial correlation, in
// double precision, through LAPACK (OpenBLAS's blocked dpotrf and dpotri).
namespace estimators {

// In place: the lower triangle of A (symmetric, diagonal 1) becomes L with
// A = L L^T; what stands above the diagonal is then unspecified. False, with A
// unusable, when a pivot (the variance left of a seed after the seeds before
// it) is not above `threshold` or is not a number.
bool choleskyInPlace(Eigen::MatrixXd &A, double threshold);

// In place: the lower triangle of L (from choleskyInPlace) becomes the lower
// triangle of (L L^T)^-1. False when LAPACK cannot invert it.
bool inverseFromCholesky(Eigen::MatrixXd &L);

} // namespace estimators
