#pragma once

#include <Eigen/Core>

namespace core {

// True for a matrix of two or more nodes without a single number off its
// diagonal: a segment the measure left empty (NaN), which stays so through
// the value treatment. Its graph has no features, tree or filtered connections.
bool leftEmpty(const Eigen::MatrixXf &matrix);

} // namespace core
