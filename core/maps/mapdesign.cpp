/*
 * Turns a denoising plan into one regression matrix: plans that a single projection over all
 * volumes cannot express are refused first, then an intercept is put before the plan's regressors.
 */
#include "core/maps/mapdesign.h"

#include "core/denoise/denoiser.h"

namespace core::maps {

Result<Eigen::MatrixXd> mapDesign(const denoise::Plan &plan)
{
    if (!plan.sections.empty())
        return Error::plain(QStringLiteral("seed maps take no Butterworth filter (the voxels are denoised by one "
                                           "projection)"));
    if (plan.censored > 0)
        return Error::plain(QStringLiteral("censoring leaves out %1 of the run's %2 volumes, but seed maps take "
                                           "every volume")
                                .arg(plan.censored)
                                .arg(plan.volumes));
    Eigen::MatrixXd design(plan.volumes, 1 + plan.design.cols());
    design.col(0).setOnes();
    // Needs plan.design to have plan.volumes rows; without regressors the intercept stands alone.
    design.rightCols(plan.design.cols()) = plan.design;
    return design;
}

} // namespace core::maps
