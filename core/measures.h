#pragma once

#include "core/estimators/estimators.h"

#include <Eigen/Dense>

#include <functional>

// A connectivity measure: seeds x volumes time courses in (the pipeline's,
// in double precision), seeds x seeds out.
using MeasureFunction = std::function<Eigen::MatrixXf(const Eigen::MatrixXd &)>;

// The measures of one segment without options, through the estimators
// (core/estimators/estimators.h), which say how each is computed. Every
// matrix is exactly symmetric; a segment the estimator refuses (fewer than 3
// volumes; for partial correlation not more volumes than seeds, or a
// correlation matrix that is not positive definite) gives a matrix of NaN.

// Pearson correlation, diagonal 1. A constant row yields NaN in its row and column.
Eigen::MatrixXf computeCorrelation(const estimators::SeriesF &timeSeries);
Eigen::MatrixXf computeCorrelation(const estimators::SeriesD &timeSeries);

// Partial correlation from the Cholesky factorisation of the correlation
// matrix: Q(i, j) = -P(i, j) / sqrt(P(i, i) P(j, j)) with P its inverse,
// diagonal included (so -1 there).
Eigen::MatrixXf computePartialCorrelation(const estimators::SeriesF &timeSeries);
Eigen::MatrixXf computePartialCorrelation(const estimators::SeriesD &timeSeries);

// Sample covariance, divisor T - 1.
Eigen::MatrixXf computeCovariance(const estimators::SeriesF &timeSeries);
Eigen::MatrixXf computeCovariance(const estimators::SeriesD &timeSeries);
