#pragma once

// Louvain modularity maximisation; not part of the public interface.

#include <Eigen/Dense>

namespace tessela {
namespace detail {

// Community of each node of the symmetric weight matrix A (zero diagonal,
// weights >= 0) found by the Louvain method at the given resolution; nodes
// are visited in an order shuffled by the seed. Labels are arbitrary.
Eigen::VectorXi louvain(const Eigen::MatrixXf &A, double resolution, unsigned seed);

} // namespace detail
} // namespace tessela
