#pragma once

#include "core/denoise/confounds.h"
#include "core/denoise/options.h"
#include "core/base/error.h"

#include <Eigen/Core>

#include <QString>
#include <QVector>

#include <vector>

namespace core::denoise {

// Framewise displacement (Power et al. 2012, NeuroImage 59:2142):
// FD_t = |dx_t| + |dy_t| + |dz_t| + r (|da_t| + |db_t| + |dg_t|), the first
// differences of the three translations (mm) and the three rotations
// (radians) turned into arc length on a sphere of radius r; FD_0 = 0.
// `motion` is volumes x 6 in the order trans_x, trans_y, trans_z, rot_x,
// rot_y, rot_z.
Eigen::VectorXd framewiseDisplacement(const Eigen::MatrixXd &motion, double radiusMm = 50);

// The run's FD, per volume: the table's framewise_displacement column (its
// n/a first cell as 0), else computed from the six motion columns. An error
// naming the file and the columns when it has neither. *source, when
// given, says which: "framewise_displacement" or "trans_*, rot_* (50 mm)".
core::Result<Eigen::VectorXd> runDisplacement(const ConfoundTable &table, double radiusMm, QString *source = nullptr);

// The volumes kept (1) and censored (0). A volume is flagged when its FD
// exceeds the FD threshold or its standardised DVARS exceeds the DVARS
// threshold (an n/a DVARS never does); `before` volumes before it and
// `after` volumes after it are censored with it; then every run of kept
// volumes shorter than minSegment is censored too (when any volume is
// censored); `alsoCensored` are censored whatever their values.
// Either series may be empty when its threshold is 0.
std::vector<char> censorMask(const Eigen::VectorXd &fd, const Eigen::VectorXd &dvars, const Censoring &censoring,
                             int volumes, const QVector<int> &alsoCensored = {});

} // namespace core::denoise
