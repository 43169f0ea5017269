/*
 * Turns the rows of an events table, timed in seconds, into intervals of volume numbers grouped by
 * trial_type. readEvents takes the table from readTsv, asks coveredVolumes for each row's volumes,
 * clips them to the run and appends them to the row's condition. A malformed number or a lacking
 * column ends the read with an error, while a row that covers nothing only adds a warning and a
 * count in LeftOut. Those counts are spelled out at the end if no condition came about.
 */
#include "core/bids/events.h"

#include "core/bids/tsvtable.h"

#include <algorithm>
#include <cmath>

namespace core::bids {
namespace {

// Times within this fraction of a TR of a volume's acquisition count as equal to it.
constexpr double EdgeTolerance = 1e-6;

// Keeps volume numbers of absurd onsets inside int; such events are clipped away anyway.
int volumeNumber(double zeroBased)
{
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined; 1e9 + 1 still fits.
    return int(std::clamp(zeroBased, -1e9, 1e9)) + 1;
}

QString seconds(double value)
{
    return QString::number(value, 'g', 10) + QStringLiteral(" s");
}

// "2", "2 and 5", "2, 5 and 9"; after ten, the count of the rest.
QString lineList(const QVector<int> &lines)
{
    constexpr int Shown = 10;
    QStringList shown;
    for (int i = 0; i < lines.size() && i < Shown; ++i)
        shown.append(QString::number(lines.at(i)));
    if (lines.size() > Shown)
        return shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(lines.size() - Shown);
    // takeLast needs a non-empty list, so callers must pass at least one line; readEvents passes
    // two or more.
    const QString last = shown.takeLast();
    return shown.isEmpty() ? last : shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Why the events left out were left out, counted: "2 lie outside it, 1 falls …".
struct LeftOut
{
    int outside = 0;
    int between = 0;
    int tooShort = 0;
    int noCondition = 0;

    // Reasons with a count of zero are skipped. readEvents asks only when rows exist but no
    // condition does, so some count is above zero and the text is not empty.
    QString counted() const
    {
        QStringList parts;
        const auto add = [&parts](int n, const char *one, const char *many) {
            if (n > 0)
                parts.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many)));
        };
        add(outside, "lies outside it", "lie outside it");
        add(between, "falls between two volumes", "fall between two volumes");
        add(tooShort, "lasts less than a millionth of the repetition time",
            "last less than a millionth of the repetition time");
        add(noCondition, "has trial_type n/a or empty", "have trial_type n/a or empty");
        return parts.join(QStringLiteral(", "));
    }
};

} // namespace

// Works in units of TR, so repetitionTime must be positive. The result may lie before volume 1 or
// past the run; readEvents clips it.
std::optional<VolumeInterval> coveredVolumes(double onset, double duration, double repetitionTime)
{
    const double start = onset / repetitionTime;
    if (duration == 0) {
        // Adding a half and flooring sends ties to the later volume: onset 3 s at a TR of 2 s
        // gives 1.5, then floor(2.000001) = 2, which is volume 3.
        const double nearest = std::floor(start + 0.5 + EdgeTolerance);
        return VolumeInterval{volumeNumber(nearest), volumeNumber(nearest)};
    }
    const double end = (onset + duration) / repetitionTime;
    // Zero-based volumes i with start <= i < end.
    const double first = std::ceil(start - EdgeTolerance);
    // The end is exclusive, hence the step back from the ceiling. At a TR of 2 s, 4 s from onset 2
    // s gives start 1 and end 3, so zero-based 1 to 2, volumes 2 to 3; 1 s from onset 2.5 s gives
    // 2 to 1, no volume.
    const double last = std::ceil(end - EdgeTolerance) - 1;
    if (last < first)
        return std::nullopt;
    return VolumeInterval{volumeNumber(first), volumeNumber(last)};
}

