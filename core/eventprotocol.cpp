/*
 * Copies the conditions of an events table, with their intervals, into a Protocol in the order
 * given, so a condition's index is also its position in the table.
 */
#include "core/eventprotocol.h"

#include "core/bids/events.h"

#include <QFileInfo>

namespace core {
namespace {

// Volumes, as the host's protocols count them.
constexpr int TimeInVolumes = 1;

} // namespace

Protocol protocolFromEvents(const QString &eventsFile, const bids::EventProtocol &events)
{
    Protocol protocol;
    protocol.name = QFileInfo(eventsFile).completeBaseName();
    protocol.timeResolution = TimeInVolumes;
    protocol.conditionCount = events.conditions.size();
    for (int i = 0; i < events.conditions.size(); ++i) {
        const bids::EventCondition &given = events.conditions.at(i);
        Condition condition;
        condition.name = given.name;
        condition.index = i;
        condition.intervalCount = given.intervals.size();
        for (const bids::VolumeInterval &interval : given.intervals) {
            condition.intervals.append(qMakePair(interval.first, interval.last));
            // Both ends of an interval belong to it, so 7 to 7 is one volume. One such interval is
            // enough to flag its condition and the whole protocol.
            if (interval.first == interval.last) {
                condition.singleVolumeEvents = 1;
                protocol.hasSingleVolumeEvents = true;
            }
        }
        protocol.addCondition(condition);
    }
    return protocol;
}

} // namespace core
