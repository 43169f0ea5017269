#include "tessela/richclub.h"

#include "tessela/nullmodels.h"
#include "tessela/threads.h"

#include "graph.h"
#include "parallel.h"

#include <algorithm>
#include <functional>
#include <mutex>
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

Eigen::VectorXf rich_club_normalised(const Eigen::MatrixXf &W, bool weighted, int randomisations,
                                     std::uint64_t seed, int threads,
                                     const std::function<void(int done, int total)> &progress)
{
    const Eigen::VectorXf phi = rich_club(W, weighted);
    if (phi.size() == 0)
        return phi;
    const int count = std::max(0, randomisations);
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    std::vector<Eigen::VectorXf> randomPhi(static_cast<size_t>(count));
    std::mutex reporting;
    int done = 0;
    if (progress)
        progress(0, count);
    parallel_for(
        count,
        [&](int r) {
            const Eigen::MatrixXf R = nullmodels::randomised(A, 10, detail::streamSeed(seed, std::uint64_t(r)));
            randomPhi[size_t(r)] = rich_club(R, weighted);
            if (progress) {
                const std::lock_guard<std::mutex> lock(reporting);
                progress(++done, count);
            }
        },
        threads);
    // Summed in the randomisations' order, whatever the threads did.
    Eigen::VectorXd mean = Eigen::VectorXd::Zero(phi.size());
    for (const Eigen::VectorXf &levels : randomPhi) {
        // Equal degrees give equal levels; the bound only guards the sum.
        const Eigen::Index shared = std::min(levels.size(), mean.size());
        mean.head(shared) += levels.head(shared).cast<double>();
    }
    Eigen::VectorXf normalised(phi.size());
    for (Eigen::Index k = 0; k < phi.size(); ++k) {
        const double m = count > 0 ? mean[k] / count : 0.0;
        normalised[k] = m > 0.0 ? float(double(phi[k]) / m) : detail::kNaN;
    }
    return normalised;
}

} // namespace tessela
