/*
 * Bridges the dialog's ConnectivityObject results and the core's group code, which takes plain
 * structs. compareResults and groupSubject copy names, labels and matrices out of the results,
 * while describeCompared puts into words which segment is compared and what in it is NaN. The
 * texts go from coarse to fine: the whole matrix, then single nodes, then scattered values. The
 * results are read through const references and pointers, and nothing is kept between calls.
 */
#include "engine/groupcomparison.h"

#include "core/exportnames.h"
#include "core/leftempty.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"

#include <QCoreApplication>

#include <cmath>

namespace groupcomparison {
namespace {

// n selects the plural form of the text; the default -1 means that the text depends on no count.
QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("Weftmap", text, nullptr, n);
}

QString segmentText(const ConnectivityObject &result)
{
    const core::IntervalTable intervals = intervalsOf(&result);
    // Without a protocol and without segments the run was not divided, whatever the interval table
    // holds. The isEmpty() test also guards the at(0) below.
    if (intervals.isEmpty() || (!usesProtocol(&result) && result.segments().isEmpty()))
        return tr("the whole run");
    const core::Interval &first = intervals.at(0);
    if (first.window)
        return tr("window 1 (volumes %1-%2)").arg(first.firstVolume).arg(first.lastVolume);
    return tr("interval 1 \"%1\" (volumes %2-%3)").arg(first.conditionName).arg(first.firstVolume).arg(first.lastVolume);
}

// Nodes whose every value off the diagonal is NaN.
QVector<int> emptyNodes(const Eigen::MatrixXf &m)
{
    QVector<int> nodes;
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
        bool any = false;
        // Stops at the first value that is not NaN. The only node of a 1x1 matrix has nothing off
        // the diagonal and so counts as empty.
        for (Eigen::Index j = 0; j < m.cols() && !any; ++j)
            any = i != j && !std::isnan(m(i, j));
        if (!any)
            nodes.append(int(i));
    }
    return nodes;
}

} // namespace

ComparedMatrix describeCompared(const ConnectivityObject &result, bool useFiltered)
{
    ComparedMatrix described;
    described.name = result.name();
    described.segment = segmentText(result);
    const QVector<Eigen::MatrixXf> matrices = useFiltered ? result.mstMatrices() : result.matrices();
    if (matrices.isEmpty()) {
        described.missing = tr("it has no matrix");
        return described;
    }
    const Eigen::MatrixXf &m = matrices.first();
    if (!m.hasNaN())
        return described;
    // The row count keeps a 1x1 matrix, whose single node is listed as empty in any case, from
    // passing for an empty matrix here.
    if (core::leftEmpty(m) || (m.rows() >= 2 && emptyNodes(m).size() == m.rows())) {
        for (const estimators::EmptySegment &e : result.emptySegments()) {
            // The matrix described is the first one, so a refusal recorded for a later segment
            // does not explain it.
            if (e.index != 0)
                continue;
            described.missing = (e.volumes == 1 ? tr("its matrix was left empty (NaN): %1 volume, %2")
                                                : tr("its matrix was left empty (NaN): %1 volumes, %2"))
                                    .arg(e.volumes)
                                    .arg(estimators::refusalReason(e.refusal));
            return described;
        }
        described.missing = tr("its matrix is empty (NaN)");
        return described;
    }
    const QStringList labels = seedLabels(&result);
    QStringList names;
    // A node without a label is named by its number counted from 1, so node 2 becomes "3".
    for (const int node : emptyNodes(m))
        names.append(labels.value(node, QString::number(node + 1)));
    // A region without a voxel of the run has no time course, hence no values.
    bool regionsEmpty = false;
    if (const Subject *subject = result.subject()) {
        // No seeds chosen: every region, in file order.
        const QVector<int> &seeds = result.choice().seeds;
        // A node is a row of the matrix, not a region: with seeds {4, 7}, node 1 stands for region
        // 7. The -1 is what a node beyond the seed list gets instead of a region's index.
        for (const int node : emptyNodes(m))
            regionsEmpty = regionsEmpty || subject->emptyVois().contains(seeds.isEmpty() ? node : seeds.value(node, -1));
    }
    // NaN is present, but each node has at least one value, so no node can be blamed.
    if (names.isEmpty())
        described.missing = tr("some of its values are NaN");
    else if (regionsEmpty)
        described.missing = tr("%1 has no voxel in the run, so no values (NaN)", names.size())
                                .arg(names.join(QStringLiteral(", ")));
    else
        described.missing = tr("%1 has no values (NaN)", names.size()).arg(names.join(QStringLiteral(", ")));
    return described;
}

Eigen::MatrixXf symmetricDistances(const Eigen::MatrixXf &upper)
{
    // Starting from a copy keeps the diagonal and the upper triangle; then, for example, full(2,
    // 0) takes upper(0, 2). The matrix is expected to be square, as row and column are swapped in
    // the read.
    Eigen::MatrixXf full = upper;
    for (Eigen::Index i = 0; i < full.rows(); ++i) {
        for (Eigen::Index j = 0; j < i && j < full.cols(); ++j)
            full(i, j) = upper(j, i);
    }
    return full;
}

group::Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered)
{
    QVector<group::Member> members;
    members.reserve(results.size());
    // Members keep the order of results, and each pointer is dereferenced, so none may be null.
    for (const ConnectivityObject *result : results)
        members.append(group::Member{result->name(), result->matrices(), result->hasMst(), result->mstMatrices()});
    return group::compareMembers(members, useFiltered);
}

core::GroupSubject groupSubject(const ConnectivityObject &result, int group)
{
    core::GroupSubject subject;
    subject.name = result.name();
    subject.group = group;
    subject.nodeLabels = seedLabels(&result);
    subject.matrices = result.matrices();
    // The same test as in segmentText, so both agree on when a result is the whole run. Names are
    // made per matrix rather than per interval, which keeps the two lists equally long; a missing
    // label is passed on as an empty string.
    if (usesProtocol(&result) || !result.segments().isEmpty()) {
        const QStringList labels = intervalsOf(&result).labels();
        for (int k = 0; k < subject.matrices.size(); ++k)
            subject.segments.append(exportnames::segmentName(k, labels.value(k)));
    } else {
        subject.segments.append(QStringLiteral("run"));
    }
    return subject;
}

} // namespace groupcomparison
