#pragma once

#include <QString>
#include <QStringList>

namespace core::denoise {

// How a temporal filter is applied: as cosines in the one regression, or as
// a zero-phase Butterworth filter run over the data and every regressor.
enum class FilterKind { Cosine, Butterworth };

// Which of a confound family's columns a strategy takes (fMRIPrep's names):
// the base columns, with their first differences (_derivative1), their
// squares (_power2), or all four kinds.
enum class Expansion { None, Basic, Derivatives, Power2, Full };

// CompCor components: anatomical over the combined white-matter and CSF
// mask (a_comp_cor_*), anatomical per mask (w_comp_cor_*, c_comp_cor_*),
// temporal (t_comp_cor_*), or anatomical (combined) and temporal together.
enum class CompCor { None, Anat, AnatSeparated, Temporal, Combined };

// ICA-AROMA: "full" means the run given is the non-aggressively denoised
// one, so no AROMA column is regressed; "basic" regresses the noise
// components (aroma_motion_*).
enum class Aroma { None, Full, Basic };

enum class StrategyName { None, Simple, Scrubbing, CompCor, Aroma, P36 };

struct Strategy
{
    StrategyName name = StrategyName::None;
    Expansion motion = Expansion::None;
    Expansion wmCsf = Expansion::None;
    Expansion globalSignal = Expansion::None;
    CompCor compcor = CompCor::None;
    // The first compcorCount components of each family; -1 for all of them;
    // with compcorVariance, as many as explain half of the variance (from
    // the confounds' JSON sidecar).
    int compcorCount = -1;
    bool compcorVariance = false;
    Aroma aroma = Aroma::None;
    // Leave out the volumes that non_steady_state_outlier_* columns mark.
    bool nonSteadyState = false;
};

// Volume censoring ("scrubbing"). A threshold of 0 is not applied.
struct Censoring
{
    double fdThreshold = 0;    // mm of framewise displacement
    double dvarsThreshold = 0; // standardised DVARS (std_dvars)
    int before = 0;            // neighbours censored before a flagged volume
    int after = 0;             // and after it
    int minSegment = 0;        // runs of kept volumes shorter than this are censored too
    double maxShare = 1;       // a run censored beyond this share leaves the group step
    // Thresholds in mm assume this head radius when FD is computed from
    // the six motion columns (Power et al. 2012).
    double headRadiusMm = 50;

    bool any() const { return fdThreshold > 0 || dvarsThreshold > 0; }
};

// Everything regressed or filtered out of a run: the study file's
// "denoise" (core/denoisekeys.h reads and writes its keys, core/validation.h
// holds their limits).
struct DenoiseOptions
{
    QStringList confounds;  // names or patterns of confound columns
    bool detrend = false;   // a linear trend
    double highPassHz = 0;  // high-pass cut-off; 0 for none
    double lowPassHz = 0;   // low-pass cut-off; 0 for none
    FilterKind filter = FilterKind::Cosine;
    int filterOrder = 5;    // Butterworth order
    Strategy strategy;
    Censoring censoring;

    bool filters() const { return highPassHz > 0 || lowPassHz > 0; }
    bool any() const
    {
        return !confounds.isEmpty() || detrend || filters() || strategy.name != StrategyName::None
               || strategy.motion != Expansion::None || strategy.wmCsf != Expansion::None
               || strategy.globalSignal != Expansion::None || strategy.compcor != CompCor::None
               || strategy.aroma == Aroma::Basic || strategy.nonSteadyState || censoring.any();
    }
};

// Whether the options read a confounds table: confound columns, a
// strategy's columns, non-steady-state volumes or censoring.
inline bool readsConfounds(const DenoiseOptions &o)
{
    const Strategy &s = o.strategy;
    return !o.confounds.isEmpty() || s.name != StrategyName::None || s.motion != Expansion::None
           || s.wmCsf != Expansion::None || s.globalSignal != Expansion::None || s.compcor != CompCor::None
           || s.aroma == Aroma::Basic || s.nonSteadyState || o.censoring.any();
}

} // namespace core::denoise
