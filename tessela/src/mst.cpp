#include "tessela/tessela.h"

#include "graph.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tessela {
namespace mst {

namespace {

// Edge {a, b} comes before {c, d} of the same weight when its (smaller,
// larger) node pair does.
bool pairBefore(Eigen::Index a, Eigen::Index b, Eigen::Index c, Eigen::Index d)
{
    const Eigen::Index lo1 = std::min(a, b), hi1 = std::max(a, b);
    const Eigen::Index lo2 = std::min(c, d), hi2 = std::max(c, d);
    return lo1 != lo2 ? lo1 < lo2 : hi1 < hi2;
}

} // namespace

std::pair<Eigen::MatrixXf, Eigen::MatrixXi>
minimum_spanning_tree(const Eigen::MatrixXf &W, bool weightsAreDistances, bool symmetric)
{
    if (W.rows() != W.cols())
        return {Eigen::MatrixXf::Zero(W.rows(), W.cols()), Eigen::MatrixXi::Zero(W.rows(), W.cols())};

    const Eigen::Index n = W.rows();
    // Prim's algorithm always takes the candidate of largest key: the weight,
    // or minus the weight when weights are distances. Edges are ordered
    // strictly by (key, smaller node, larger node), so the tree is unique and
    // the same as Kruskal's with ties taken in (i, j) order.
    Eigen::MatrixXf key = detail::edgeWeights(W); // 0 only where there is no edge
    if (weightsAreDistances)
        key = -key;
    const float none = -detail::kInf;
    Eigen::MatrixXf F = Eigen::MatrixXf::Zero(n, n);
    Eigen::MatrixXi M = Eigen::MatrixXi::Zero(n, n);

    // Per node outside the tree: the key of its best edge into the tree and
    // that edge's other end (-1 for none); nodes in the tree hold `none`.
    std::vector<float> best(static_cast<size_t>(n), none);
    std::vector<Eigen::Index> from(static_cast<size_t>(n), -1);
    std::vector<char> inTree(static_cast<size_t>(n), 0);
    // The nodes not yet in a tree, so that each step scans only those.
    std::vector<Eigen::Index> outside(static_cast<size_t>(n));
    std::iota(outside.begin(), outside.end(), Eigen::Index(0));
    auto leave = [&](Eigen::Index v) {
        inTree[size_t(v)] = 1;
        best[size_t(v)] = none;
        const auto at = std::find(outside.begin(), outside.end(), v);
        *at = outside.back();
        outside.pop_back();
    };
    auto offer = [&](Eigen::Index v) {
        const float *column = key.col(v).data();
        for (const Eigen::Index u : outside) {
            const float k = column[u];
            if (k == 0.0f)
                continue;
            if (from[size_t(u)] < 0 || k > best[size_t(u)]
                || (k == best[size_t(u)] && pairBefore(v, u, from[size_t(u)], u))) {
                best[size_t(u)] = k;
                from[size_t(u)] = v;
            }
        }
    };

    for (Eigen::Index root = 0; root < n; ++root) {
        if (inTree[size_t(root)])
            continue;
        leave(root);
        offer(root);
        for (;;) {
            // The largest key first; ties are rare and settled after.
            float top = none;
            for (const Eigen::Index u : outside)
                top = std::max(top, best[size_t(u)]);
            Eigen::Index pick = -1;
            for (const Eigen::Index u : outside) {
                if (best[size_t(u)] != top || from[size_t(u)] < 0)
                    continue;
                if (pick < 0 || pairBefore(from[size_t(u)], u, from[size_t(pick)], pick))
                    pick = u;
            }
            if (pick < 0)
                break; // this component is spanned
            const Eigen::Index i = std::min(pick, from[size_t(pick)]);
            const Eigen::Index j = std::max(pick, from[size_t(pick)]);
            F(i, j) = W(i, j);
            M(i, j) = 1;
            if (symmetric) {
                F(j, i) = W(i, j);
                M(j, i) = 1;
            }
            leave(pick);
            offer(pick);
        }
    }
    return {F, M};
}

} // namespace mst
} // namespace tessela
