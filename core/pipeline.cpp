/*
 * Turns one subject's time courses into connectivity matrices, one per interval of the run, with
 * nodes as rows and volumes as columns of the series. Pipeline::prepare() checks the choice, picks
 * the regions or voxels, removes confounds and lays out the intervals; estimate() computes a
 * matrix per interval; finish() treats the values and adds spanning trees on request. run() does
 * these three in a row for a single subject. The tangent measure needs the covariances of a whole
 * group first, so computeTangentGroup() estimates the members, completeTangent() swaps their
 * covariances for tangent vectors, and finish() follows. A segment that was refused keeps its
 * place in the list, so matrix k belongs to interval k throughout.
 */
#include "core/pipeline.h"

#include "core/denoise/regression.h"
#include "core/dumpwriter.h"
#include "core/estimators/tangent.h"
#include "core/estimators/windows.h"
#include "core/leftempty.h"
#include "core/validation.h"

#include <tessela/tessela.h>

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <utility>

namespace core {
namespace {

// The core's own texts, whichever front end shows them.
QString tr(const char *text)
{
    // The context "core" is part of Qt's lookup key, so a translation has to be filed under it to
    // be found.
    return QCoreApplication::translate("core", text);
}

} // namespace

// Cleans the series in place. A denoising plan goes before a plain design matrix, and the design
// is not looked at when there is a plan. A mismatch in volumes returns an error and leaves the
// series as it was.
Error removeConfounds(const SubjectData &subject, Eigen::MatrixXd &series)
{
    if (subject.denoising) {
        const denoise::Plan &plan = *subject.denoising;
        if (plan.volumes != series.cols())
            return Error::inFile(subject.confoundsFile, QStringLiteral("the denoising was planned for %1 volumes, but "
                                                                       "the run has %2 volumes")
                                                            .arg(plan.volumes)
                                                            .arg(series.cols()));
        // The regression takes volumes as rows, while the series holds them as columns, hence the
        // transpose on the way in and back.
        series = denoise::applyPlan(plan, series.transpose()).transpose();
        return Error();
    }
    const Eigen::MatrixXd &design = subject.confoundDesign;
    // Without a plan or a design there is nothing to remove, which counts as success.
    if (design.size() == 0)
        return Error();
    if (design.rows() != series.cols())
        return Error::inFile(subject.confoundsFile, QStringLiteral("the denoising design has %1 rows, but the run has "
                                                                   "%2 volumes")
                                                        .arg(design.rows())
                                                        .arg(series.cols()));
    // In double: the fit removes large common parts (the intercept, slow
    // drifts), whose residue single precision would not keep.
    series = denoise::regressOut(design, series.transpose()).transpose();
    return Error();
}

// The range check makes this usable with an unchecked region: callers get 0 instead of an index
// out of bounds.
int runVoxelCount(const SubjectData &subject, int region)
{
    if (region < 0 || region >= subject.regionVoxels.size() || subject.emptyRegions.contains(region))
        return 0;
    return subject.regionVoxels.at(region).size();
}

// One row per voxel of the region, in the order of regionVoxels, so that label k names row k. The
// matrix is empty when the region has no voxels or no time courses, or when a voxel points to a
// row that is not there.
Eigen::MatrixXf runVoxelSeries(const SubjectData &subject, int region, QStringList *labels)
{
    const int count = runVoxelCount(subject, region);
    if (labels)
        labels->clear();
    // The count vouches for regionVoxels and not for timeCourses, so the region is checked against
    // that list as well.
    if (count == 0 || region >= subject.timeCourses.size())
        return {};
    const Eigen::MatrixXf &courses = subject.timeCourses.at(region);
    const QVector<RunVoxel> &voxels = subject.regionVoxels.at(region);
    const QString name = subject.regionNames.value(region);
    Eigen::MatrixXf series(count, courses.cols());
    for (int k = 0; k < count; ++k) {
        const RunVoxel &v = voxels.at(k);
        // One row out of range voids the whole result; leaving out a single voxel would give fewer
        // nodes than runVoxelCount() reports.
        if (v.row < 0 || v.row >= courses.rows())
            return {};
        series.row(k) = courses.row(v.row);
        if (labels)
            labels->append(QStringLiteral("%1 (%2, %3, %4)").arg(name).arg(v.x).arg(v.y).arg(v.z));
    }
    return series;
}

// An empty choice means the whole atlas: with three regions, {} becomes {0, 1, 2}. A subject
// without regions still yields an empty list, which checkSeeds() refuses.
QVector<int> effectiveSeeds(const SubjectData &subject, const QVector<int> &seeds)
{
    QVector<int> effective = seeds;
    if (effective.isEmpty()) {
        const int regions = subject.timeCourses.size();
        effective.reserve(regions);
        for (int r = 0; r < regions; ++r)
            effective.append(r);
    }
    return effective;
}

// Expects the list that effectiveSeeds() returns, since an empty one is refused here. Seed indices
// count from 0, and the first problem found is the one reported.
Error checkSeeds(const SubjectData &subject, const QVector<int> &seeds)
{
    const QVector<Eigen::MatrixXf> &series = subject.timeCourses;
    const int regions = series.size();
    const auto refuse = [&](const QString &reason) { return Error::inFile(subject.regionsFile, reason); };
    if (regions == 0 || seeds.isEmpty())
        return refuse(tr("The subject has no region time courses. Aborting."));
    // The seed labels come from the region names, so names and time courses
    // must agree or the matrices would be labelled wrongly.
    const int names = subject.regionNames.size();
    if (names != regions)
        return refuse(tr("The subject has %1 region names but %2 region time courses. Aborting.")
                          .arg(names)
                          .arg(regions));
    // The first region sets the expected length, even when it is not a seed itself. Other regions
    // that are not seeds are not compared.
    const Eigen::Index volumes = series.first().cols();
    for (const int seed : seeds) {
        if (seed < 0 || seed >= regions)
            return refuse(tr("Seed region %1 does not exist: the subject has %2 regions (0 to %3). Aborting.")
                              .arg(seed)
                              .arg(regions)
                              .arg(regions - 1));
        if (series.at(seed).cols() != volumes)
            return refuse(tr("Seed region %1 has %2 volumes, but the run has %3 volumes. Aborting.")
                              .arg(seed)
                              .arg(series.at(seed).cols())
                              .arg(volumes));
    }
    return Error();
}

// Intervals count volumes from 1 and include the last one. The result has one matrix per interval
// or is empty: a missing measure or a single interval outside the run gives no partial list.
QVector<Eigen::MatrixXf> estimateConnectivity(const QVector<Interval> &intervals, const MeasureFunction &measure,
                                              const Eigen::MatrixXd &series)
{
    QVector<Eigen::MatrixXf> results;
    if (!measure)
        return results;
    results.reserve(intervals.size());
    for (const Interval &interval : intervals) {
        const int first = interval.firstVolume;
        const int last = interval.lastVolume;
        if (first < 1 || last > series.cols() || last < first)
            return {};
        // An interval over the whole run hands the series on directly and saves the copy of a
        // block.
        if (first == 1 && last == series.cols()) {
            results.append(measure(series));
        } else {
            // Columns count from 0: volumes 5 to 8 are middleCols(4, 4), which is columns 4 to 7.
            const Eigen::MatrixXd block = series.middleCols(first - 1, last - first + 1);
            results.append(measure(block));
        }
    }
    return results;
}

// Maps the analysis choice to estimator options, turns the intervals into column ranges, drops
// censored volumes, and records the segments that were refused. It returns one matrix per
// interval, refused or not.
Estimates estimateSegments(const MeasureInput &input, const AnalysisChoice &choice)
{
    estimators::Options options;
    switch (choice.measure) {
    case Measure::Correlation:
        options.measure = estimators::SegmentMeasure::Correlation;
        break;
    case Measure::PartialCorrelation:
        options.measure = estimators::SegmentMeasure::PartialCorrelation;
        break;
    // Tangent begins as covariance: its reference depends on the other subjects, so
    // completeTangent() does the projection later.
    case Measure::Covariance:
    case Measure::Tangent:
        options.measure = estimators::SegmentMeasure::Covariance;
        break;
    }
    options.ledoitWolf = choice.ledoitWolf;
    // A Fisher z setting left on for a measure that does not take it is ignored here, not
    // reported.
    options.fisherZ = choice.fisherZ && measureTakesFisherZ(choice.measure);

    // Ranges are a start counted from 0 and a length: an interval of 4 volumes starting at volume
    // 5 becomes {4, 4}.
    std::vector<estimators::VolumeRange> ranges;
    for (const Interval &interval : input.intervals.intervals())
        ranges.push_back({interval.firstVolume - 1, interval.volumes()});
    // The taper belongs to sliding windows; conditions and the whole run are weighted without one,
    // whatever the window settings hold.
    const estimators::Taper taper = choice.scope == Scope::Windows ? choice.windows.taper : estimators::Taper::None;
    std::vector<estimators::SegmentEstimate> segments;
    if (input.kept.empty()) {
        segments = estimators::estimateRanges(input.series, ranges, options, taper);
    } else {
        // Censored volumes leave every segment: the kept volumes in order,
        // where each segment's kept volumes stand side by side.
        const Eigen::Index volumes = input.series.cols();
        // Entry t is the number of kept volumes before volume t, and the extra last entry is their
        // total. Flags 1, 0, 1, 1 give 0, 1, 1, 2, 3.
        std::vector<int> keptBefore(std::size_t(volumes) + 1, 0);
        for (Eigen::Index t = 0; t < volumes; ++t)
            keptBefore[std::size_t(t) + 1] = keptBefore[std::size_t(t)] + (input.kept[std::size_t(t)] ? 1 : 0);
        Eigen::MatrixXd kept(input.series.rows(), keptBefore.back());
        // A kept volume's count of predecessors is its new column: in the same example, volumes 0,
        // 2 and 3 go to columns 0, 1 and 2.
        for (Eigen::Index t = 0; t < volumes; ++t) {
            if (input.kept[std::size_t(t)])
                kept.col(keptBefore[std::size_t(t)]) = input.series.col(t);
        }
        // Both ends are looked up in the running count: with those flags, {1, 3} becomes {1, 2},
        // and {1, 1}, whose one volume is censored, becomes {1, 0}. The clamp keeps the lookups
        // inside the table for a range that reaches beyond the run.
        for (estimators::VolumeRange &range : ranges) {
            const int first = std::clamp(range.start, 0, int(volumes));
            const int end = std::clamp(range.start + range.length, first, int(volumes));
            range = {keptBefore[std::size_t(first)], keptBefore[std::size_t(end)] - keptBefore[std::size_t(first)]};
        }
        segments = estimators::estimateRanges(kept, ranges, options, taper);
    }

    Estimates estimates;
    estimates.matrices.reserve(int(segments.size()));
    const int seeds = int(input.series.rows());
    for (int k = 0; k < int(segments.size()); ++k) {
        estimators::SegmentEstimate &segment = segments[std::size_t(k)];
        // The tangent space is defined for positive-definite covariances only.
        if (choice.measure == Measure::Tangent && segment.refusal == estimators::Refusal::None
            && !estimators::positiveDefinite(segment.matrix)) {
            // The matrix keeps its size and its place; NaN marks the values as unknown, and the
            // refusal set next puts the segment on the list of empty ones.
            segment.matrix.setConstant(std::numeric_limits<float>::quiet_NaN());
            segment.refusal = estimators::Refusal::NotPositiveDefinite;
        }
        if (segment.refusal != estimators::Refusal::None) {
            const Interval &interval = input.intervals.at(k);
            // With censoring, the ranges were rewritten above, so their length is the number of
            // volumes that were really left to the estimator.
            const int volumes = input.kept.empty() ? interval.volumes() : ranges[std::size_t(k)].length;
            estimates.empty.append({k, interval.conditionName, interval.firstVolume, volumes, seeds, segment.refusal});
        }
        // Refused segments are appended too; skipping them would shift later matrices against
        // their intervals.
        estimates.matrices.append(std::move(segment.matrix));
    }
    return estimates;
}

namespace {

// Goes by the recorded refusals, not by the matrix values, and compares the segment index that
// estimateSegments() stored.
bool leftEmpty(const Estimates &estimates, int segment)
{
    return std::any_of(estimates.empty.cbegin(), estimates.empty.cend(),
                       [segment](const estimators::EmptySegment &e) { return e.index == segment; });
}

} // namespace

// Replaces the covariances of the group by their tangent vectors, in place. Segments left empty
// take no part in the reference and keep the matrix they have.
Result<TangentReference> completeTangent(QVector<Estimates *> subjects)
{
    std::vector<Eigen::MatrixXf> covariances;
    TangentReference reference;
    for (int s = 0; s < subjects.size(); ++s) {
        const Estimates &estimates = *subjects.at(s);
        bool contributed = false;
        for (int k = 0; k < estimates.matrices.size(); ++k) {
            if (!leftEmpty(estimates, k)) {
                covariances.push_back(estimates.matrices.at(k));
                contributed = true;
            }
        }
        // A subject whose segments were all left empty did not shape the reference, so it is not
        // listed as part of it.
        if (contributed)
            reference.subjects.append(s);
    }
    // Nothing has been written back yet, so on failure the subjects still hold their covariances.
    Result<estimators::TangentSpace> space = estimators::tangentSpace(covariances);
    if (!space)
        return space.error();
    reference.matrices = int(covariances.size());
    reference.iterations = space.value().reference.iterations;
    reference.gradientNorm = space.value().reference.gradientNorm;
    // The vectors are matched to segments by order alone, so this loop must visit and skip exactly
    // as the collecting loop did. If subject 0 has three segments with the second empty, vectors 0
    // and 1 go to its segments 0 and 2, and subject 1 starts at vector 2.
    std::size_t next = 0;
    for (Estimates *estimates : subjects) {
        for (int k = 0; k < estimates->matrices.size(); ++k) {
            if (!leftEmpty(*estimates, k))
                estimates->matrices[k] = std::move(space.value().vectors[next++]);
        }
    }
    return reference;
}

// The reference holds positions in the list given to completeTangent(), so the names must be in
// that same order. A position beyond the names gives an empty name.
QString describeTangentReference(const TangentReference &reference, const QStringList &subjectNames)
{
    QStringList names;
    for (const int s : reference.subjects)
        names.append(subjectNames.value(s));
    return tr("Tangent space at the geometric mean of %1 covariance matrices of %2 (%3 iterations, "
              "gradient norm %4).")
        .arg(reference.matrices)
        .arg(names.join(QStringLiteral(", ")))
        .arg(reference.iterations)
        .arg(reference.gradientNorm, 0, 'g', 2);
}

// For the values -0.3 and 0.5, Absolute gives 0.3 and 0.5, Positive gives 0 and 0.5, and Negative
// gives 0.3 and 0: negative values come out as positive strengths.
void applyValueTreatment(Eigen::MatrixXf &matrix, MatrixValues values)
{
    switch (values) {
    case MatrixValues::Absolute:
        matrix = matrix.cwiseAbs();
        break;
    // NaN stays NaN, as under Absolute: a value that is not known is no 0,
    // which group statistics would take for a measured one.
    case MatrixValues::Positive:
        matrix = matrix.unaryExpr([](float v) { return v < 0.0f ? 0.0f : v; });
        break;
    case MatrixValues::Negative:
        // The second comparison is there for NaN, which fails both tests and so falls through to v
        // unchanged.
        matrix = matrix.unaryExpr([](float v) { return v < 0.0f ? -v : v >= 0.0f ? 0.0f : v; });
        break;
    }
}

// Changes the matrices in place in two passes, the chosen value treatment first and then the
// library's own. The dumps show the state before, between and after, so their calls must stay
// between the loops.
void treatMatrices(QVector<Eigen::MatrixXf> &matrices, MatrixValues values, const DumpWriter *dumps)
{
    // Stands in when the caller gives no writer, so that the dump calls below need no null check.
    const DumpWriter none;
    const DumpWriter &dump = dumps ? *dumps : none;
    dump.writeMatrices(matrices, QString());
    for (Eigen::MatrixXf &m : matrices)
        applyValueTreatment(m, values);
    dump.writeMatrices(matrices, QStringLiteral("_treatment_pass_1"));
    for (Eigen::MatrixXf &m : matrices)
        tessela::treatment(m);
    dump.writeMatrices(matrices, QStringLiteral("_treatment_pass_2"));
}

// Entry k of both weights and edges belongs to matrix k.
SpanningTrees spanningTrees(const QVector<Eigen::MatrixXf> &matrices)
{
    SpanningTrees trees;
    trees.weights.reserve(matrices.size());
    trees.edges.reserve(matrices.size());
    for (const Eigen::MatrixXf &matrix : matrices) {
        // A segment left empty has no tree: its weights stay unknown, not 0.
        if (leftEmpty(matrix)) {
            trees.weights.append(matrix);
            // The edges get a block of zeros in the matrix's shape, so that both lists stay as
            // long as the input.
            trees.edges.append(Eigen::MatrixXi::Zero(matrix.rows(), matrix.cols()));
            continue;
        }
        auto tree = tessela::mst::minimum_spanning_tree(matrix, false, true);
        trees.weights.append(std::move(tree.first));
        trees.edges.append(std::move(tree.second));
    }
    return trees;
}

// The writer may be null. It is held by pointer, so it has to outlive the pipeline.
Pipeline::Pipeline(SubjectData subject, AnalysisChoice choice, const DumpWriter *dumps)
    : data(std::move(subject))
    , chosen(std::move(choice))
    , dumps(dumps)
{
}

// Gathers what the estimate needs or returns the first reason it cannot be made. The steps depend
// on each other: the seeds are checked before series are taken, and the intervals need the number
// of volumes.
Result<MeasureInput> Pipeline::prepare() const
{
    if (const Error refused = firstProblem(validate(chosen)); refused.isSet())
        return Error::plain(refused.reason + QStringLiteral(" Aborting."));
    MeasureInput input;
    QVector<int> seeds;
    Eigen::MatrixXd series;
    // A region of 0 or above asks for voxel-to-voxel connectivity within it, and the chosen seeds
    // are then not used. A negative one means region to region.
    if (chosen.voxelRegion >= 0) {
        const int region = chosen.voxelRegion;
        if (region >= data.timeCourses.size())
            return Error::inFile(data.regionsFile,
                                 tr("Region %1 does not exist: the subject has %2 regions. Aborting.")
                                     .arg(region)
                                     .arg(data.timeCourses.size()));
        // One voxel has no connection; a matrix needs two nodes.
        if (runVoxelCount(data, region) < 2)
            return Error::inFile(data.regionsFile,
                                 tr("Region %1 covers %2 voxels of the run; voxel to voxel needs two. Aborting.")
                                     .arg(data.regionNames.value(region))
                                     .arg(runVoxelCount(data, region)));
        series = runVoxelSeries(data, region, &input.nodeLabels).cast<double>();
        // The region is the one seed here, although the series has a row per voxel; the node
        // labels are what names the rows.
        seeds = {region};
    } else {
        seeds = effectiveSeeds(data, chosen.seeds);
        if (const Error refused = checkSeeds(data, seeds); refused.isSet())
            return refused;
        series = seedTimeSeries(data, seeds);
        if (series.rows() != seeds.size())
            return Error::inFile(data.timeCoursesFile, tr("The run has no volumes. Aborting."));
        input.nodeLabels = seedLabels(data.regionNames, chosen.seeds);
    }
    const Eigen::Index volumes = series.cols();
    if (volumes < 1)
        return Error::inFile(data.timeCoursesFile, tr("The run has no volumes. Aborting."));
    // Done before the run is cut into intervals, so the confounds are fitted over the whole run
    // and not per segment.
    if (const Error refused = removeConfounds(data, series); refused.isSet())
        return refused;
    // The flags stay empty when no volume is censored, which estimateSegments() reads as using the
    // full series.
    if (data.denoising && data.denoising->censored > 0)
        input.kept = data.denoising->kept;

    // The protocol is consulted just for these two choices, so a faulty one does not stop a
    // whole-run analysis or plain windows.
    const bool protocolIntervals =
        chosen.scope == Scope::PerInterval || (chosen.scope == Scope::Windows && chosen.windowConditions);
    IntervalTable conditions;
    if (protocolIntervals) {
        Result<IntervalTable> intervals = IntervalTable::forRun(data.protocol, int(volumes));
        if (!intervals) {
            Error refused = intervals.error();
            // Points the message to the protocol file, where the user can mend it.
            refused.file = data.protocolFile;
            return refused;
        }
        conditions = std::move(intervals).value();
    }
    if (chosen.scope == Scope::PerInterval) {
        input.intervals = conditions;
    } else if (chosen.scope == Scope::Windows) {
        // When windows need not respect conditions, the table passed here is still the empty one
        // from above.
        Result<IntervalTable> windows =
            IntervalTable::slidingWindows(int(volumes), chosen.windows.length, chosen.windows.step, conditions);
        if (!windows)
            return Error::inFile(data.timeCoursesFile, windows.error().reason);
        input.intervals = std::move(windows).value();
    } else {
        input.intervals = IntervalTable::wholeRun(int(volumes));
    }
    input.seeds = seeds;
    input.series = std::move(series);
    // Written after the confounds are removed. Censored volumes are still among the columns, since
    // estimateSegments() is what drops them.
    if (dumps)
        dumps->writeSeries(input.series.cast<float>());
    return input;
}

MeasureFunction Pipeline::measureFunction() const
{
    // The qualification is needed: inside the class, the bare name would find this method and not
    // the free function.
    return core::measureFunction(chosen.measure);
}

Estimates Pipeline::estimate(const MeasureInput &input) const
{
    return estimateSegments(input, chosen);
}

// The matrices and the list of empty segments are moved out separately, so the list is still whole
// after the first call.
AnalysisResult Pipeline::finish(const MeasureInput &input, Estimates estimates) const
{
    AnalysisResult result = finish(input, std::move(estimates.matrices));
    result.emptySegments = std::move(estimates.empty);
    return result;
}

// Builds the result from matrices alone and leaves emptySegments for the overload above to fill.
AnalysisResult Pipeline::finish(const MeasureInput &input, QVector<Eigen::MatrixXf> matrices) const
{
    treatMatrices(matrices, chosen.values, dumps);
    AnalysisResult result;
    result.name = data.name;
    result.seeds = input.seeds;
    result.seedLabels = input.nodeLabels;
    result.scope = chosen.scope;
    result.series = input.series.cast<float>();
    result.intervals = input.intervals;
    result.matrices = std::move(matrices);
    if (chosen.spanningTrees) {
        // The trees grow from the treated matrices, read from the result because the local list
        // has been moved away.
        SpanningTrees trees = spanningTrees(result.matrices);
        result.hasTrees = true;
        result.trees = std::move(trees.weights);
        result.treeEdges = std::move(trees.edges);
        if (dumps)
            dumps->writeMatrices(result.trees, QStringLiteral("_mst"));
    }
    return result;
}

// Handles one subject from start to end. Tangent is refused before any work, as a single subject
// cannot supply the group's reference.
Result<AnalysisResult> Pipeline::run() const
{
    if (chosen.measure == Measure::Tangent)
        return Error::plain(tr("The tangent measure needs the whole group of subjects. Aborting."));
    Result<MeasureInput> input = prepare();
    if (!input)
        return input.error();
    Estimates estimates = estimate(input.value());
    // Matrices and intervals are paired by index from here on, so a differing count is an error.
    if (estimates.matrices.size() != input.value().intervals.size())
        return Error::inFile(data.timeCoursesFile, QStringLiteral("the computation gave no result"));
    return finish(input.value(), std::move(estimates));
}

// Expects members whose estimates are already filled with covariances. The results come back in
// the order of the members.
Result<TangentGroup> finishTangentGroup(std::vector<TangentMember> members)
{
    // These pointers lead into the members, so the vector must not grow or shrink while they are
    // in use.
    QVector<Estimates *> covariances;
    for (TangentMember &member : members)
        covariances.append(&member.estimates);
    Result<TangentReference> reference = completeTangent(covariances);
    if (!reference)
        return reference.error();
    TangentGroup group;
    group.reference = std::move(reference).value();
    for (TangentMember &member : members)
        group.results.append(member.pipeline.finish(member.input, std::move(member.estimates)));
    return group;
}

// Estimates the members one after the other, then finishes them together. A stop request is
// noticed between members and once before the group step, not during either; an empty function
// means the work cannot be stopped.
Result<TangentGroup> computeTangentGroup(std::vector<TangentMember> members, const std::function<bool()> &stopped)
{
    const Error gaveUp = Error::plain(tr("The tangent group was stopped."));
    for (TangentMember &member : members) {
        if (stopped && stopped())
            return gaveUp;
        member.estimates = member.pipeline.estimate(member.input);
    }
    if (stopped && stopped())
        return gaveUp;
    return finishTangentGroup(std::move(members));
}

} // namespace core
