#pragma once

#include "tools/batch/progressbar.h"
#include "tools/batch/reportoptions.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace batch {

struct RunOptions
{
    QString study;             // the study file
    QString outDir;            // the output folder
    QString subject;           // run only this subject (empty: all)
    int subjectIndex = -1;     // run only the subject at this index from 0 (-1: all)
    bool failFast = false;     // stop loading further subjects after the first failure
    bool skipExisting = false; // keep subject folders whose inputs and settings still match
    int jobs = 0;              // subjects loaded and computed at once; 0: one per usable CPU (cpus.h)
    bool subjectLines = true;  // a "[k/N] NAME: ..." line per subject
    std::function<void(const ProgressCounts &)> progress; // after each subject, when set
    ReportOptions report;      // the study report a whole `run` and `group` write at their end
};

// Receives the tool's lines for standard error: progress, notices and errors.
// Called from several threads, never at once.
using LineSink = std::function<void(const QString &line)>;

// Exit statuses of the tool; a run stopped by a signal returns 128 + the signal.
enum ExitStatus { Success = 0, Failed = 1, UsageError = 2 };

// `run`: loads and computes the subjects in parallel, each from its files with
// the host's readers (at most `jobs` subjects at a time, on the library's one
// pool of threads sized to the usable CPUs, which the subjects' measures share
// out among themselves; a feature that takes minutes is named before it
// starts), then, for a whole-study run, the
// group table, study-results.json and (unless report.write is off, also when
// subjects failed) the study report.
int runStudy(const RunOptions &options, const LineSink &sink);

// `group`: the group table, study-results.json and the study report from the
// subject outputs already in the output folder.
int groupStudy(const RunOptions &options, const LineSink &sink);

// `list`: the subject names, one a line, in study order, for schedulers that
// turn a job index into a subject.
int listStudy(const QString &study, const LineSink &out, const LineSink &sink);

// The tool's version, recorded in study-results.json.
QString toolVersion();

} // namespace batch
