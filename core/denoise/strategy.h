#pragma once

#include "core/denoise/confounds.h"
#include "core/denoise/options.h"
#include "core/base/error.h"

#include <QString>
#include <QStringList>

// The published confound strategies over fMRIPrep's column names.
namespace core::denoise {

// The parameters a named strategy starts from (the presets of the field's
// Python toolkit, and 36P of Satterthwaite et al. 2013):
//   simple     motion full, wm_csf basic
//   scrubbing  motion full, wm_csf full, FD > 0.2 mm, std DVARS > 3, segments of 5
//   compcor    motion full, anatomical CompCor (combined mask), all components
//   aroma      wm_csf basic, the run already non-aggressively denoised
//   36p        motion full, wm_csf full, global signal full
// Every named strategy leaves out non-steady-state volumes.
Strategy presetStrategy(StrategyName name);
Censoring presetCensoring(StrategyName name);

// The columns the strategy takes from the table, in the table's order; an
// error naming the file and the first column it lacks ("needs column
// \"csf_power2\" (wm_csf full), which the file lacks"). The 50 % variance
// rule reads the table's JSON sidecar, whose absence is an error naming it.
core::Result<QStringList> strategyColumns(const ConfoundTable &table, const Strategy &strategy);

// The volumes (from 0) the table's non_steady_state_outlier_* columns mark.
QVector<int> nonSteadyStateVolumes(const ConfoundTable &table);

} // namespace core::denoise
