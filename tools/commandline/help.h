#pragma once

#include "tools/commandline/declaration.h"

#include <QString>

// The help and the usage, written from a tool's declaration.
namespace commandline {

// "weftmap-batch run STUDY.json OUT/ [--subject NAME | --subject-index K] [--jobs N]": the verb's
// name or selector, its arguments and its options (required ones without
// brackets, exclusive ones together); arguments that may all be left out last.
QString synopsis(const Tool &tool, const Verb &verb);

// One line: "usage: " and the verb's synopsis, or without a verb the tool's
// usage lines (one per verb unless declared) joined by "; ".
QString usage(const Tool &tool, const Verb *verb);

// The tool's help (usage, description, verbs, options, epilogue) or, given a
// verb, the verb's (usage, summary, arguments, its options).
QString help(const Tool &tool, const Verb *verb);

} // namespace commandline
