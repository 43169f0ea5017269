#include "core/groupstatistics.h"

#include "core/graphfeatures.h"
#include "core/validation.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace core {
namespace {

using tessela::groupstats::Component;

// The subjects taking part, with their matrices in the first one's segment order.
struct Members
{
    QVector<const GroupSubject *> subjects;
    std::vector<bool> first;
    QVector<QVector<const Eigen::MatrixXf *>> matrices; // [subject][segment]
    QStringList labels;
    QStringList segments;
};

Result<Members> gather(const GroupComparison &comparison)
{
    Members members;
    const GroupSubject *firstSubject = nullptr;
    for (const GroupSubject &subject : comparison.subjects) {
        if (subject.group != 0 && subject.group != 1)
            continue;
        if (!firstSubject) {
            firstSubject = &subject;
            members.labels = subject.nodeLabels;
            members.segments = subject.segments;
        } else if (subject.nodeLabels != members.labels) {
            return Error::plain(QStringLiteral("%1 has the seeds %2, %3 has %4; the tests compare the same regions in "
                                               "every subject")
                                    .arg(subject.name, subject.nodeLabels.join(QStringLiteral(", ")), firstSubject->name,
                                         members.labels.join(QStringLiteral(", "))));
        }
        // Matched by name: the same segments in any order.
        QHash<QString, int> indexOf;
        for (int k = 0; k < subject.segments.size() && k < subject.matrices.size(); ++k)
            indexOf.insert(subject.segments.at(k), k);
        QVector<const Eigen::MatrixXf *> matrices;
        for (const QString &segment : qAsConst(members.segments)) {
            const int k = indexOf.value(segment, -1);
            if (k < 0)
                break;
            matrices.append(&subject.matrices.at(k));
        }
        if (matrices.size() != members.segments.size() || indexOf.size() != members.segments.size()
            || subject.matrices.size() != subject.segments.size())
            return Error::plain(QStringLiteral("%1 has the segments %2, %3 has %4; the tests compare segment by "
                                               "segment, so every subject needs the same ones")
                                    .arg(subject.name, subject.segments.join(QStringLiteral(", ")), firstSubject->name,
                                         members.segments.join(QStringLiteral(", "))));
        const int n = members.labels.size();
        for (int k = 0; k < matrices.size(); ++k) {
            const Eigen::MatrixXf &matrix = *matrices.at(k);
            if (matrix.rows() != n || matrix.cols() != n)
                return Error::plain(QStringLiteral("%1: the matrix of segment %2 is %3 x %4, but there are %5 nodes")
                                        .arg(subject.name, members.segments.at(k))
                                        .arg(matrix.rows())
                                        .arg(matrix.cols())
                                        .arg(n));
        }
        members.subjects.append(&subject);
        members.first.push_back(subject.group == 0);
        members.matrices.append(matrices);
    }
    return members;
}

// The permutation tests of one segment's graph features. The features of
// the graph form one family (each of the named values of one with several,
// such as small_world:sigma, a test of its own); each feature per node
// another. Features per level are not tested: their levels differ from
// subject to subject.
QVector<FeatureTest> testFeatures(const GroupComparison &comparison, const Members &members, int segment)
{
    QVector<FeatureTest> tests;
    const GroupStatisticsParameters &parameters = comparison.parameters;
    const auto count = Eigen::Index(members.subjects.size());
    const auto matrixOf = [&](Eigen::Index m) { return *members.matrices.at(int(m)).at(segment); };
    const auto add = [&](const QString &feature, const QString &node, const Eigen::VectorXd &values,
                         const tessela::groupstats::PermutationTest &test, size_t column) {
        // The means of the subjects that have the value; a subject without
        // it (a segment left empty) leaves the test itself NaN.
        double sum[2] = {0, 0};
        double size[2] = {0, 0};
        for (Eigen::Index m = 0; m < values.size(); ++m) {
            if (std::isnan(values[m]))
                continue;
            sum[members.first[size_t(m)] ? 0 : 1] += values[m];
            ++size[members.first[size_t(m)] ? 0 : 1];
        }
        FeatureTest result;
        result.feature = feature;
        result.node = node;
        result.meanFirst = sum[0] / size[0];
        result.meanSecond = sum[1] / size[1];
        result.difference = test.difference[column];
        result.p = test.p[column];
        result.q = test.q[column];
        result.significant = test.q[column] < parameters.fdrQ;
        tests.append(result);
    };

    struct GlobalValue
    {
        QString key;
        int index;
    };
    QVector<GlobalValue> parts;
    QStringList globals;
    for (const QString &key : comparison.features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::Global)
            continue;
        const QStringList names = graphfeatures::valueNames(key);
        for (int v = 0; v < std::max(1, int(names.size())); ++v) {
            parts.append(GlobalValue{key, v});
            globals.append(names.isEmpty() ? key : key + QLatin1Char(':') + names.at(v));
        }
    }
    Eigen::MatrixXd global(count, Eigen::Index(globals.size()));
    for (Eigen::Index m = 0; m < count; ++m) {
        const QVector<Eigen::MatrixXf> one{matrixOf(m)};
        QHash<QString, QVector<float>> computed;
        for (int g = 0; g < parts.size(); ++g) {
            const QString &key = parts.at(g).key;
            if (!computed.contains(key))
                computed.insert(key, graphfeatures::values(key, one, {}, comparison.featureParameters).value(0));
            global(m, g) = double(computed.value(key).value(parts.at(g).index, NAN));
        }
    }
    if (!globals.isEmpty()) {
        const auto test = tessela::groupstats::permutation_test(global, members.first, parameters.permutations,
                                                                std::uint64_t(parameters.seed));
        for (int g = 0; g < globals.size(); ++g)
            add(globals.at(g), QString(), global.col(g), test, size_t(g));
    }
    for (const QString &key : comparison.features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::PerNode)
            continue;
        const auto n = Eigen::Index(members.labels.size());
        Eigen::MatrixXd values(count, n);
        for (Eigen::Index m = 0; m < count; ++m) {
            const FeatureValues computed = graphfeatures::values(key, {matrixOf(m)}, {}, comparison.featureParameters);
            const QVector<float> nodes = computed.value(0);
            for (Eigen::Index k = 0; k < n; ++k)
                values(m, k) = k < nodes.size() ? double(nodes.at(int(k))) : NAN;
        }
        const auto test = tessela::groupstats::permutation_test(values, members.first, parameters.permutations,
                                                                std::uint64_t(parameters.seed));
        for (Eigen::Index k = 0; k < n; ++k)
            add(key, members.labels.at(int(k)), values.col(k), test, size_t(k));
    }
    return tests;
}

} // namespace