core::Result<EventProtocol> readEvents(const QString &path, double repetitionTime, int volumes)
{
    core::Result<TsvTable> read = readTsv(path, inputs::EventsFile);
    if (!read)
        return read.error();
    const TsvTable &table = read.value();
    const int onsetColumn = table.column(QStringLiteral("onset"));
    const int durationColumn = table.column(QStringLiteral("duration"));
    const int typeColumn = table.column(QStringLiteral("trial_type"));
    // Once the columns are known to exist, row.at() below stays in bounds, since readTsv makes
    // every row as wide as the header.
    for (const auto &[column, name] : {std::pair{onsetColumn, "onset"}, std::pair{durationColumn, "duration"},
                                       std::pair{typeColumn, "trial_type"}}) {
        if (column < 0)
            return core::Error::atLine(path, 1, QStringLiteral("no column \"%1\"; the columns are %2")
                                                    .arg(QLatin1String(name), table.columns.join(QStringLiteral(", "))));
    }

    EventProtocol protocol;
    const double runEnd = volumes * repetitionTime;
    LeftOut leftOut;
    QVector<int> noCondition;
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows.at(r);
        const int line = table.lines.at(r);
        const QString type = row.at(typeColumn);
        // Tested before the numbers are parsed, so a bad onset or duration in a row without a
        // condition does not fail the whole file.
        if (type == QLatin1String("n/a") || type.isEmpty()) {
            noCondition.append(line);
            continue;
        }
        double onset = 0;
        double duration = 0;
        // parseNumber accepts "inf" and "nan"; isfinite turns them down.
        if (!parseNumber(row.at(onsetColumn), &onset) || !std::isfinite(onset))
            return core::Error::atLine(path, line, QStringLiteral("onset \"%1\" is not a number of seconds").arg(row.at(onsetColumn)));
        if (!parseNumber(row.at(durationColumn), &duration) || !std::isfinite(duration) || duration < 0)
            return core::Error::atLine(path, line, QStringLiteral("duration \"%1\" is not a number of seconds of at least 0")
                                                       .arg(row.at(durationColumn)));

        const QString event = QStringLiteral("event \"%1\" at %2 for %3").arg(type, seconds(onset), seconds(duration));
        std::optional<VolumeInterval> covered = coveredVolumes(onset, duration, repetitionTime);
        // Must precede the general case below, which would catch these events too. At a TR of 2 s
        // the limit is 0.000002 s.
        if (!covered && duration < EdgeTolerance * repetitionTime) {
            // Its start and end are one edge: too short to tell which side of it the event lies.
            ++leftOut.tooShort;
            protocol.warnings.append(core::Error::atLine(
                path, line, event + QStringLiteral(" lasts less than a millionth of the repetition time (%1) and covers "
                                                   "no volume; it is left out (an event of duration 0 takes the volume "
                                                   "nearest its onset)")
                                        .arg(seconds(repetitionTime))));
            continue;
        }
        if (!covered) {
            ++leftOut.between;
            protocol.warnings.append(core::Error::atLine(path, line, event + QStringLiteral(" falls between two volumes; it is left out")));
            continue;
        }
        // Volumes -1 to 3 become 1 to 3. An event wholly outside ends up with first above last:
        // 205 to 210 in a run of 200 becomes 205 to 200.
        VolumeInterval clipped{qMax(covered->first, 1), qMin(covered->last, volumes)};
        if (clipped.first > clipped.last) {
            ++leftOut.outside;
            protocol.warnings.append(core::Error::atLine(
                path, line, event + QStringLiteral(" lies outside the run (0 to %1); it is left out").arg(seconds(runEnd))));
            continue;
        }
        if (!(clipped == *covered))
            protocol.warnings.append(core::Error::atLine(
                path, line, event + QStringLiteral(" reaches outside the run (0 to %1); it is cut to volumes %2 to %3")
                                        .arg(seconds(runEnd))
                                        .arg(clipped.first)
                                        .arg(clipped.last)));

        auto condition = std::find_if(protocol.conditions.begin(), protocol.conditions.end(),
                                      [&](const EventCondition &c) { return c.name == type; });
        if (condition == protocol.conditions.end()) {
            protocol.conditions.append(EventCondition{type, {}});
            // Looked up again because the append may move the elements and invalidate the old
            // iterator.
            condition = protocol.conditions.end() - 1;
        }
        // Overlapping or repeated intervals are kept as they come, neither merged nor sorted.
        condition->intervals.append(clipped);
    }
    // One warning for all such rows, after the per-row ones. A single row keeps its line number in
    // the error itself; several are named in the text.
    if (!noCondition.isEmpty()) {
        leftOut.noCondition = noCondition.size();
        const QString reason = QStringLiteral("the trial_type is n/a or empty, so %1 no condition; %2 left out")
                                   .arg(noCondition.size() == 1 ? QStringLiteral("this event names")
                                                                : QStringLiteral("these events name"),
                                        noCondition.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
        protocol.warnings.append(noCondition.size() == 1
                                     ? core::Error::atLine(path, noCondition.first(), reason)
                                     : core::Error::inFile(path, QStringLiteral("lines %1: %2").arg(lineList(noCondition), reason)));
    }
    // Stored in the protocol rather than returned as the failure: the result is still ok() and
    // carries the warnings, so callers have to check noIntervals themselves.
    if (protocol.conditions.isEmpty())
        protocol.noIntervals = core::Error::inFile(
            path, table.rows.isEmpty()
                      ? QStringLiteral("lists no events; give at least one")
                      : QStringLiteral("no event covers a volume of the run (%1 volumes of %2, 0 to %3): %4; the "
                                       "warnings name the lines. Onsets and durations are seconds from the start of "
                                       "the run's first volume: correct them")
                            .arg(volumes)
                            .arg(seconds(repetitionTime), seconds(runEnd), leftOut.counted()));
    return protocol;
}

} // namespace core::bids
