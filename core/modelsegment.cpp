/*
 * Tests one contrast in one segment across subjects: each connection, the components that strong
 * connections form, and graph features when asked for. gather checks that the subjects are
 * comparable and lines up their matrices; featureColumns lays out the feature table and featureRow
 * fills one row of it; test takes a Block with matrices, design, weights and feature rows and
 * gives the statistics. Values meet their names by position alone, so test needs the same
 * FeatureColumns the rows were made with, and labels in the order of the matrices. Nothing is kept
 * between calls.
 */
#include "core/modelsegment.h"

#include "core/graphfeatures.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace core {
namespace modelsegment {

Result<Members> gather(const QVector<const GroupSubject *> &subjects, bool anySegments)
{
    // Holds pointers to the subjects and to matrices inside them, so these must outlive it and
    // stay unchanged. No subjects give empty Members, not an error.
    Members members;
    const GroupSubject *firstSubject = nullptr;
    for (const GroupSubject *subject : subjects) {
        if (!firstSubject) {
            // The first subject is the reference for the others. Labels must agree in order too,
            // since matrix entries are compared by index.
            firstSubject = subject;
            members.labels = subject->nodeLabels;
            members.segments = subject->segments;
        } else if (subject->nodeLabels != members.labels) {
            return Error::plain(QStringLiteral("%1 has the seeds %2, %3 has %4; the tests compare the same regions in "
                                               "every subject")
                                    .arg(subject->name, subject->nodeLabels.join(QStringLiteral(", ")),
                                         firstSubject->name, members.labels.join(QStringLiteral(", "))));
        }
        const QStringList &order = anySegments ? subject->segments : members.segments;
        // Matched by name: the same segments in any order.
        QHash<QString, int> indexOf;
        // Bounded by both lists, so a subject with fewer matrices than names is not read past its
        // end. A repeated name overwrites its earlier index and leaves indexOf smaller than the
        // list, which the check below notices.
        for (int k = 0; k < subject->segments.size() && k < subject->matrices.size(); ++k)
            indexOf.insert(subject->segments.at(k), k);
        QVector<const Eigen::MatrixXf *> matrices;
        for (const QString &segment : order) {
            const int k = indexOf.value(segment, -1);
            if (k < 0)
                break;
            matrices.append(&subject->matrices.at(k));
        }
        // A lacking segment makes matrices too short; an extra or repeated one changes the size of
        // indexOf. With rest and task expected, a subject that also has a third segment finds
        // both, but indexOf has 3 entries against 2 and it is refused.
        if (matrices.size() != order.size() || indexOf.size() != order.size()
            || subject->matrices.size() != subject->segments.size() || (!anySegments && matrices.size() != members.segments.size()))
            return Error::plain(anySegments
                                    ? QStringLiteral("%1 has the segments %2 for %3 matrices; each segment once, with "
                                                     "its matrix")
                                          .arg(subject->name, subject->segments.join(QStringLiteral(", ")))
                                          .arg(subject->matrices.size())
                                    : QStringLiteral("%1 has the segments %2, %3 has %4; the tests compare segment by "
                                                     "segment, so every subject needs the same ones")
                                          .arg(subject->name, subject->segments.join(QStringLiteral(", ")),
                                               firstSubject->name, members.segments.join(QStringLiteral(", "))));
        const int n = members.labels.size();
        for (int k = 0; k < matrices.size(); ++k) {
            const Eigen::MatrixXf &matrix = *matrices.at(k);
            if (matrix.rows() != n || matrix.cols() != n)
                return Error::plain(QStringLiteral("%1: the matrix of segment %2 is %3 x %4, but there are %5 nodes")
                                        .arg(subject->name, order.at(k))
                                        .arg(matrix.rows())
                                        .arg(matrix.cols())
                                        .arg(n));
        }
        members.subjects.append(subject);
        members.matrices.append(matrices);
    }
    return members;
}

FeatureColumns featureColumns(const QStringList &features, const QStringList &labels)
{
    FeatureColumns columns;
    columns.features = features;
    // Global features come first and share family 0; each per-node feature then opens a family of
    // its own. With one single-valued global feature, two per-node ones and 3 labels there are 7
    // columns in families 0, 1, 1, 1, 2, 2, 2. Without a global feature the per-node families
    // start at 0. Unknown keys get no column.
    bool anyGlobal = false;
    for (const QString &key : features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::Global)
            continue;
        anyGlobal = true;
        const QStringList names = graphfeatures::valueNames(key);
        // A feature without value names still yields one value, hence at least one column, named
        // by the key alone.
        for (int v = 0; v < std::max(1, int(names.size())); ++v) {
            columns.names.append(names.isEmpty() ? key : key + QLatin1Char(':') + names.at(v));
            columns.nodes.append(QString());
            columns.family.append(0);
        }
    }
    columns.families = anyGlobal ? 1 : 0;
    for (const QString &key : features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::PerNode)
            continue;
        const int family = columns.families++;
        for (const QString &label : labels) {
            columns.names.append(key);
            columns.nodes.append(label);
            columns.family.append(family);
        }
    }
    return columns;
}

