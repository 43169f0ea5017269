#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Runs found in a folder laid out by the BIDS naming rules: a file name is
// key-value entities joined by "_" (sub-01_ses-2_task-rest_run-1), then a
// suffix and an extension (_bold.nii.gz).
namespace batch::bids {

struct BidsName
{
    bool valid = false;
    QString fault;                             // why it is not valid, for a message
    QVector<QPair<QString, QString>> entities; // in the order of the name
    QString suffix;                            // "bold", "events", "timeseries"
    QString extension;                         // ".nii.gz", ".tsv", ...

    // The entity's value; empty when the name has none.
    QString value(const QString &key) const;
};

// The parts of a file name (not a path); not valid, with the fault, when a
// part before the suffix is not key-value with letters and digits only, or an
// entity is given twice.
BidsName parseName(const QString &fileName);

// Which runs to take: empty fields take every value (and none).
struct RunFilter
{
    QString task;
    QString space;
    QString desc;
    // Which runs: volumes (*_bold.nii[.gz]), GIFTI pairs (a
    // *_hemi-L_*_bold.func.gii with its hemi-R partner) or CIFTI
    // (*_bold.dtseries.nii), as the atlas's form asks.
    enum class Form { Volume, Gifti, Cifti } form = Form::Volume;
};

struct RunFiles
{
    QString name;      // the run's entities without space and desc: sub-01_task-rest_run-1
    QString bold;      // absolute paths; events and confounds empty when none
    QString boldRight; // a surface run's right hemisphere (bold is the left); empty otherwise
    QString events;
    QString confounds;
};

// Every *_bold.nii and *_bold.nii.gz below `root` (hidden files and folders
// left out, linked folders followed unless they lead back up) that the
// filter takes, one per run, with the events file and the confounds table
// (*_desc-confounds_timeseries.tsv) that belong to it: of the files anywhere
// below `root` whose entities the run's name has with the same values, the
// one with most entities (so that task-rest_events.tsv at the top serves
// every subject unless one has its own). Runs in natural order of their
// names. A file that looks like a run (its name ends in bold.nii or
// bold.nii.gz, in any case) but is not taken gets a line in *leftOut saying
// why. False with one line per problem: two files for one run, two equally
// close events or confounds files, a symbolic link to nothing where a run,
// events, confounds or sidecar would be.
bool findRuns(const QString &root, const RunFilter &filter, QVector<RunFiles> *runs, QStringList *problems,
              QStringList *leftOut);

} // namespace batch::bids
