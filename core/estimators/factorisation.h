#pragma once

#include <Eigen/Dense>

// Symmetric positive-definite factorisation for partial correlation, in
// double precision, blocked and shared out on the program's pool when large.
namespace estimators {

// In place: the lower triangle of A (symmetric, diagonal 1) becomes L with
// A = L L^T; what stands above the diagonal is then unspecified. False, with A
// unusable, when a pivot (the variance left of a seed after the seeds before
// it) is not above `threshold` or is not a number.
bool choleskyInPlace(Eigen::MatrixXd &A, double threshold);

// L^-1 of a lower-triangular L with a positive diagonal (zero above the diagonal).
Eigen::MatrixXd lowerTriangularInverse(const Eigen::MatrixXd &L);

} // namespace estimators
