#include "core/pipeline.h"

#include "core/dumpwriter.h"

#include <tessela/tessela.h>

#include <QCoreApplication>

#include <utility>

namespace core {
namespace {

// The texts belong to the main dialog, which shows them.
QString tr(const char *text)
{
    return QCoreApplication::translate("Weftmap", text);
}

} // namespace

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

QVector<Eigen::MatrixXf> estimateConnectivity(const QVector<Interval> &intervals, const MeasureFunction &measure,
                                              Eigen::MatrixXf series)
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
        if (first == 1 && last == series.cols()) {
            results.append(measure(series));
        } else {
            const Eigen::MatrixXf block = series.middleCols(first - 1, last - first + 1);
            results.append(measure(block));
        }
    }
    return results;
}

void applyValueTreatment(Eigen::MatrixXf &matrix, MatrixValues values)
{
    switch (values) {
    case MatrixValues::Absolute:
        matrix = matrix.cwiseAbs();
        break;
    case MatrixValues::Positive:
        // NaN fails the comparison and becomes 0 as well.
        matrix = matrix.unaryExpr([](float v) { return v >= 0.0f ? v : 0.0f; });
        break;
    case MatrixValues::Negative:
        matrix = matrix.unaryExpr([](float v) { return v < 0.0f ? -v : 0.0f; });
        break;
    }
}

void treatMatrices(QVector<Eigen::MatrixXf> &matrices, MatrixValues values, const DumpWriter *dumps)
{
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

SpanningTrees spanningTrees(const QVector<Eigen::MatrixXf> &matrices)
{
    SpanningTrees trees;
    trees.weights.reserve(matrices.size());
    trees.edges.reserve(matrices.size());
    for (const Eigen::MatrixXf &matrix : matrices) {
        auto tree = tessela::mst::minimum_spanning_tree(matrix, false, true);
        trees.weights.append(std::move(tree.first));
        trees.edges.append(std::move(tree.second));
    }
    return trees;
}

Pipeline::Pipeline(SubjectData subject, AnalysisChoice choice, const DumpWriter *dumps)
    : data(std::move(subject))
    , chosen(std::move(choice))
    , dumps(dumps)
{
}

Result<MeasureInput> Pipeline::prepare() const
{
    const QVector<int> seeds = effectiveSeeds(data, chosen.seeds);
    if (const Error refused = checkSeeds(data, seeds); refused.isSet())
        return refused;

    Eigen::MatrixXf series = seedTimeSeries(data.timeCourses, seeds);
    const Eigen::Index volumes = series.cols();
    if (series.rows() != seeds.size() || volumes < 1)
        return Error::inFile(data.timeCoursesFile, tr("The run has no volumes. Aborting."));

    MeasureInput input;
    if (chosen.scope == Scope::PerInterval) {
        Result<IntervalTable> intervals = IntervalTable::forRun(data.protocol, int(volumes));
        if (!intervals) {
            Error refused = intervals.error();
            refused.file = data.protocolFile;
            return refused;
        }
        input.intervals = std::move(intervals).value();
    } else {
        input.intervals = IntervalTable::wholeRun(int(volumes));
    }
    input.seeds = seeds;
    input.series = std::move(series);
    if (dumps)
        dumps->writeSeries(input.series);
    return input;
}

MeasureFunction Pipeline::measureFunction() const
{
    return core::measureFunction(chosen.measure);
}

AnalysisResult Pipeline::finish(const MeasureInput &input, QVector<Eigen::MatrixXf> matrices) const
{
    treatMatrices(matrices, chosen.values, dumps);
    AnalysisResult result;
    result.name = data.name;
    result.seeds = input.seeds;
    result.seedLabels = seedLabels(data.regionNames, chosen.seeds);
    result.scope = chosen.scope;
    result.series = input.series;
    result.intervals = input.intervals;
    result.matrices = std::move(matrices);
    if (chosen.spanningTrees) {
        SpanningTrees trees = spanningTrees(result.matrices);
        result.hasTrees = true;
        result.trees = std::move(trees.weights);
        result.treeEdges = std::move(trees.edges);
        if (dumps)
            dumps->writeMatrices(result.trees, QStringLiteral("_mst"));
    }
    return result;
}

Result<AnalysisResult> Pipeline::run() const
{
    Result<MeasureInput> input = prepare();
    if (!input)
        return input.error();
    QVector<Eigen::MatrixXf> matrices =
        estimateConnectivity(input.value().intervals.intervals(), measureFunction(), input.value().series);
    if (matrices.size() != input.value().intervals.size())
        return Error::inFile(data.timeCoursesFile, QStringLiteral("the computation gave no result"));
    return finish(input.value(), std::move(matrices));
}

} // namespace core
