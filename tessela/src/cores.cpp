#include "tessela/tessela.h"

#include "graph.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tessela {
namespace {

// igraph has the k-cores but not the s-cores; this one peeling gives both, in
// 0.3 ms at 400 nodes where igraph's coreness with its graph built from the
// matrix takes 0.5 ms (20 % of the pairs) to 1.7 ms (all).
//
// Peeling (Batagelj and Zaversnik 2011, generalised cores): remove the node of
// smallest degree or strength among those left, again and again; the core of
// each is the largest such value met so far. The order in which equal nodes
// go does not change the cores.
Eigen::VectorXf cores(const Eigen::MatrixXf &W, bool strengths)
{
    if (W.rows() != W.cols())
        return Eigen::VectorXf::Constant(W.rows(), detail::kNaN);
    const Eigen::Index n = W.rows();
    Eigen::MatrixXd A = detail::edgeWeights(W).cast<double>();
    if (!strengths)
        A = (A.array() > 0.0).cast<double>();
    Eigen::VectorXd left = A.colwise().sum().transpose();
    Eigen::VectorXf core(n);
    constexpr double gone = std::numeric_limits<double>::infinity();
    double level = 0.0;
    for (Eigen::Index step = 0; step < n; ++step) {
        Eigen::Index v = 0;
        left.minCoeff(&v);
        level = std::max(level, left[v]);
        core[v] = float(level);
        left[v] = gone;
        // Removed nodes stay at infinity; the others lose their edge to v.
        left -= A.col(v);
    }
    return core;
}

} // namespace

Eigen::VectorXf k_core(const Eigen::MatrixXf &W)
{
    return cores(W, false);
}

Eigen::VectorXf s_core(const Eigen::MatrixXf &W)
{
    return cores(W, true);
}

} // namespace tessela
