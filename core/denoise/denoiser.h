#pragma once

#include "core/denoise/confounds.h"
#include "core/denoise/filters.h"
#include "core/denoise/options.h"
#include "core/base/error.h"

#include <Eigen/Core>

#include <QString>
#include <QStringList>

#include <vector>

// Denoising of a run, planned once from its confounds and the options and
// then applied to any block of its time series (regions, voxels), each
// block on its own, so that voxels can be streamed through it.
//
// The order of the steps keeps filter and regression orthogonal (Hallquist
// et al. 2013, NeuroImage 82:208; Lindquist et al. 2019, Hum Brain Mapp
// 40:2358): a regression after a filter puts back the frequencies the
// filter removed unless the regressors pass the same filter. So:
// - cosine filter: the cosines are columns of the one design beside the
//   confounds and the trend, fitted together;
// - Butterworth filter: the data and every regressor but the intercept are
//   filtered alike, then fitted in one regression.
// Censored volumes leave the fit (the design is fitted on the kept volumes
// only). Before a Butterworth filter, which needs evenly spaced samples,
// they are replaced by the cubic spline through the kept volumes, in the
// data and the regressors alike (Power et al. 2014, NeuroImage 84:320,
// interpolate, filter, then censor; the spline as the field's Python
// toolkit uses).
namespace core::denoise {

struct Plan
{
    int volumes = 0;
    double repetitionTime = 0;
    QStringList columns;          // the confound columns, in design order
    bool detrend = false;
    FilterKind filter = FilterKind::Cosine;
    double highPassHz = 0;
    double lowPassHz = 0;
    int filterOrder = 0;
    Sections sections;            // Butterworth
    int cosines = 0;              // cosine filter
    // Censoring: the FD per volume (empty without a confounds table that
    // gives it) and what gave it; the kept volumes (1) and the censored ones.
    Eigen::VectorXd fd;
    QString fdSource;
    std::vector<char> kept;       // one per volume
    int censored = 0;
    double censoredShare = 0;
    bool excluded = false;        // censored beyond the chosen share: left out of the group step
    double maxCensoredShare = 1;
    // The regressors but the intercept after the filter, each less its mean
    // over the kept volumes, volumes x p, and the operator p x volumes that
    // gives their weights from a time series less its mean (zero at the
    // censored volumes).
    Eigen::MatrixXd design;
    Eigen::MatrixXd fit;

    int keptVolumes() const { return volumes - censored; }
};

// The plan for a run of `volumes` volumes with repetition time
// `repetitionTime` (0 when it has none; filters need one). `table` may be
// null when no confound column, strategy or censoring is asked for. An error
// names the confounds file and its column where they are at fault, else
// has no file (the caller names the run).
core::Result<Plan> planDenoising(const ConfoundTable *table, const DenoiseOptions &options, int volumes,
                                 double repetitionTime);

// The denoised block: `series` (volumes x columns) with the plan's filter
// and regression; every volume has a value (at a censored volume, what the
// fit on the kept volumes leaves there).
Eigen::MatrixXd applyPlan(const Plan &plan, const Eigen::Ref<const Eigen::MatrixXd> &series);

// Plan and apply in one call, for front ends that denoise one block.
core::Result<Eigen::MatrixXd> denoiseSeries(const Eigen::Ref<const Eigen::MatrixXd> &series, const ConfoundTable *table,
                                            const DenoiseOptions &options, double repetitionTime);

// The chosen columns, demeaned over their numeric cells, n/a cells then 0.
// An error names the file when a column holds only n/a.
core::Result<Eigen::MatrixXd> confoundColumns(const ConfoundTable &table, const QStringList &columns);

} // namespace core::denoise
