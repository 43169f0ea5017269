#pragma once

#include "core/base/error.h"

#include <Eigen/Core>

namespace core::denoise {
struct Plan;
}

namespace core::maps {

// The design a map's pass over the voxels regresses out of its sums: the
// intercept beside the denoising plan's regressors. The pass is one
// projection of every volume, so a plan with a Butterworth filter or with
// censored volumes is refused; the message says which, and each front end
// adds how its own keys turn it off.
Result<Eigen::MatrixXd> mapDesign(const denoise::Plan &plan);

} // namespace core::maps
