/*
 * Builds rows of volume ranges from a protocol, a whole run or a sliding-window layout, and
 * derives names and number lists from them. entries() walks the protocol's start index and marks
 * what it could resolve; the constructor keeps its rows unchecked, while forRun() stops at the
 * first one that does not fit the run. slidingWindows() takes a table built earlier and uses it to
 * name its windows. The list methods go through rows in order, so position i means the same row in
 * each list.
 */
#include "core/intervaltable.h"

#include "core/protocol.h"

#include "core/estimators/windows.h"

#include <QCoreApplication>

#include <algorithm>

namespace core {
namespace {

// The core's own texts, whichever front end shows them.
QString tr(const char *text)
{
    // "core" is the translation context. Where no translation is installed, translate() hands back
    // the source text.
    return QCoreApplication::translate("core", text);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString Interval::label() const
{
    // A window ignores conditionName here, so two windows at different volumes under the same
    // condition still get different labels.
    if (window)
        return QStringLiteral("vols %1-%2").arg(firstVolume).arg(lastVolume);
    return conditionName;
}

QVector<IntervalTable::Entry> IntervalTable::entries(const Protocol &protocol)
{
    // The index maps share their keys (Protocol::addCondition fills all three);
    // the start index drives the order, ascending.
    QVector<Entry> found;
    found.reserve(protocol.startToCondition.size());
    for (auto it = protocol.startToCondition.cbegin(); it != protocol.startToCondition.cend(); ++it) {
        Entry entry;
        entry.conditionIndex = it.value();
        entry.interval.firstVolume = it.key();
        // -1 marks an end not found yet. It stays when the condition or its interval cannot be
        // resolved: the constructor keeps such a row, forRun() refuses it.
        entry.interval.lastVolume = -1;
        // The index's own name is the fallback; the condition's name replaces it below when the
        // condition is found.
        entry.interval.conditionName = protocol.startToName.value(it.key());
        // A start without a flag counts as 0, so its interval is not a trigger.
        entry.interval.singleVolume = protocol.startToFlag.value(it.key(), 0) == 1;
        const auto condition = protocol.conditions.constFind(it.value());
        if (condition != protocol.conditions.cend()) {
            entry.conditionKnown = true;
            entry.interval.conditionName = condition->name;
            // The first interval with this start wins; a later one with the same start is not
            // looked at.
            for (const QPair<int, int> &candidate : condition->intervals) {
                if (candidate.first == it.key()) {
                    entry.interval.lastVolume = candidate.second;
                    entry.intervalKnown = true;
                    break;
                }
            }
        }
        found.append(entry);
    }
    return found;
}

// Drops the conditionKnown and intervalKnown marks, so a reader of this table cannot tell an
// unresolved row except by its last volume of -1.
IntervalTable::IntervalTable(const Protocol &protocol)
{
    const QVector<Entry> found = entries(protocol);
    rows.reserve(found.size());
    for (const Entry &entry : found)
        rows.append(entry.interval);
}

// The count is not checked: 0 volumes give a row from 1 to 0, whose volumes() is 0.
IntervalTable IntervalTable::wholeRun(int volumes)
{
    IntervalTable table;
    table.rows.append(Interval{1, volumes, QString(), false});
    return table;
}

Result<IntervalTable> IntervalTable::forRun(const Protocol &protocol, int volumes)
{
    const QVector<Entry> found = entries(protocol);
    if (found.isEmpty())
        return Error::plain(tr("The protocol has no intervals; the run has %1 volumes. Aborting.").arg(volumes));
    IntervalTable table;
    for (const Entry &entry : found) {
        const Interval &interval = entry.interval;
        // Must come before the range check: an unresolved entry still has -1 as its last volume,
        // and the range message would quote that as if it were the protocol's.
        if (!entry.intervalKnown) {
            // An unknown condition has no reliable name, so the message shows its index instead.
            const QString name = entry.conditionKnown ? quoted(interval.conditionName)
                                                      : QString::number(entry.conditionIndex);
            return Error::plain(tr("No interval of condition %1 starts at volume %2; the run has %3 volumes. "
                                   "Aborting.")
                                    .arg(name)
                                    .arg(interval.firstVolume)
                                    .arg(volumes));
        }
        // In a run of 100 volumes, 91-100 passes, while 91-101 and 20-19 are refused.
        if (interval.firstVolume < 1 || interval.lastVolume > volumes
            || interval.lastVolume < interval.firstVolume) {
            return Error::plain(tr("Protocol interval %1-%2 of condition %3 lies outside volumes 1 to %4 of the "
                                   "run. Aborting.")
                                    .arg(interval.firstVolume)
                                    .arg(interval.lastVolume)
                                    .arg(quoted(interval.conditionName))
                                    .arg(volumes));
        }
        table.rows.append(interval);
    }
    return table;
}

Result<IntervalTable> IntervalTable::slidingWindows(int volumes, int length, int step, const IntervalTable &conditions)
{
    const std::vector<estimators::VolumeRange> ranges = estimators::slidingWindows(volumes, length, step);
    if (ranges.empty())
        return Error::plain(tr("No window of %1 volumes every %2 volumes fits into the run of %3 volumes. Aborting.")
                                .arg(length)
                                .arg(step)
                                .arg(volumes));
    IntervalTable table;
    table.rows.reserve(int(ranges.size()));
    for (const estimators::VolumeRange &range : ranges) {
        // range.start counts from 0 and Interval from 1 with both ends inclusive: start 15 and
        // length 30 give volumes 16 to 45.
        Interval window{range.start + 1, range.start + range.length, QString(), false, true};
        // Volumes per condition, in the order the conditions first overlap.
        QStringList names;
        // Runs parallel to names: covered[k] belongs to names[k].
        QVector<int> covered;
        for (const Interval &interval : conditions.rows) {
            // The + 1 counts both ends. Window 16-45 and interval 41-60 share 45 - 41 + 1 = 5
            // volumes; with interval 46-60 the result is 0, so it is skipped.
            const int overlap = std::min(interval.lastVolume, window.lastVolume)
                                - std::max(interval.firstVolume, window.firstVolume) + 1;
            if (overlap <= 0)
                continue;
            // Blocks of the same name are added up, so two Rest blocks of 8 volumes each (16)
            // outweigh a single Task block of 14.
            const int k = names.indexOf(interval.conditionName);
            if (k < 0) {
                names.append(interval.conditionName);
                covered.append(overlap);
            } else {
                covered[k] += overlap;
            }
        }
        int best = -1;
        for (int k = 0; k < covered.size(); ++k) {
            // The strict comparison keeps the earlier condition on a tie; >= would pick the later
            // one.
            if (best < 0 || covered[k] > covered[best])
                best = k;
        }
        // When nothing overlaps, best stays -1 and the name stays empty, which shownName() answers
        // with the bare volume label.
        if (best >= 0)
            window.conditionName = names.at(best);
        table.rows.append(window);
    }
    return table;
}

QStringList IntervalTable::labels() const
{
    QStringList names;
    names.reserve(rows.size());
    for (const Interval &interval : rows)
        names.append(interval.label());
    return names;
}

QString IntervalTable::shownName(int i) const
{
    if (i < 0 || i >= rows.size())
        return QString();
    const Interval &row = rows.at(i);
    if (!row.window)
        return row.singleVolume ? tr("%1 (trigger)").arg(row.conditionName) : row.conditionName;
    if (row.conditionName.isEmpty())
        return row.label();
    // The two-argument arg() fills both places in one pass, so a "%2" inside a condition name is
    // left as it is.
    return QStringLiteral("%1 (%2)").arg(row.conditionName, row.label());
}

QString IntervalTable::numberedLabel(int i) const
{
    // Checked here as well as in shownName(), which would return an empty name and leave a bare
    // number such as "9: ".
    if (i < 0 || i >= rows.size())
        return QString();
    return QStringLiteral("%1: %2").arg(i + 1).arg(shownName(i));
}

QStringList IntervalTable::numberedLabels() const
{
    QStringList names;
    names.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        names.append(numberedLabel(i));
    return names;
}

QStringList IntervalTable::shownNames() const
{
    QStringList names;
    names.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        names.append(shownName(i));
    return names;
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

} // namespace core
