#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class ConnectivityObject;
struct Protocol;

// One protocol interval as the result views see it.
struct Interval
{
    int firstVolume = 0;
    QString conditionName;
    // The condition's events last a single volume; the views call it a trigger.
    bool singleVolume = false;
};

// The protocol's intervals in ascending order of their first volume. In
// per-interval mode a result's matrices follow this order, one per interval.
class IntervalTable
{
public:
    IntervalTable() = default;
    explicit IntervalTable(const Protocol &protocol);

    // The table of the result's subject; empty without a result or subject.
    static IntervalTable ofResult(const ConnectivityObject *result);

    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return rows.size(); }
    const Interval &at(int i) const { return rows.at(i); }
    const QVector<Interval> &intervals() const { return rows; }

    QStringList conditionNames() const;
    QVector<int> firstVolumes() const;
    // 1 for a trigger interval, else 0.
    QVector<int> singleVolumeFlags() const;

private:
    QVector<Interval> rows;
};

// Names of the result's seed regions in seed order (all regions when no seed was
// chosen); they label the rows and columns of every connectivity matrix.
QStringList seedLabels(const ConnectivityObject *result);

// True when the result's subject was computed once per protocol interval.
bool usesProtocol(const ConnectivityObject *result);
