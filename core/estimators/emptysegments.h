#pragma once

#include "core/estimators/estimators.h"

#include <QString>
#include <QVector>

namespace estimators {

// A segment whose matrix was left empty (NaN) and why, as the user is told.
struct EmptySegment
{
    int index = 0;     // in segment order from 0, as in export file names
    QString condition; // the protocol condition, empty for the whole run or a window without protocol
    int firstVolume = 1;
    int volumes = 0;
    int seeds = 0;
    Refusal refusal = Refusal::None;
};

// How many segments to describe one by one; the rest are counted.
constexpr int kDescribedEmptySegments = 3;

// One sentence for a log line or a warning, short enough for the host's log
// line, empty when nothing was left empty: "5 of 30 segments left empty
// (NaN): index 1 "Cue" (1 volume, 8 seeds): fewer than 3 volumes; index 4
// ...; and 2 more."
QString describeEmptySegments(const QVector<EmptySegment> &empty, int segments,
                              int described = kDescribedEmptySegments);

} // namespace estimators
