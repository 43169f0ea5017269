/*
 * Files a condition under its index and maps each interval start to it, a later interval
 * overwriting an equal start.
 */
#include "core/protocol.h"

void Protocol::addCondition(const Condition &condition)
{
    conditions[condition.index] = condition;
    for (const auto &interval : condition.intervals) {
        const int start = interval.first;
        startToCondition[start] = condition.index;
        startToName[start] = condition.name;
        startToFlag[start] = condition.singleVolumeEvents;
    }
}
