#pragma once

#include "core/choices.h"
#include "core/denoise/regression.h"
#include "core/pipeline.h"
#include "tools/batch/groupchoice.h"
#include "tools/batch/mapschoice.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <tessela/features.h>

// The study file of the batch tool: which subjects to compute, with which
// choices, and whether to compare them. Parsed strictly, so that a typing
// mistake in a key is reported instead of silently falling back to a default.
namespace batch {

// A seed as the study names it: a region index or a region name.
struct SeedChoice
{
    int index = -1; // -1 when given by name
    QString name;
};

// The dialog's analysis choices for one subject.
struct Analysis
{
    bool seedsGiven = false;   // false: every region, in file order
    QVector<SeedChoice> seeds;
    core::Measure measure = core::Measure::Correlation;
    core::MatrixValues values = core::MatrixValues::Absolute;
    bool computeMst = true;
    core::Scope scope = core::Scope::WholeRun; // from use_protocol: whole run or per interval
    bool ledoitWolf = false;   // "shrinkage": "ledoit_wolf"
    bool fisherZ = false;
    bool dynamic = false;      // "dynamic" given: sliding windows (coloured by conditions with use_protocol)
    core::SlidingWindows windows;
    QStringList features;      // feature keys, in the order given
    // "densities": the features per node and of the graph also at every
    // proportional threshold from densityFrom to densityTo by densityStep.
    bool densitySweep = false;
    double densityFrom = 0.05, densityTo = 0.40, densityStep = 0.05;
    core::denoise::DenoiseOptions denoise; // the study's "denoise" (top level only)
    // The study's "feature_parameters" (top level only), passed to every
    // feature; each reads only those the library's table lists for it.
    tessela::FeatureParameters featureParameters;
    MapsChoice maps; // the study's "maps" (top level only)
};

// What a subject's data is read from.
enum class InputKind {
    HostFiles, // vmr, vtc, voi and prt, with the host's readers
    Nifti,     // bold, atlas, labels and events
    Surface    // bold and atlas as GIFTI pairs or CIFTI files, and events; the atlas names its regions
};

// An input file: its key in the study file, the path as written there, and
// resolved against the study's folder.
struct InputFile
{
    QString key;
    QString given;
    QString path;
};

struct StudySubject
{
    QString name;
    QString folder;            // output subfolder, the name made safe for file systems
    InputKind kind = InputKind::HostFiles;
    // As written in the study file, and resolved against the study's folder.
    QString vmrGiven, vtcGiven, voiGiven, prtGiven;
    QString vmr, vtc, voi, prt; // prt empty: the VTC's linked protocol
    QString boldGiven, atlasGiven, labelsGiven, eventsGiven;
    QString bold, atlas, labels, events; // events empty: none
    // Surface: the right hemisphere's GIFTI files ("bold" and "atlas" given
    // as [left, right]); empty for CIFTI.
    QString boldRightGiven, atlasRightGiven;
    QString boldRight, atlasRight;
    QString confoundsGiven, confounds;   // either kind; empty: none
    Analysis analysis;

    // Every file the study names for the subject, in the order of the keys
    // above; the optional ones only when given.
    QVector<InputFile> namedFiles() const;
    // The run's JSON sidecar, which may give its repetition time (NIfTI only).
    InputFile sidecar() const;
    QString runFile() const { return kind == InputKind::HostFiles ? vtc : bold; }
    // The file that names the regions: the VOI file, the atlas's labels, or a surface atlas.
    QString regionNamesFile() const
    {
        return kind == InputKind::Nifti ? labels : kind == InputKind::Surface ? atlas : voi;
    }
};

struct GroupChoice
{
    bool requested = false;
    QString distance;          // "spectral_euclidean", the one distance there is
    bool filtered = false;     // compare the spanning trees instead of the full matrices
};

struct Study
{
    QString path;              // absolute path of the study file
    QVector<StudySubject> subjects;
    GroupChoice group;
    GroupStatisticsChoice statistics; // requested when the study gives groups

    // The index of the subject with this name, or -1.
    int indexOf(const QString &name) const;
};

// Reads and checks a study file. On failure returns false and appends one
// line per problem to *errors, each naming the file and the place in it.
bool readStudy(const QString &path, Study *study, QStringList *errors);

// The analysis as the core's choices, with the seeds as region indices
// (resolved for each subject from the names or indices given).
core::AnalysisChoice analysisChoice(const Analysis &analysis, const QVector<int> &seeds);
core::FeatureChoice featureChoice(const Analysis &analysis);

// The choices as they are recorded in the outputs, so that a later `group`
// can tell whether a subject's results still match the study.
QJsonObject analysisToJson(const Analysis &analysis);

} // namespace batch
