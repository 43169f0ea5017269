/*
 * Restricts graph measures to a chosen set of nodes and puts the results back under the full
 * numbering. Flags become an ordered index list, which both cuts out the smaller matrix and says
 * where each measured value belongs.
 */
#include "core/nodesubset.h"

#include <limits>

namespace core {

QVector<int> includedNodes(const QVector<bool> &included)
{
    QVector<int> nodes;
    for (int i = 0; i < included.size(); ++i) {
        if (included.at(i))
            nodes.append(i);
    }
    return nodes;
}

Eigen::MatrixXf subgraph(const Eigen::MatrixXf &matrix, const QVector<int> &nodes)
{
    const Eigen::Index k = nodes.size();
    Eigen::MatrixXf sub(k, k);
    for (Eigen::Index c = 0; c < k; ++c) {
        // For nodes {0, 2}, entry (0, 1) comes from (0, 2) of the full matrix.
        for (Eigen::Index r = 0; r < k; ++r)
            sub(r, c) = matrix(nodes.at(int(r)), nodes.at(int(c)));
    }
    return sub;
}

QVector<int> includedNodes(const Eigen::MatrixXf &matrix, const QVector<bool> &included)
{
    const int n = int(matrix.rows());
    // Surplus flags are cut off and absent ones filled with true: {false} for three nodes becomes
    // {false, true, true}.
    QVector<bool> flags = included.mid(0, n);
    while (flags.size() < n)
        flags.append(true);
    return includedNodes(flags);
}

QVector<float> onIncludedNodes(const std::function<Eigen::VectorXf(const Eigen::MatrixXf &)> &measure,
                               const Eigen::MatrixXf &matrix, const QVector<bool> &included)
{
    const int n = int(matrix.rows());
    const QVector<int> nodes = includedNodes(matrix, included);
    QVector<float> values(n, std::numeric_limits<float>::quiet_NaN());
    if (nodes.isEmpty())
        return values;
    // With all nodes included the matrix is passed on without a copy.
    const Eigen::VectorXf measured = nodes.size() == n ? measure(matrix) : measure(subgraph(matrix, nodes));
    // The second bound covers a measure that returns fewer values than nodes; the rest stay NaN.
    for (int k = 0; k < nodes.size() && k < measured.size(); ++k)
        values[nodes.at(k)] = measured(k);
    return values;
}

float onIncludedGraph(const std::function<float(const Eigen::MatrixXf &)> &measure,
                      const Eigen::MatrixXf &matrix, const QVector<bool> &included)
{
    const QVector<int> nodes = includedNodes(matrix, included);
    if (nodes.isEmpty())
        return std::numeric_limits<float>::quiet_NaN();
    return nodes.size() == matrix.rows() ? measure(matrix) : measure(subgraph(matrix, nodes));
}

} // namespace core
