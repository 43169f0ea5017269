#include "core/resultselection.h"

#include "core/nodesubset.h"

#include <utility>

namespace core {

ResultSelection::ResultSelection(QVector<Eigen::MatrixXf> matrices)
    : full(std::move(matrices))
    , filtered(full)
    , included(nodeCount(), true)
{
}

bool ResultSelection::setFilter(const ConnectionFilter &filter)
{
    if (filter == connectionFilter)
        return false;
    connectionFilter = filter;
    if (!filter.isActive()) {
        filtered = full;
        return true;
    }
    filtered.clear();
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
    const QVector<Eigen::MatrixXf> &source = useFiltered ? filtered : full;
    if (allIncluded())
        return source;
    const QVector<int> nodes = includedIndices();
    QVector<Eigen::MatrixXf> selected;
    selected.reserve(source.size());
    for (const Eigen::MatrixXf &m : source)
        selected.append(subgraph(m, nodes));
    return selected;
}

} // namespace core
