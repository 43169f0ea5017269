#include "tessela/richclub.h"

#include "graph.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tessela {

Eigen::VectorXf rich_club(const Eigen::MatrixXf &W, bool weighted)
{
    if (W.rows() != W.cols())
        return Eigen::VectorXf();
    const Eigen::Index n = W.rows();
    const Eigen::VectorXf k = degree(W);
    const int largest = n > 0 ? int(k.maxCoeff()) : 0;

    // An edge stays among the rich nodes for every level below the smaller
    // degree of its ends; one pass fills per-level histograms, suffix sums
    // give E_>k and W_>k.
    std::vector<double> edgesAt(size_t(largest) + 1, 0.0), weightAt(size_t(largest) + 1, 0.0);
    std::vector<double> nodesAt(size_t(largest) + 1, 0.0);
    std::vector<float> weights;
    for (Eigen::Index j = 0; j < n; ++j) {
        nodesAt[size_t(k[j])] += 1.0;
        for (Eigen::Index i = 0; i < j; ++i) {
            const float w = W(i, j);
            if (!detail::isEdge(w))
                continue;
            const size_t level = size_t(std::min(k[i], k[j]));
            edgesAt[level] += 1.0;
            weightAt[level] += w;
            if (weighted)
                weights.push_back(w);
        }
    }
    std::sort(weights.begin(), weights.end(), std::greater<float>());
    std::vector<double> strongest(weights.size() + 1, 0.0); // sums of the e largest weights
    for (size_t e = 0; e < weights.size(); ++e)
        strongest[e + 1] = strongest[e] + weights[e];

    double nodes = 0.0, edges = 0.0, weight = 0.0;
    // Walk the levels downwards, adding what has degree exactly level + 1.
    std::vector<float> reversed;
    for (int level = largest - 1; level >= 0; --level) {
        nodes += nodesAt[size_t(level) + 1];
        edges += edgesAt[size_t(level) + 1];
        weight += weightAt[size_t(level) + 1];
        if (nodes < 2.0)
            continue;
        if (weighted)
            reversed.push_back(edges > 0.0 ? float(weight / strongest[size_t(edges)]) : 0.0f);
        else
            reversed.push_back(float(2.0 * edges / (nodes * (nodes - 1.0))));
    }
    // Levels with fewer than two rich nodes are the highest ones, so what was
    // kept is contiguous from level 0.
    Eigen::VectorXf result(Eigen::Index(reversed.size()));
    for (size_t i = 0; i < reversed.size(); ++i)
        result[Eigen::Index(i)] = reversed[reversed.size() - 1 - i];
    return result;
}

} // namespace tessela
