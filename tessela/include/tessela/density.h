#pragma once

// Proportional thresholds and features swept over densities.

#include "tessela/tessela.h"

#include <functional>
#include <string>
#include <vector>

namespace tessela {
namespace density {

// Keeps the round(density x n(n-1)/2) strongest edges (all of them when there
// are fewer), equal weights taken in (i, j) order; returns their symmetric
// weight matrix, zero elsewhere and on the diagonal. density is clamped to [0, 1].
TESSELA_EXPORT Eigen::MatrixXf proportional_threshold(const Eigen::MatrixXf &W, double density);

// from, from + step, ... up to `to` (included when it is reached within
// rounding). Empty, with the reason in `error`, unless 0 < from <= to <= 1 and step > 0.
TESSELA_EXPORT std::vector<double> steps(double from, double to, double step, std::string &error);

// Area under the piecewise-linear curve through (x_k, y_k) (trapezoid rule);
// 0 for fewer than two points. NaN values make it NaN.
TESSELA_EXPORT double area_under_curve(const std::vector<double> &x, const std::vector<double> &y);

// A feature of a graph: one value per node, or one value for the graph.
using Feature = std::function<Eigen::VectorXf(const Eigen::MatrixXf &)>;

struct Sweep
{
    std::vector<double> densities;
    Eigen::MatrixXf values;  // one row per density, one column per value of the feature
    Eigen::VectorXf area;    // area under each column's curve over the densities
};

// The feature at every density (thresholded graphs computed in parallel, on
// up to `threads` threads, 0 for every core).
TESSELA_EXPORT Sweep sweep(const Eigen::MatrixXf &W, const std::vector<double> &densities, const Feature &feature,
                           int threads = 0);

} // namespace density
} // namespace tessela
