#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <tessela/features.h>
#include <tessela/groupstats.h>

#include <QString>
#include <QStringList>
#include <QVector>

// The two-sample tests between two groups of subjects, on the matrices and
// graph features of their results in memory: edge-wise Student's t with
// false-discovery control, the network-based statistic and permutation tests
// of the graph features, segment by segment. No files and no GUI: the batch
// tool writes what comes back, a dialog shows it.
namespace core {

struct GroupStatisticsParameters
{
    double threshold = 3.0;  // the primary threshold on |t| of the network-based statistic
    int permutations = 5000;
    qint64 seed = 0;
    double alpha = 0.05;     // family-wise error level of a component
    double fdrQ = 0.05;      // false-discovery level of the edge and feature tests
    tessela::groupstats::Tail tail = tessela::groupstats::Tail::Both;
};

// One subject's result as the tests read it.
struct GroupSubject
{
    QString name;
    int group = -1;                    // 0: the first group, 1: the second; any other takes no part
    QStringList nodeLabels;            // one per row of every matrix
    QStringList segments;              // each matrix's segment name ("run", "0_Rest", ...)
    QVector<Eigen::MatrixXf> matrices; // one per segment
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
    int i = 0, j = 0;  // i < j
    float t = 0;
    double p = 1;      // the edge's own permutation p (uncorrected)
    double q = 1;      // Benjamini-Hochberg over every edge of the segment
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
    double meanFirst = 0, meanSecond = 0;
    double difference = 0, p = 1, q = 1;
    bool significant = false;          // q below the false-discovery level
};

struct SegmentStatistics
{
    QString segment;
    Eigen::MatrixXf t;                 // the observed edge-wise t, symmetric, zero diagonal
    QVector<EdgeTest> edges;           // every edge {i, j}, i < j, column by column
    int supraThreshold = 0;            // edges with |t| above the threshold
    QVector<ComponentTest> components; // largest first
    QVector<FeatureTest> features;     // the graph's features first, then those per node
};

struct GroupStatistics
{
    QStringList groups;
    QStringList subjects;              // those taking part, in the order given
    QStringList nodeLabels;
    QStringList features;              // tested
    QVector<SegmentStatistics> segments;
};

// The tests of every segment. Segments are matched by name: every subject
// needs the same ones (in the first subject's order) and the same node
// labels. Fails, with the reason, when the parameters are out of their
// ranges (validate), a group has fewer than two subjects, or the subjects
// differ in their nodes or segments.
Result<GroupStatistics> compareGroups(const GroupComparison &comparison);

// The component's edges with their t, 0 elsewhere.
Eigen::MatrixXf componentMatrix(const tessela::groupstats::Component &component, const Eigen::MatrixXf &t);

} // namespace core