Eigen::RowVectorXd featureRow(const FeatureColumns &columns, const Eigen::MatrixXf &matrix,
                              const tessela::FeatureParameters &parameters)
{
    Eigen::RowVectorXd row = Eigen::RowVectorXd::Constant(columns.names.size(), std::nan(""));
    const QVector<Eigen::MatrixXf> one{matrix};
    int column = 0;
    // Has to walk the features in the order of featureColumns and skip the same ones, or values
    // land under another feature's name.
    for (const tessela::FeatureKind kind : {tessela::FeatureKind::Global, tessela::FeatureKind::PerNode}) {
        for (const QString &key : columns.features) {
            const tessela::Feature *feature = graphfeatures::featureOf(key);
            if (!feature || feature->kind != kind)
                continue;
            const QVector<float> values = graphfeatures::values(key, one, {}, parameters).value(0);
            // For per-node features the matrix must have as many rows as there were labels, or the
            // later columns shift. A value that is not delivered stays NaN.
            const int count = kind == tessela::FeatureKind::PerNode
                                  ? int(matrix.rows())
                                  : std::max(1, int(graphfeatures::valueNames(key).size()));
            for (int k = 0; k < count && column < row.size(); ++k, ++column)
                row[column] = double(values.value(k, NAN));
        }
    }
    return row;
}

tessela::glm::Contrast glmContrast(const ModelContrast &contrast)
{
    return tessela::glm::Contrast{contrast.weights, contrast.f};
}

QString contrastNameProblem(const QVector<ModelContrast> &contrasts)
{
    QSet<QString> names;
    for (const ModelContrast &contrast : contrasts) {
        // Blank names are judged trimmed, but names are compared as written, so "a" and "a " pass
        // as two.
        if (contrast.name.trimmed().isEmpty())
            return QStringLiteral("a contrast needs a name");
        if (names.contains(contrast.name))
            return QStringLiteral("two contrasts are named \"%1\"; each needs a name of its own").arg(contrast.name);
        names.insert(contrast.name);
    }
    return QString();
}

