#pragma once

// Shared pieces of the graph measures; not part of the public interface.

#include <Eigen/Dense>

#include <limits>

namespace tessela {
namespace detail {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

inline bool isEdge(float w)
{
    return w > 0.0f; // false for zero, negative and NaN
}

// The symmetric weight matrix of the graph: the upper-triangle entries that are
// edges, mirrored into the lower triangle; 0 elsewhere and on the diagonal.
Eigen::MatrixXf edgeWeights(const Eigen::MatrixXf &W);

// Edge lengths 1/w of the symmetric weight matrix A, infinity
// where there is no edge and 0 on the diagonal.
Eigen::MatrixXf edgeLengths(const Eigen::MatrixXf &A);

// The weighted clustering coefficient (clustering_coeff) of a symmetric
// weight matrix A as edgeWeights gives it.
Eigen::VectorXf clusteringOfWeights(const Eigen::MatrixXf &A);

// All-pairs shortest paths in place (Floyd-Warshall) on a symmetric length matrix.
void shortestPaths(Eigen::MatrixXf &D);

// Sum over ordered pairs i != j of 1/D(i, j); unreachable pairs add 0.
// Overwrites the diagonal of D.
double inverseDistanceSum(Eigen::MatrixXf &D);

// Eigenvalues, ascending, of the symmetric part (X + X^T) / 2 of X zero-padded
// to a square of side max(rows, cols); computed in double precision.
Eigen::VectorXd symmetricEigenvalues(const Eigen::MatrixXf &X);

} // namespace detail
} // namespace tessela
