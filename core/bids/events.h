#pragma once

#include "core/base/error.h"

#include <QString>
#include <QVector>

#include <optional>

namespace core::bids {

// Volumes from 1, both ends included, as the host's protocols count them.
struct VolumeInterval
{
    int first = 0;
    int last = 0;
    bool operator==(const VolumeInterval &o) const { return first == o.first && last == o.last; }
};

struct EventCondition
{
    QString name;
    QVector<VolumeInterval> intervals; // in the order of the file's rows
};

struct EventProtocol
{
    QVector<EventCondition> conditions; // in the order of first appearance
    QVector<core::Error> warnings;      // clipped and dropped events
    // Set when no event covers a volume: why, in counts of the warnings'
    // reasons (or that the file lists none), naming the file, ending in what
    // to do ("…: correct them"), so that a front end can add its own choice.
    core::Error noIntervals;
};

// The volumes an event covers, before clipping to the run: volume k is
// acquired at (k - 1) * TR, and the event covers those acquired in
// [onset, onset + duration). Times within a millionth of a TR of an edge
// count as on it, so that decimal onsets such as 0.3 s meet their volume.
// An event of duration 0 covers the one volume nearest its onset (the later
// one at a tie). Nothing when a positive duration falls between two volumes.
std::optional<VolumeInterval> coveredVolumes(double onset, double duration, double repetitionTime);

// Reads a BIDS events file (columns onset, duration and trial_type, in
// seconds) into conditions of volume intervals of a run of `volumes` volumes.
// Events reaching outside the run are clipped, events covering no volume of
// it left out, each with a warning; rows whose trial_type is n/a or empty are
// left out with one warning naming their lines.
core::Result<EventProtocol> readEvents(const QString &path, double repetitionTime, int volumes);

} // namespace core::bids
