#pragma once

#include "tools/batch/reportfigures.h"
#include "tools/batch/reportoptions.h"
#include "tools/batch/reportinputs.h"

#include <Eigen/Dense>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The pages of the study report and what they share.
namespace batch {

// How the nodes are grouped in every figure of one set of regions.
struct NodeGrouping
{
    QStringList networks; // one per node, or empty: not grouped
    QString source;       // where the groups come from, for the page
};

// Beyond this many conditions (sliding windows without a protocol name each
// window its own), figures take all segments together.
constexpr int MostConditions = 8;

// One subject's mean matrix per condition (the mean, cell by cell, of the
// finite values of that condition's segments), conditions in the order of
// their first segment.
struct ConditionMeans
{
    QStringList conditions;
    QVector<Eigen::MatrixXf> means;
    QVector<QStringList> files;   // the matrix files averaged, per condition
    QString error;                // a matrix file that could not be read
};

ConditionMeans conditionMeans(const ReportStudy &study, const ReportSubject &subject);

// Cell by cell, the mean of the finite values (NaN where none is).
Eigen::MatrixXf finiteMean(const QVector<Eigen::MatrixXf> &matrices);

struct ReportContext
{
    const ReportStudy *results = nullptr;
    ReportOptions options;
    QString root;                           // the report folder being written (staging)
    QHash<QString, NodeGrouping> groupings; // by the labels, joined

    static QString key(const QStringList &labels);
    NodeGrouping grouping(const QStringList &labels) const;
};

struct Page
{
    QString html;
    QStringList errors;
    qint64 bytes = 0;
};

// The page of subject `index` and its figures (subjects/<folder>.html).
Page subjectPage(const ReportContext &context, int index);

// index.html, with the means of every subject's conditions (study order).
Page studyPage(const ReportContext &context, const QVector<ConditionMeans> &means);

// The name of the values, as figures label them, from a subject's settings.
QString valueName(const QJsonObject &settings);

// The common foot of every page.
QString pageFooter(const ReportContext &context);

} // namespace batch
