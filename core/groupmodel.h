#pragma once

#include "core/groupstatistics.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// General linear models of results in memory, for any front end (the batch
// tool, the dialog, Python): a design matrix with one row per subject and
// contrasts on its columns, or a design within subjects over conditions.
// Ordinary least squares in double precision, permutation inference by
// Freedman and Lane (tessela/glm.h), the same permutations (one seed) for
// every edge, feature and contrast.
namespace core {

// How the subjects' rows are exchanged under the null hypothesis.
enum class ModelExchange {
    Automatic,    // sign flips where the contrast tests the mean (the nuisance does not span the constant), else permutations
    Permutations,
    SignFlips
};

// A between-subject model: the design (one row per subject, in the order of
// `subjects`) and its contrasts.
struct ModelTest
{
    QStringList columns;               // the design's column names
    Eigen::MatrixXd design;
    QVector<ModelContrast> contrasts;
    ModelExchange exchange = ModelExchange::Automatic;
    // Empty, or one exchange block per subject: permutations shuffle subjects
    // only within their block (sign flips ignore it).
    std::vector<int> blocks;
    QVector<GroupSubject> subjects;    // their `group` is not read
    QStringList features;              // feature keys; those per level are not tested
    tessela::FeatureParameters featureParameters;
    GroupStatisticsParameters parameters;
    int threads = 1;
};

// The first design column that is a combination of those before it, named
// with those columns ("sex[M] is a combination of intercept and
// group[patients]"), or an empty text when the columns are independent.
QString dependenceProblem(const QStringList &columns, const Eigen::MatrixXd &design);

// The first contrast whose width is not the design's ("contrast age has 3
// weights for the 5 columns intercept, ..."), or an empty text.
QString contrastWidthProblem(const QVector<ModelContrast> &contrasts, const QStringList &columns);

// Every contrast's tests, segment by segment (segments matched by name as
// compareGroups matches them). Fails, with the reason, for parameters out of
// their ranges, a design whose rows are not the subjects or whose columns are
// not independent, a contrast of another width than the design or with rows
// that are not independent, two contrasts of one name, and subjects that
// differ in their nodes or segments, or blocks of another number than the
// subjects.
Result<GroupStatistics> testModel(const ModelTest &test);

// Where the conditions of a design within subjects come from.
enum class WithinFactor {
    Segments, // the conditions of each subject's segments (per-interval results)
    Subjects  // one condition per result: several results of one participant (visits)
};

// One result of a design within subjects.
struct WithinMember
{
    GroupSubject result;
    QString participant;            // whose result it is
    QString condition;              // WithinFactor::Subjects: the result's condition (its session)
    QStringList segmentConditions;  // WithinFactor::Segments: the condition of each segment
};

// A design within subjects: contrasts of weights over the conditions. Each
// participant's results are first averaged per condition: the matrices
// edge by edge and the graph features value by value, over the segments of
// that condition (WithinFactor::Segments: of all the participant's results;
// WithinFactor::Subjects: of the participant's results of that condition,
// segment by segment); a segment left empty takes no part. A t contrast is
// then the one-sample test of each participant's weighted sum (two
// conditions and weights 1, -1: the paired t) with sign flips; an F contrast
// (rows summing to 0) the repeated-measures F with a column per participant,
// the conditions permuted within each participant.
struct WithinTest
{
    WithinFactor factor = WithinFactor::Segments;
    QStringList conditions;           // the conditions the contrasts weigh, in their order
    QVector<ModelContrast> contrasts; // weights over the conditions
    QVector<WithinMember> members;
    QStringList features;
    tessela::FeatureParameters featureParameters;
    GroupStatisticsParameters parameters;
    int threads = 1;
};

// The segment name of a design over the segments' conditions, whose
// conditions are averaged into one result.
QString conditionsSegmentName();

// What testWithin averaged: per participant and condition, how many
// segments took part.
struct WithinAverages
{
    QStringList participants;
    QVector<QVector<int>> segments; // [participant][condition]
};

// The tests of every contrast (WithinFactor::Segments: one result, segment
// conditionsSegmentName(); WithinFactor::Subjects: segment by segment).
// Fails, with the reason, for parameters out of range, fewer than two
// conditions or two participants, a participant without a result of a
// condition (named), a contrast of another width than the conditions, an F
// contrast whose rows do not sum to 0, and results that differ in their nodes.
Result<GroupStatistics> testWithin(const WithinTest &test, WithinAverages *averages = nullptr);

} // namespace core
