#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// One condition of a stimulation protocol.
struct Condition
{
    QString name;
    int intervalCount = 0;
    int index = 0;
    // (first volume, last volume) pairs in host order, unchanged.
    QVector<QPair<int, int>> intervals;
    // 1 when the time resolution is volumes and some interval has start == end.
    int singleVolumeEvents = 0;
};

// A parsed stimulation protocol. A value type: copies are independent.
struct Protocol
{
    QString name;
    int timeResolution = 0;
    int conditionCount = 0;
    QMap<int, Condition> conditions;
    // Keyed by interval start; one entry per distinct start, later intervals win.
    QMap<int, int> startToCondition;
    QMap<int, QString> startToName;
    QMap<int, int> startToFlag;
    bool hasSingleVolumeEvents = false;

    // Enters (or replaces, by index) a condition and indexes its interval starts.
    void addCondition(const Condition &condition);
};
