/*
 * Turns the protocol of a result's subject into a list of intervals that the result views can
 * index. The constructor copies what it needs, so a table stays usable after the protocol is gone.
 * The three list getters walk the same rows, so entry i of each describes the same interval. The
 * free functions answer for a missing result or subject with an empty list or false.
 */
#include "results/intervaltable.h"

#include "data/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"

IntervalTable::IntervalTable(const Protocol &protocol)
{
    // The three maps share their keys; startToName drives the order (ascending start).
    rows.reserve(protocol.startToName.size());
    for (auto it = protocol.startToName.cbegin(); it != protocol.startToName.cend(); ++it) {
        Interval interval;
        interval.firstVolume = it.key();
        interval.conditionName = it.value();
        // Only a flag of exactly 1 marks a single volume; a start without an entry in startToFlag
        // counts as 0.
        interval.singleVolume = protocol.startToFlag.value(it.key(), 0) == 1;
        rows.append(interval);
    }
}

IntervalTable IntervalTable::ofResult(const ConnectivityObject *result)
{
    if (!result || !result->subject())
        return {};
    return IntervalTable(result->subject()->protocol());
}

QStringList IntervalTable::conditionNames() const
{
    QStringList names;
    names.reserve(rows.size());
    for (const Interval &interval : rows)
        names.append(interval.conditionName);
    return names;
}

QVector<int> IntervalTable::firstVolumes() const
{
    QVector<int> starts;
    starts.reserve(rows.size());
    for (const Interval &interval : rows)
        starts.append(interval.firstVolume);
    return starts;
}

QVector<int> IntervalTable::singleVolumeFlags() const
{
    QVector<int> flags;
    flags.reserve(rows.size());
    for (const Interval &interval : rows)
        flags.append(interval.singleVolume ? 1 : 0);
    return flags;
}

QStringList seedLabels(const ConnectivityObject *result)
{
    if (!result || !result->subject())
        return {};
    return result->subject()->voiLabels(false);
}

bool usesProtocol(const ConnectivityObject *result)
{
    return result && result->subject() && result->subject()->useProtocol();
}
