#pragma once

#include "core/choices.h"
#include "core/base/error.h"
#include "core/estimators/emptysegments.h"
#include "core/intervaltable.h"
#include "core/measures.h"
#include "core/subjectdata.h"

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

namespace core {

class DumpWriter;

// What to compute for one subject.
struct AnalysisChoice
{
    QVector<int> seeds; // region indices in seed order; empty: every region in file order
    Measure measure = Measure::Correlation;
    MatrixValues values = MatrixValues::Absolute;
    Scope scope = Scope::WholeRun;
    bool spanningTrees = true;
    // Voxel to voxel: the region whose voxels of the run are the nodes (the
    // seeds are then not read); -1 for seed to seed.
    int voxelRegion = -1;
    bool ledoitWolf = false;  // the measure from the Ledoit-Wolf shrunk covariance
    bool fisherZ = false;     // atanh of the off-diagonal values (correlation and partial correlation)
    SlidingWindows windows;   // Scope::Windows
    bool windowConditions = false; // Scope::Windows: colour windows by the protocol's conditions
};

// The measure's matrices, one per segment, and the segments left empty.
struct Estimates
{
    QVector<Eigen::MatrixXf> matrices;
    QVector<estimators::EmptySegment> empty;
};

// What the measure works on, made from the subject beforehand: the worker
// never reads the subject.
struct MeasureInput
{
    QVector<int> seeds;        // region indices, in seed order (all regions when none were chosen)
    // Seeds x volumes in double precision: the region means and their
    // denoising, which the estimators round to single precision once, after
    // centring each segment.
    Eigen::MatrixXd series;
    IntervalTable intervals;   // the whole run, or one per protocol interval in time order
    QStringList nodeLabels;    // one per row of series
    // One per volume, 0 where denoising censored it: the estimators leave
    // those volumes out of every segment. Empty when every volume is kept.
    std::vector<char> kept;
};

// One subject's computed connectivity.
struct AnalysisResult
{
    QString name;                       // the subject's
    QVector<int> seeds;                 // as in MeasureInput
    QStringList seedLabels;             // the seeds' region names in seed order (voxel to voxel: the voxels')
    Scope scope = Scope::WholeRun;
    Eigen::MatrixXf series;             // seeds x volumes: the input's series, rounded once to single precision
    IntervalTable intervals;            // one per matrix
    QVector<estimators::EmptySegment> emptySegments; // matrices left NaN before the treatments, and why
    QVector<Eigen::MatrixXf> matrices;  // after both treatments
    bool hasTrees = false;
    QVector<Eigen::MatrixXf> trees;     // spanning-tree weights, one per matrix
    QVector<Eigen::MatrixXi> treeEdges; // 1 at the tree's edges
};

struct SpanningTrees
{
    QVector<Eigen::MatrixXf> weights;
    QVector<Eigen::MatrixXi> edges;
};

// The number of the run's voxels inside a region (each once); 0 for a region
// that is not one or has none.
int runVoxelCount(const SubjectData &subject, int region);

// Voxels x volumes: the time course of each of the region's run voxels, once
// each, in the order of regionVoxels; with their labels, the region's name
// and the voxel's position: "L-M1 (104, 52, 33)".
Eigen::MatrixXf runVoxelSeries(const SubjectData &subject, int region, QStringList *labels = nullptr);

// The seed list a computation uses: the chosen seeds, or every region in file order.
QVector<int> effectiveSeeds(const SubjectData &subject, const QVector<int> &seeds);

// What is left of every row of `series` (nodes x volumes) once the
// subject's confound design is regressed out, in one least-squares fit in
// double precision, or its denoising plan applied; unchanged without
// either. Set, naming the confounds file, when the design does not have one
// row per volume.
Error removeConfounds(const SubjectData &subject, Eigen::MatrixXd &series);

// Set, naming the subject's region file, when a seed is not one of the
// subject's regions, its time courses do not cover the run, or the region
// names do not match the time courses.
Error checkSeeds(const SubjectData &subject, const QVector<int> &seeds);

// The worker: one matrix per interval, in interval order. Empty when an
// interval lies outside the columns of `series` or the function is empty.
QVector<Eigen::MatrixXf> estimateConnectivity(const QVector<Interval> &intervals, const MeasureFunction &measure,
                                              const Eigen::MatrixXd &series);

// The chosen measure of every segment (with shrinkage, Fisher's z and the
// windows' taper), on the calling thread and the shared pool: the worker's
// job. For Tangent, the segments' covariances (completeTangent() maps them);
// a covariance that is not positive definite is left empty.
Estimates estimateSegments(const MeasureInput &input, const AnalysisChoice &choice);

// What the tangent space of a group was built on.
struct TangentReference
{
    int matrices = 0;          // covariance matrices averaged
    QVector<int> subjects;     // indices of the subjects that gave at least one
    int iterations = 0;
    double gradientNorm = 0;
};

// The group step of Tangent, in place: every covariance matrix that is not
// left empty, of every subject, becomes logm(M^-1/2 C M^-1/2) at the geometric
// mean M of all of them. Fails (changing nothing) when there is none, their
// sizes differ or the mean does not converge.
Result<TangentReference> completeTangent(QVector<Estimates *> subjects);

// "Tangent space at the geometric mean of N covariance matrices of A, B (k iterations, |G| = x)."
QString describeTangentReference(const TangentReference &reference, const QStringList &subjectNames);

// Keeps the absolute, positive or negative values, in place, on every entry;
// NaN stays NaN under each, so a segment left empty stays empty.
void applyValueTreatment(Eigen::MatrixXf &matrix, MatrixValues values);

// The treatments of fresh matrices, in place, with the dumps between them:
// the measure's output, the value treatment, then the library's treatment.
void treatMatrices(QVector<Eigen::MatrixXf> &matrices, MatrixValues values, const DumpWriter *dumps = nullptr);

// The strongest spanning tree of every matrix; a matrix left empty (NaN,
// core/leftempty.h) has no tree edges and keeps its NaN as the tree's weights.
SpanningTrees spanningTrees(const QVector<Eigen::MatrixXf> &matrices);

// The one order of operations from a subject and a choice to a result, for
// every front end: prepare (the choice's rules, checks, seed time series,
// confound regression, intervals), measure per interval, value treatment, the
// library's treatment, spanning trees. The main dialog runs the measure on a
// worker between prepare() and finish(); the batch tool calls run(); the
// tangent measure ends in finishTangentGroup().
class Pipeline
{
public:
    // The dump writer, when given, must outlive the pipeline.
    Pipeline(SubjectData subject, AnalysisChoice choice, const DumpWriter *dumps = nullptr);