Eigen::MatrixXf componentMatrix(const Component &component, const Eigen::MatrixXf &t)
{
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Zero(t.rows(), t.cols());
    for (const auto &[i, j] : component.edges)
        matrix(i, j) = matrix(j, i) = t(i, j);
    return matrix;
}

Result<GroupStatistics> compareGroups(const GroupComparison &comparison)
{
    const GroupStatisticsParameters &parameters = comparison.parameters;
    if (const Error refused = firstProblem(validate(parameters)); refused.isSet())
        return refused;
    QVector<int> sizes(2, 0);
    for (const GroupSubject &subject : comparison.subjects) {
        if (subject.group == 0 || subject.group == 1)
            ++sizes[subject.group];
    }
    const QVector<ChoiceProblem> groupProblems = validateGroups(comparison.groups, sizes);
    if (!groupProblems.isEmpty())
        return Error::plain(groupProblems.first().reason);
    Result<Members> gathered = gather(comparison);
    if (!gathered)
        return gathered.error();
    const Members &members = gathered.value();

    GroupStatistics statistics;
    statistics.groups = comparison.groups;
    for (const GroupSubject *subject : members.subjects)
        statistics.subjects.append(subject->name);
    statistics.nodeLabels = members.labels;
    statistics.features = comparison.features;

    tessela::groupstats::NbsOptions options;
    options.threshold = parameters.threshold;
    options.permutations = parameters.permutations;
    options.alpha = parameters.alpha;
    options.tail = parameters.tail;
    options.seed = std::uint64_t(parameters.seed);
    options.threads = std::max(1, comparison.threads);

    const int n = int(members.labels.size());
    std::vector<Eigen::MatrixXf> matrices;
    for (int s = 0; s < members.segments.size(); ++s) {
        SegmentStatistics segment;
        segment.segment = members.segments.at(s);
        matrices.clear();
        for (const QVector<const Eigen::MatrixXf *> &subject : members.matrices)
            matrices.push_back(*subject.at(s));
        const tessela::groupstats::NbsResult result = tessela::groupstats::nbs(matrices, members.first, options);
        if (!result.error.empty())
            return Error::plain(
                QStringLiteral("segment %1: %2").arg(segment.segment, QString::fromStdString(result.error)));

        std::vector<double> edgeP;
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                edgeP.push_back(double(result.p(i, j)));
        const std::vector<double> edgeQ = tessela::groupstats::fdr(edgeP);
        size_t e = 0;
        for (int j = 1; j < n; ++j) {
            for (int i = 0; i < j; ++i, ++e) {
                const float t = result.t(i, j);
                segment.supraThreshold += std::abs(t) > parameters.threshold;
                segment.edges.append(EdgeTest{i, j, t, edgeP[e], edgeQ[e]});
            }
        }
        for (const Component &component : result.components) {
            ComponentTest test;
            test.component = component;
            test.significant = component.p < parameters.alpha;
            for (const int node : component.nodes)
                test.nodes.append(members.labels.at(node));
            segment.components.append(test);
        }
        segment.t = result.t;
        segment.features = testFeatures(comparison, members, s);
        statistics.segments.append(segment);
    }
    return statistics;
}

} // namespace core
