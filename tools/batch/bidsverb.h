#pragma once

#include "core/base/error.h"
#include "core/denoise/regression.h"
#include "tools/batch/studyrun.h"
#include "tools/commandline/reading.h"

#include <QString>
#include <QStringList>

// `bids`: a study file of NIfTI subjects, one per run, from a folder laid out
// by the BIDS naming rules (tools/batch/bidslayout.h finds the runs).
namespace batch {

// Adds the items of one --denoise value to *options: comma-separated, each
// `detrend`, `high_pass=F` (a cut-off in Hz) or a confound column name or
// pattern (`trans_*`). The error says which item is none of them.
core::Error parseDenoiseOption(const QString &value, core::denoise::DenoiseOptions *options);

// weftmap-batch bids DIR --atlas FILE --labels FILE [--task NAME] [--space NAME] [--desc NAME]
//   [--denoise ITEMS]... [--use-protocol] -o STUDY.json [--force]
// `line` as the tool's declaration (commandline.h) read it.
int bidsCommand(const commandline::CommandLine &line, const LineSink &sink);

} // namespace batch
