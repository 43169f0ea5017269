#pragma once

#include "core/estimators/windows.h"
#include "core/measures.h"

#include <tessela/features.h>

#include <QString>
#include <QStringList>

#include <optional>

// The analysis choices as types. The dialog's profile keeps them as the int
// codes it always stored (Subject::measure(), Subject::matrixValues()); study
// files and records name them. Both go through here, so no code or name is
// written twice.
namespace core {

// Tangent is a group-level measure: each segment's covariance, mapped to the
// tangent space at the group's geometric mean.
enum class Measure { Correlation, PartialCorrelation, Covariance, Tangent };
enum class MatrixValues { Absolute, Positive, Negative };
// One matrix for the whole run, one per protocol interval, or one per sliding window.
enum class Scope { WholeRun, PerInterval, Windows };

// Sliding windows of `length` volumes every `step` volumes (Scope::Windows).
struct SlidingWindows
{
    int length = 30;
    int step = 5;
    estimators::Taper taper = estimators::Taper::None;
};

// Proportional thresholds from `from` to `to` by `step`, fractions of the
// possible connections (0.05 is 5 %).
struct DensityRange
{
    double from = 0.05;
    double to = 0.40;
    double step = 0.05;
};

// The graph features asked of a result: their keys, optionally swept over
// densities, with the parameters the features read.
struct FeatureChoice
{
    QStringList features;
    bool densitySweep = false;
    DensityRange densities;
    tessela::FeatureParameters parameters;
};

// Profile codes: 1 correlation, 2 partial correlation, 3 covariance, 4
// tangent; 0 absolute, 1 positive, 2 negative. No value for any other code.
int measureCode(Measure measure);
std::optional<Measure> measureFromCode(int code);
int valuesCode(MatrixValues values);
std::optional<MatrixValues> valuesFromCode(int code);

// Names in study files and records: "correlation", "partial_correlation",
// "covariance", "tangent"; "absolute", "positive", "negative"; "none",
// "ledoit_wolf" (shrinkage); "none", "hamming" (taper). No value for any other name.
QString measureName(Measure measure);
std::optional<Measure> measureNamed(const QString &name);
QStringList measureNames();
QString valuesName(MatrixValues values);
std::optional<MatrixValues> valuesNamed(const QString &name);
QStringList valuesNames();
QString shrinkageName(bool ledoitWolf);
std::optional<bool> shrinkageNamed(const QString &name);
QStringList shrinkageNames();
QString taperName(estimators::Taper taper);
std::optional<estimators::Taper> taperNamed(const QString &name);
QStringList taperNames();

// Whether the measure turns values into Fisher's z: correlation and partial correlation.
bool measureTakesFisherZ(Measure measure);

inline Scope scopeFor(bool perInterval)
{
    return perInterval ? Scope::PerInterval : Scope::WholeRun;
}

// The per-segment function behind a measure, without shrinkage or Fisher's z
// (Tangent: the segment's covariance). A refused segment gives NaN.
MeasureFunction measureFunction(Measure measure);

} // namespace core
