#pragma once

#include "core/denoise/confounds.h"
#include "core/base/error.h"
#include "core/denoise/options.h"

#include <Eigen/Core>

#include <QStringList>

namespace core::denoise {

// The design regressed out of a run of `volumes` volumes: the intercept; the
// chosen confound columns, each demeaned over its numeric cells with its n/a
// cells then set to 0; optionally the centred linear trend; and for a
// high-pass at f_c the discrete cosines cos(pi (t + 1/2) k / T), t = 0..T-1,
// k = 1..K, K = floor(2 T TR f_c). `table` may be null when no confound
// columns are chosen. Its rows must be the run's volumes.
core::Result<Eigen::MatrixXd> designMatrix(const ConfoundTable *table, const DenoiseOptions &options, int volumes,
                                           double repetitionTime);

// A warning for each of the chosen columns whose values are too large for
// the fit: the sum of their squares (demeaned, as in the design) overflows
// double precision, and every denoised time course would be NaN. It names
// the column, its largest value and that value's line.
QVector<core::Error> unfittableColumns(const ConfoundTable &table, const QStringList &columns);

// What is left of every column of `timeCourses` (volumes x regions) after a
// least-squares fit of `design` in double precision, all columns in one
// factorisation (column-pivoted QR, so collinear confounds do no harm).
Eigen::MatrixXd regressOut(const Eigen::MatrixXd &design, const Eigen::MatrixXd &timeCourses);

} // namespace core::denoise