    const SubjectData &subject() const { return data; }
    const AnalysisChoice &choice() const { return chosen; }

    // Checks the subject against the choice and builds the measure's input;
    // dumps the seed time series. A refusal names the file at fault: the region
    // file for the seeds, the protocol for its intervals.
    Result<MeasureInput> prepare() const;

    // The measure's function, for estimateConnectivity on a worker.
    MeasureFunction measureFunction() const;

    // estimateSegments() with this pipeline's choice, for a worker.
    Estimates estimate(const MeasureInput &input) const;

    // The treatments and trees of the measure's matrices, with their dumps.
    AnalysisResult finish(const MeasureInput &input, QVector<Eigen::MatrixXf> matrices) const;
    AnalysisResult finish(const MeasureInput &input, Estimates estimates) const;

    // All steps on the calling thread. Tangent needs the group: run() refuses
    // it (prepare, estimate, completeTangent over the group, then finish).
    Result<AnalysisResult> run() const;

private:
    SubjectData data;
    AnalysisChoice chosen;
    const DumpWriter *dumps = nullptr;
};

// One subject of a tangent group: its pipeline (the subject may be given by
// name only when its input and covariances are at hand), its measure input
// and its segments' covariances, from Pipeline::estimate or read back.
struct TangentMember
{
    Pipeline pipeline;
    MeasureInput input;
    Estimates estimates;
};

struct TangentGroup
{
    TangentReference reference;
    QVector<AnalysisResult> results; // one per member, in order
};

// The group step of Tangent and the end of every member's pipeline:
// completeTangent over all members' covariances, then each member's
// Pipeline::finish. Fails, finishing none, as completeTangent does.
Result<TangentGroup> finishTangentGroup(std::vector<TangentMember> members);

// Every member's covariances (Pipeline::estimate), then finishTangentGroup;
// on the calling thread, for a worker. `stopped`, when given, is asked
// before each subject and before the group step; once it answers true the
// group gives up (an error).
Result<TangentGroup> computeTangentGroup(std::vector<TangentMember> members,
                                         const std::function<bool()> &stopped = {});

} // namespace core
