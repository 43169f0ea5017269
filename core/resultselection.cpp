/*
 * Keeps a result's matrices beside a filtered copy and one inclusion flag per node, and cuts them
 * down to what is shown. The filter runs over whole matrices when it is set; nodes are dropped
 * only when a selection is read, so changing the flags never filters again. Readers pick the
 * filtered or the full list first, then take the subgraph of the included nodes.
 */
#include "core/resultselection.h"

#include "core/nodesubset.h"

#include <utility>

namespace core {

// nodeCount() reads full, so full must stay declared before included: members are initialized in
// declaration order.
ResultSelection::ResultSelection(QVector<Eigen::MatrixXf> matrices)
    : full(std::move(matrices))
    , included(nodeCount(), true)
{
}

bool ResultSelection::setFilter(const ConnectionFilter &filter)
{
    if (filter == connectionFilter)
        return false;
    connectionFilter = filter;
    // Cleared before the active check, so that switching the filter off also drops the old
    // filtered matrices.
    filtered.clear();
    if (!filter.isActive())
        return true;
    filtered.reserve(full.size());
    for (const Eigen::MatrixXf &m : qAsConst(full))
        filtered.append(filterConnections(m, filter));
    return true;
}

int ResultSelection::nodeCount() const
{
    return full.isEmpty() ? 0 : int(full.first().rows());
}

bool ResultSelection::setIncludedNodes(const QVector<bool> &flags)
{
    // Brought to one flag per node before comparing: for 4 nodes, {false} becomes {false, true,
    // true, true}, which equals the same flags given in full.
    QVector<bool> next = flags.mid(0, nodeCount());
    while (next.size() < nodeCount())
        next.append(true);
    if (next == included)
        return false;
    included = next;
    return true;
}

QVector<int> ResultSelection::includedIndices() const
{
    return core::includedNodes(included);
}

bool ResultSelection::allIncluded() const
{
    return !included.contains(false);
}

QVector<Eigen::MatrixXf> ResultSelection::selectedMatrices(bool useFiltered) const
{
    const QVector<Eigen::MatrixXf> &source = useFiltered ? filteredMatrices() : full;
    if (allIncluded())
        return source;
    const QVector<int> nodes = includedIndices();
    QVector<Eigen::MatrixXf> selected;
    selected.reserve(source.size());
    for (const Eigen::MatrixXf &m : source)
        selected.append(subgraph(m, nodes));
    return selected;
}

Eigen::MatrixXf ResultSelection::selectedMatrix(int index, bool useFiltered) const
{
    const QVector<Eigen::MatrixXf> &source = useFiltered ? filteredMatrices() : full;
    if (index < 0 || index >= source.size())
        return {};
    return allIncluded() ? source.at(index) : subgraph(source.at(index), includedIndices());
}

QStringList ResultSelection::selectedLabels(const QStringList &labels) const
{
    QStringList selected;
    for (int i = 0; i < labels.size(); ++i) {
        // A label past the last flag counts as included and is kept.
        if (included.value(i, true))
            selected.append(labels.at(i));
    }
    return selected;
}

QString ResultSelection::description() const
{
    QStringList parts;
    if (connectionFilter.withinRange || connectionFilter.strongest) {
        QStringList filters;
        if (connectionFilter.withinRange)
            filters.append(QStringLiteral("%1 to %2").arg(connectionFilter.lowBound).arg(connectionFilter.upperBound));
        // The second % has no digit after it, so arg() leaves it as text.
        if (connectionFilter.strongest)
            filters.append(QStringLiteral("strongest %1 %").arg(connectionFilter.percent));
        parts.append(QStringLiteral("filtered: ") + filters.join(QStringLiteral(", ")));
    }
    if (!allIncluded())
        parts.append(QStringLiteral("%1 of %2 nodes").arg(includedIndices().size()).arg(nodeCount()));
    return parts.join(QStringLiteral("; "));
}

} // namespace core
