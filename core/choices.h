#pragma once

#include "core/measures.h"

#include <QString>
#include <QStringList>

#include <optional>

// The analysis choices as types. The dialog's profile keeps them as the int
// codes it always stored (Subject::measure(), Subject::matrixValues()); study
// files and records name them. Both go through here, so no code or name is
// written twice.
namespace core {

enum class Measure { Correlation, PartialCorrelation };
enum class MatrixValues { Absolute, Positive, Negative };
// One matrix for the whole run, or one per protocol interval.
enum class Scope { WholeRun, PerInterval };

// Profile codes: 1 correlation, 2 partial correlation; 0 absolute, 1 positive,
// 2 negative. No value for any other code.
int measureCode(Measure measure);
std::optional<Measure> measureFromCode(int code);
int valuesCode(MatrixValues values);
std::optional<MatrixValues> valuesFromCode(int code);

// Names in study files and records: "correlation", "partial_correlation";
// "absolute", "positive", "negative". No value for any other name.
QString measureName(Measure measure);
std::optional<Measure> measureNamed(const QString &name);
QStringList measureNames();
QString valuesName(MatrixValues values);
std::optional<MatrixValues> valuesNamed(const QString &name);
QStringList valuesNames();

inline Scope scopeFor(bool perInterval)
{
    return perInterval ? Scope::PerInterval : Scope::WholeRun;
}

// The function behind a measure.
MeasureFunction measureFunction(Measure measure);

} // namespace core
