#pragma once

#include "core/base/error.h"
#include "core/choices.h"
#include "core/denoise/options.h"
#include "core/estimators/estimators.h"
#include "core/groupstatistics.h"
#include "core/pipeline.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The rules of every analysis choice, once, for every front end: the main
// dialog (through Pipeline::prepare), study files (each problem at its key)
// and the group tests. The feature parameters' ranges belong to the graph
// library (tessela/features.h), whose own tool reads them too.
namespace core {

namespace limits {
constexpr int FewestSeeds = 2;
constexpr int MostSeeds = 10;
constexpr int FewestWindowVolumes = estimators::kMinimumVolumes;
constexpr int FewestWindowStep = 1;
constexpr int MostWindowVolumes = 10000000; // of a window's length and of its step
constexpr int FewestPermutations = 1;
constexpr int MostPermutations = 10000000;
constexpr qint64 MostPermutationSeed = qint64(1) << 53; // every whole number up to it is exact in JSON
constexpr int FewestGroupSubjects = 2;
// The general linear model (core/groupmodel.h).
constexpr int MostDesignColumns = 1000;
constexpr int MostContrasts = 100;
constexpr int FewestConditions = 2;     // of a design within subjects
constexpr int FewestParticipants = 2;   // of a design within subjects
// Denoising: a threshold of 0 is none; cut-offs have no upper limit here
// (the run's Nyquist frequency is checked when its denoising is planned).
constexpr double MostFdThresholdMm = 10;
constexpr double MostDvarsThreshold = 100;
constexpr int MostNeighbours = 10;       // volumes censored before and after a flagged one
constexpr int MostSegmentVolumes = 100;  // the shortest run of kept volumes
constexpr int FewestFilterOrder = 1;
constexpr int MostFilterOrder = 8;       // higher orders are ill-conditioned at fMRI's low cut-offs
constexpr int MostCompCorComponents = 1000;
constexpr double MostHeadRadiusMm = 200;
} // namespace limits

// The part of a choice a problem is about, so that each front end can name
// it its own way (a study file's key, a dialog's control).
enum class ChoiceField {
    Seeds,
    FisherZ,
    WindowLength,
    WindowStep,
    Densities,
    Resolution,
    FeatureSeed,
    Randomisations,
    Threshold,
    Alpha,
    FdrQ,
    Permutations,
    PermutationSeed,
    Groups,
    Design,
    Contrasts,
    Conditions,
    // Denoising
    HighPass,
    LowPass,
    Filter,
    FilterOrder,
    CompCorCount,
    FdThreshold,
    DvarsThreshold,
    CensorBefore,
    CensorAfter,
    Scrub,
    MaxCensoredShare,
    HeadRadius,
};

struct ChoiceProblem
{
    ChoiceField field;
    QString reason; // what is wrong or what the field takes, without the field's name
};

// What a field takes, in the words every front end shows after its own
// place: "expected a whole number from 1 to 100000". Readers use it for a
// value of the wrong type as well.
QString expectation(ChoiceField field);

// The field for a person: "window length".
QString fieldLabel(ChoiceField field);

// Seed count (unless voxel to voxel), Fisher's z for the measure, and the
// sliding windows (when the scope is windows).
QVector<ChoiceProblem> validate(const AnalysisChoice &choice);
// The densities (when swept) and the feature parameters.
QVector<ChoiceProblem> validate(const FeatureChoice &choice);
// The group tests' parameters.
QVector<ChoiceProblem> validate(const GroupStatisticsParameters &parameters);
// The denoising's values and how they go together: a band-pass's order of
// cut-offs, a Butterworth filter's cut-off, censoring's neighbours and
// segments only with a threshold, a CompCor count only with CompCor.
QVector<ChoiceProblem> validate(const denoise::DenoiseOptions &options);
// Exactly two groups (named), each of at least two subjects.
QVector<ChoiceProblem> validateGroups(const QStringList &groups, const QVector<int> &sizes);
// A linear model's size: more subjects than design columns (at most
// MostDesignColumns), and 1 to MostContrasts contrasts.
QVector<ChoiceProblem> validateModel(int subjects, int columns, int contrasts);
// A design within subjects: at least two conditions and two participants.
QVector<ChoiceProblem> validateWithin(int conditions, int participants, int contrasts);

// The first problem as an error, "Window length: expected ...", or no error.
Error firstProblem(const QVector<ChoiceProblem> &problems);

} // namespace core
