#pragma once

#include "core/base/error.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct Protocol;

namespace core {

// One block of volumes of the run, counted from 1, both ends inclusive: a
// protocol interval, or the whole run.
struct Interval
{
    int firstVolume = 1;
    int lastVolume = 0;
    QString conditionName;
    // The condition's events last a single volume; the views call it a trigger.
    bool singleVolume = false;
    // A sliding window: labelled by its volumes; conditionName is then the
    // protocol condition covering most of it (empty without a protocol).
    bool window = false;

    int volumes() const { return lastVolume - firstVolume + 1; }
    // A window's "vols 1-30", an interval's condition name.
    QString label() const;
};

// The protocol's intervals in ascending order of their first volume, one per
// interval start the protocol indexes. In per-interval mode a result's
// matrices follow this order, one per interval. The computation and the
// result views both read a protocol through this one table.
class IntervalTable
{
public:
    IntervalTable() = default;
    explicit IntervalTable(const Protocol &protocol);

    // One interval from volume 1 to `volumes`, without a condition.
    static IntervalTable wholeRun(int volumes);

    // The protocol's table checked against a run of `volumes` volumes. Fails,
    // naming the first offending interval and the number of volumes, when the
    // protocol has no intervals, an index entry has no interval starting at its
    // volume, or an interval reaches outside volumes 1 to `volumes`.
    static Result<IntervalTable> forRun(const Protocol &protocol, int volumes);

    // Windows of `length` volumes every `step` volumes from volume 1, as many
    // as fit into `volumes`; each takes the condition of `conditions` (a
    // protocol's table, may be empty) that covers most of its volumes, the
    // condition met first on a tie. Fails when no window fits.
    static Result<IntervalTable> slidingWindows(int volumes, int length, int step,
                                                const IntervalTable &conditions = IntervalTable());

    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return rows.size(); }
    const Interval &at(int i) const { return rows.at(i); }
    const QVector<Interval> &intervals() const { return rows; }

    QStringList conditionNames() const;
    // Interval::label() of every row.
    QStringList labels() const;
    // How the views name row i, numbered from 1 the same way for intervals and
    // windows: "3: Rest", a trigger's "2: Cue (trigger)", a window's
    // "4: Task (vols 16-45)" (with its condition) or "4: vols 16-45".
    QString numberedLabel(int i) const;
    QStringList numberedLabels() const;
    // The same without the number: "Rest", "Cue (trigger)", "Task (vols 16-45)".
    QString shownName(int i) const;
    QStringList shownNames() const;
    QVector<int> firstVolumes() const;
    // 1 for a trigger interval, else 0.
    QVector<int> singleVolumeFlags() const;

private:
    struct Entry
    {
        Interval interval;
        int conditionIndex = -1;
        bool conditionKnown = false; // the index names a condition of the protocol
        bool intervalKnown = false;  // that condition has an interval starting here
    };
    static QVector<Entry> entries(const Protocol &protocol);

    QVector<Interval> rows;
};

} // namespace core
