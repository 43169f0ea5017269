#pragma once

#include "tools/commandline/declaration.h"

// weftmap-batch's command line: its options and verbs (run, group, list,
// bids), declared once; main.cpp reads the command line against it.
namespace batch {

const commandline::Tool &commandLine();

} // namespace batch
