#pragma once

#include "core/denoise/denoiser.h"
#include "core/denoise/options.h"
#include "core/validation.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The denoising choices by the study file's keys ("denoise"), for every
// front end: the batch tool's study files, the desktop, Python's
// weftmap.denoise(series, confounds, **keys). The limits of each value and
// their words are the core's (core/validation.h).
namespace core::denoise {

// A problem with one key: its path below "denoise" ("fd_threshold",
// "confounds[2]") and what the key takes.
struct KeyProblem
{
    QString key;
    QString reason;
};

// The keys of a "denoise" object, of the right kinds and checked by the
// core's validate(); a strategy's preset first, the other keys over it, in
// any order. Unknown keys are problems too. *options is set only when there
// is no problem.
QVector<KeyProblem> readDenoiseKeys(const QJsonObject &object, DenoiseOptions *options);

// The options as the keys that differ from "none", the way readDenoiseKeys
// reads them back ("confounds" and "detrend" always).
QJsonObject denoiseKeys(const DenoiseOptions &options);

// The study file's key of a denoising field ("fd_threshold"); empty for a
// field that is not denoising's.
QString denoiseKey(ChoiceField field);

// The names of the values: "simple", "scrubbing", "compcor", "aroma", "36p".
QStringList strategyNames();
QString strategyName(StrategyName name);
bool strategyNamed(const QString &name, StrategyName *out);

// What a run's denoising did, for its record: the confound columns chosen,
// the trend, the filter and its cut-offs, the cosines, the censored volumes
// (from 1) and their share, where FD came from, and whether the run leaves
// the group step.
QJsonObject describePlan(const Plan &plan, const DenoiseOptions &options);

} // namespace core::denoise
