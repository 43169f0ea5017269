/*
 * Builds the input of the result tests in memory, in three steps: a protocol from condition plans
 * or a list of names, a subject that carries it, and a result that joins the subject with its
 * matrices. The number of matrices is not checked against the protocol, so a caller that uses
 * intervals passes one matrix for each interval, in time order.
 */
#pragma once

// Results built directly, without a host: a subject with region names, time
// courses and an optional protocol, and a result holding given matrices.

#include "core/protocol.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace fixture {

struct ConditionPlan
{
    QString name;
    // First and last volume of each interval, both included and counted from 1, as sequence()
    // fills them.
    QVector<QPair<int, int>> intervals;
    int singleVolume = 0;
};

inline Protocol protocol(const QVector<ConditionPlan> &conditions, int timeResolution = 1)
{
    Protocol p;
    p.timeResolution = timeResolution;
    p.conditionCount = conditions.size();
    for (int i = 0; i < conditions.size(); ++i) {
        Condition c;
        c.name = conditions.at(i).name;
        // The index is the position in the given list, so the order of the plans decides the
        // numbering of the conditions.
        c.index = i;
        c.intervals = conditions.at(i).intervals;
        c.intervalCount = c.intervals.size();
        c.singleVolumeEvents = conditions.at(i).singleVolume;
        if (c.singleVolumeEvents)
            p.hasSingleVolumeEvents = true;
        p.addCondition(c);
    }
    return p;
}

// Consecutive intervals of ten volumes, one per name, in the given order.
inline Protocol sequence(const QStringList &names)
{
    QVector<ConditionPlan> plans;
    for (int i = 0; i < names.size(); ++i) {
        // The first name covers volumes 1 to 10, the third 21 to 30.
        const QPair<int, int> interval{1 + 10 * i, 10 + 10 * i};
        bool found = false;
        // A repeated name adds an interval to its existing plan. Rest, Task, Rest gives two
        // conditions: Rest with 1-10 and 21-30, and Task with 11-20.
        for (ConditionPlan &s : plans) {
            if (s.name == names.at(i)) {
                s.intervals.append(interval);
                found = true;
            }
        }
        if (!found)
            plans.append(ConditionPlan{names.at(i), {interval}});
    }
    return protocol(plans);
}

// An n x n matrix with a distinct positive weight on every pair, zero diagonal.
inline Eigen::MatrixXf weights(int n, float scale = 1.0f)
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        // For n = 3 the weights are 4/9, 7/9 and 8/9. At scale 1 the largest is (n*n - 1)/(n*n),
        // so all stay below 1.
        for (int j = i + 1; j < n; ++j)
            m(i, j) = m(j, i) = scale * float(1 + i + j * n) / float(n * n);
    }
    return m;
}

inline QStringList regionNames(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("V%1").arg(i + 1);
    return names;
}

inline std::shared_ptr<Subject> subject(int regions, const Protocol &p = Protocol(),
                                        bool useProtocol = false)
{
    auto s = std::make_shared<Subject>();
    s->setName(QStringLiteral("Subject 1"));
    s->setVtcPath(QStringLiteral("/data/run1.vtc"));
    s->setVoiPath(QStringLiteral("/data/regions.voi"));
    s->setVoiNames(regionNames(regions));
    s->setProtocol(p);
    // A protocol without entries leaves the subject without the protocol flag and path, whatever
    // useProtocol says.
    if (!p.startToName.isEmpty()) {
        s->setHasProtocol(true);
        s->setPrtPath(QStringLiteral("/data/run1.prt"));
    }
    s->setUseProtocol(useProtocol);
    s->setComputed(true);
    return s;
}

inline std::unique_ptr<ConnectivityObject> result(std::shared_ptr<Subject> s,
                                                  const QVector<Eigen::MatrixXf> &matrices)
{
    auto r = std::make_unique<ConnectivityObject>(s->name());
    // The name was read one line earlier because this move leaves s empty.
    r->setSubject(std::move(s));
    r->setMatrices(matrices);
    return r;
}

} // namespace fixture