Result<SegmentStatistics> test(const Block &block, const FeatureColumns &columns, const QStringList &labels,
                               const GroupStatisticsParameters &parameters, int threads, int *errorDegrees)
{
    using tessela::groupstats::Tail;
    // Shared by the test of the connections and that of the features, so both run with the same
    // permutation count, seed, exchange, blocks and tail.
    tessela::glm::Options options;
    options.permutations = parameters.permutations;
    options.seed = std::uint64_t(parameters.seed);
    options.exchange = block.exchange;
    options.blocks = block.blocks;
    options.tail = parameters.tail;
    options.threads = std::max(1, threads);
    tessela::glm::NbsOptions nbs;
    nbs.threshold = parameters.threshold;
    nbs.alpha = parameters.alpha;
    nbs.size = parameters.componentSize;
    const tessela::glm::NbsResult result = tessela::glm::nbs(block.matrices, block.design, block.weights, options, nbs);
    const auto refused = [&](const std::string &why) {
        return Error::plain(QStringLiteral("contrast %1, segment %2: %3")
                                .arg(block.contrast, block.segment, QString::fromStdString(why)));
    };
    if (!result.error.empty())
        return refused(result.error);
    // Optional, and written once the connections are tested, even if the features are refused
    // afterwards.
    if (errorDegrees)
        *errorDegrees = result.edges.errorDegrees;

    SegmentStatistics segment;
    segment.contrast = block.contrast;
    segment.segment = block.segment;
    segment.statistic = result.statistic;
    // All connections of this contrast and segment are corrected together as one family.
    const std::vector<double> edgeQ = tessela::groupstats::fdr(result.edges.p);
    const int n = int(labels.size());
    const bool f = block.weights.f;
    // Runs through the upper triangle column by column, (0,1), (0,2), (1,2), (0,3) and so on,
    // which must be the order of result.edges; with 4 labels there are 6 connections.
    size_t e = 0;
    for (int j = 1; j < n; ++j) {
        for (int i = 0; i < j; ++i, ++e) {
            const double value = result.edges.statistic[e];
            // An F value has no direction, so the tail is ignored for it. With threshold 3, t =
            // -3.5 passes for SecondGreater and two-sided, not for FirstGreater. A value equal to
            // the threshold does not pass, nor does NaN.
            const bool passes = f || parameters.tail == Tail::FirstGreater ? value > parameters.threshold
                                : parameters.tail == Tail::SecondGreater    ? -value > parameters.threshold
                                                                            : std::abs(value) > parameters.threshold;
            segment.supraThreshold += passes;
            segment.edges.append(EdgeTest{i, j, float(value), result.edges.p[e], edgeQ[e]});
        }
    }
    for (const tessela::groupstats::Component &component : result.components) {
        ComponentTest test;
        test.component = component;
        test.significant = component.p < parameters.alpha;
        for (const int node : component.nodes)
            test.nodes.append(labels.at(node));
        segment.components.append(test);
    }

    if (columns.names.isEmpty())
        return segment;
    segment.featureValues = block.features;
    const tessela::glm::Test features = tessela::glm::test(block.design, block.weights, block.features, options);
    if (!features.error.empty())
        return refused(features.error);
    // Each family is gathered, corrected and put back: at keeps the column every p came from. With
    // families 0, 1, 1 the second and third p are corrected together, apart from the first, so the
    // many nodes of one feature do not weigh on another.
    std::vector<double> q(features.p.size(), std::numeric_limits<double>::quiet_NaN());
    for (int family = 0; family < columns.families; ++family) {
        std::vector<double> p;
        std::vector<size_t> at;
        for (int c = 0; c < columns.names.size(); ++c) {
            if (columns.family.at(c) == family) {
                p.push_back(features.p[size_t(c)]);
                at.push_back(size_t(c));
            }
        }
        const std::vector<double> familyQ = tessela::groupstats::fdr(p);
        for (size_t k = 0; k < at.size(); ++k)
            q[at[k]] = familyQ[k];
    }
    for (int c = 0; c < columns.names.size(); ++c) {
        FeatureTest test;
        test.feature = columns.names.at(c);
        test.node = columns.nodes.at(c);
        test.estimate = features.estimate[size_t(c)];
        test.statistic = features.statistic[size_t(c)];
        test.p = features.p[size_t(c)];
        test.q = q[size_t(c)];
        // Decided on the corrected q, not on p; a NaN q compares false and is not significant.
        test.significant = test.q < parameters.fdrQ;
        segment.features.append(test);
    }
    return segment;
}

} // namespace modelsegment
} // namespace core
