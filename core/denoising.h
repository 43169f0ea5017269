#pragma once

#include "core/base/error.h"
#include "core/denoise/confounds.h"
#include "core/denoise/denoiser.h"
#include "core/denoise/options.h"

#include <Eigen/Core>

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// Denoising for the front ends, by the study file's choices. The batch tool
// and the desktop plan a run's denoising with planRun; Python's
// weftmap.denoise(series, confounds, **keys) denoises one block with
// denoiseWithKeys. The steps and their order: core/denoise/denoiser.h; the
// keys: core/denoisekeys.h; their limits and words: core/validation.h.
namespace core::denoise {

// A run's denoising, planned once.
struct PlannedRun
{
    std::shared_ptr<const Plan> plan; // what the pipeline applies (SubjectData::denoising)
    QJsonObject record;               // subject.json's "denoising" (describePlan)
    // The confound columns too large for the regression, and a run censored
    // beyond "max_censored_share" (it takes no part in the group step).
    QVector<Error> warnings;
};

// The denoising of a run of `volumes` volumes, repetition time
// `repetitionTime` seconds (0 when unknown: filters need one), by `options`
// with the confounds table at `confoundsPath` (empty for none). Options
// outside their limits are refused in the core's words ("FD threshold:
// expected ..."); an error in the table names it (and its line or column);
// an error of the run itself has no file, for the caller to name the run.
Result<PlannedRun> planRun(const DenoiseOptions &options, const QString &confoundsPath, int volumes,
                           double repetitionTime);

// One block denoised.
struct Denoised
{
    Eigen::MatrixXd series;   // volumes x columns, a value at every volume
    std::vector<char> kept;   // per volume: 1 kept, 0 censored (the estimators take the kept ones only)
    QJsonObject record;       // as subject.json's "denoising": columns, cosines, censored volumes, ...
    QVector<Error> warnings;  // as PlannedRun's
    std::shared_ptr<const Plan> plan; // what was applied (its FD, for the quality figures)
};

// `series` (volumes x columns: regions or voxels, in double precision)
// denoised by `keys`, the keys of a study file's "denoise" ({"strategy":
// "36p", "low_pass_hz": 0.1, "fd_threshold": 0.5, ...}), with the run's
// confounds table at `confoundsPath` (empty when the keys read none) and its
// repetition time in seconds (0 when unknown). A key's problem is refused as
// "key: reason" in the study file's words (the first of them; every one:
// readDenoiseKeys); the others as planRun's.
Result<Denoised> denoiseWithKeys(const Eigen::Ref<const Eigen::MatrixXd> &series, const QJsonObject &keys,
                                 const QString &confoundsPath, double repetitionTime);

// The same with a confounds table the caller holds (columns by their
// fMRIPrep names, rows per volume, NaN for n/a), or null for none.
Result<Denoised> denoiseWithKeys(const Eigen::Ref<const Eigen::MatrixXd> &series, const QJsonObject &keys,
                                 const ConfoundTable *table, double repetitionTime);

} // namespace core::denoise
