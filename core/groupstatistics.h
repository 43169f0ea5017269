#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <tessela/features.h>
#include <tessela/glm.h>
#include <tessela/groupstats.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>

// The group tests on the matrices and graph features of results in memory:
// for every contrast of a general linear model (core/groupmodel.h), segment
// by segment, the edge-wise statistic with its permutation p and false-
// discovery q, the network-based statistic, and the tests of the graph
// features. Two groups compared (compareGroups below) are the model of an
// intercept and the first group's indicator. No files and no GUI: the batch
// tool writes what comes back, a dialog shows it.
namespace core {

struct GroupStatisticsParameters
{
    double threshold = 3.0;  // the primary threshold of the network-based statistic, on |t| or F
    int permutations = 5000;
    qint64 seed = 0;
    double alpha = 0.05;     // family-wise error level of a component
    double fdrQ = 0.05;      // false-discovery level of the edge and feature tests
    // For a t contrast: both signs, or only t > threshold (FirstGreater) or
    // t < -threshold (SecondGreater); an F test has one.
    tessela::groupstats::Tail tail = tessela::groupstats::Tail::Both;
    tessela::glm::ComponentSize componentSize = tessela::glm::ComponentSize::Edges;
};

// One subject's result as the tests read it.
struct GroupSubject
{
    QString name;
    int group = -1;                    // compareGroups: 0 the first group, 1 the second; any other takes no part
    QStringList nodeLabels;            // one per row of every matrix
    QStringList segments;              // each matrix's segment name ("run", "0_Rest", ...)
    QVector<Eigen::MatrixXf> matrices; // one per segment
};

// A hypothesis C beta = 0 on a model's columns: one row of weights and a t
// test, or several rows (or `f`) and an F test.
struct ModelContrast
{
    QString name;
    Eigen::MatrixXd weights; // rows x the design's columns
    bool f = false;
};

// What to compare: the subjects (in the order their groups list them), the
// graph features to test, and the tests' parameters.
struct GroupComparison
{
    QStringList groups;                    // the two groups' names; differences are the first minus the second
    QVector<GroupSubject> subjects;
    QStringList features;                  // feature keys; those per level are not tested
    tessela::FeatureParameters featureParameters;
    GroupStatisticsParameters parameters;
    int threads = 1;                       // for the permutations, within the process's thread budget
};

struct EdgeTest
{
    int i = 0, j = 0;   // i < j
    float statistic = 0; // t or F
    double p = 1;       // the edge's own permutation p (uncorrected)
    double q = 1;       // Benjamini-Hochberg over every edge of the segment
};

struct ComponentTest
{
    tessela::groupstats::Component component;
    bool significant = false;          // p below alpha
    QStringList nodes;                 // the labels of its nodes, ascending
};

struct FeatureTest
{
    QString feature;                   // "global_efficiency", or "small_world:sigma" for a named value
    QString node;                      // empty for a feature of the graph
    double estimate = 0;               // C beta of a t contrast (the difference of the means for two groups); NaN for F
    double statistic = 0, p = 1, q = 1;
    // Two groups (compareGroups): each group's mean of the subjects that
    // have the value; NaN otherwise.
    double meanFirst = NAN, meanSecond = NAN;
    bool significant = false;          // q below the false-discovery level
};

struct SegmentStatistics
{
    QString contrast;                  // the contrast's name
    QString segment;
    Eigen::MatrixXf statistic;         // the observed edge-wise t or F, symmetric, zero diagonal
    QVector<EdgeTest> edges;           // every edge {i, j}, i < j, column by column
    int supraThreshold = 0;            // edges whose statistic passes the threshold (by the tail)
    QVector<ComponentTest> components; // largest first
    QVector<FeatureTest> features;     // the graph's features first, then those per node
    Eigen::MatrixXd featureValues;     // what the feature tests read: a row per row of the design, a column per test
};

// How a contrast was tested.
struct ContrastTest
{
    ModelContrast contrast;
    tessela::glm::Exchange exchange = tessela::glm::Exchange::Permutations;
    bool withinBlocks = false;         // permutations only within each subject's rows
    int effectDegrees = 0, errorDegrees = 0;
};

struct GroupStatistics
{
    QStringList groups;                // two groups compared, else empty
    QStringList subjects;              // those taking part (participants for a design within subjects), in order
    QStringList nodeLabels;
    QStringList features;              // tested
    QStringList columns;               // the design's columns (within subjects: the conditions)
    QVector<ContrastTest> contrasts;
    QVector<SegmentStatistics> segments; // contrast by contrast, each segment by segment
};

// The tests of every segment between two groups: the model of an intercept
// and the first group's indicator, tested by the contrast "FIRST-SECOND"
// (the difference of the means; Student's two-sample t). Segments are matched
// by name: every subject needs the same ones (in the first subject's order)
// and the same node labels. Fails, with the reason, when the parameters are
// out of their ranges (validate), a group has fewer than two subjects, or the
// subjects differ in their nodes or segments.
Result<GroupStatistics> compareGroups(const GroupComparison &comparison);

// The name compareGroups gives its contrast: "patients-controls".
QString groupContrastName(const QStringList &groups);

// The component's edges with their statistic, 0 elsewhere.
Eigen::MatrixXf componentMatrix(const tessela::groupstats::Component &component, const Eigen::MatrixXf &statistic);

} // namespace core
