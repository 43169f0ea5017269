#pragma once

#include "core/groupstatistics.h"
#include "tools/batch/modelchoice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Which subjects form the two groups of a study, or the study's linear model
// ("model", modelchoice.h), and how they are tested: the study file's
// "groups" (or a "group" key per subject) and its "group_statistics".
namespace batch {

struct GroupStatisticsChoice
{
    bool requested = false;
    QStringList groups;      // the two groups' names; differences are the first minus the second
    QVector<int> membership; // per subject in study order: 0 first group, 1 second, -1 in neither
    core::GroupStatisticsParameters parameters;
    ModelChoice model;       // given instead of groups

    // The subjects' indices of group 0 or 1, in study order.
    QVector<int> members(int group) const;
};

// Receives one problem: its place in the study file ("\"groups\"", or a
// subject's "subjects[3] (sub-04): ") and what is wrong.
using ProblemSink = std::function<void(const QString &place, const QString &text)>;

// The top-level keys and the subject key this part of the study file adds
// ("model" among them, which readModel reads).
QStringList groupTopKeys();
QString groupSubjectKey();

// Reads "groups", "group_statistics" and the subjects' "group" keys, and
// whether a "model" stands instead of groups; the subjects' names are given
// in study order (an empty one for a subject without a usable name).
void readGroupStatistics(const QJsonObject &top, const QJsonArray &subjects, const QStringList &names,
                         GroupStatisticsChoice *choice, const ProblemSink &problem);

// The choices as study-results.json records them.
QJsonObject groupStatisticsToJson(const GroupStatisticsChoice &choice, const QStringList &names);

} // namespace batch
