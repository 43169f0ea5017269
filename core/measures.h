#pragma once

#include <Eigen/Dense>

#include <functional>

// A connectivity measure: seeds x volumes time courses in, seeds x seeds out.
using MeasureFunction = std::function<Eigen::MatrixXf(const Eigen::MatrixXf &)>;

// Pearson correlation of every ordered pair of rows, population normalisation.
// Each entry is computed on its own: nothing is symmetrised, the diagonal is
// whatever the arithmetic gives (1 within rounding). A constant row yields NaN
// in its row and column.
Eigen::MatrixXf computeCorrelation(const Eigen::MatrixXf &timeSeries);

// Partial correlation from the inverse P of the correlation matrix (LU with
// partial pivoting, no regularisation): Q(i, j) = -P(i, j) / sqrt(P(i, i) P(j, j)),
// diagonal included (so -1 there). Singular input passes through unchecked.
Eigen::MatrixXf computePartialCorrelation(const Eigen::MatrixXf &timeSeries);
