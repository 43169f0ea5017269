#include "tessela/tessela.h"

#include "graph.h"

#include <algorithm>
#include <vector>

namespace tessela {
namespace mst {

namespace {

// Candidate edge into the growing tree; `from` < 0 means none yet.
struct Candidate
{
    float weight = 0.0f;
    Eigen::Index from = -1;
};

} // namespace

std::pair<Eigen::MatrixXf, Eigen::MatrixXi>
minimum_spanning_tree(const Eigen::MatrixXf &W, bool weightsAreDistances, bool symmetric)
{
    if (W.rows() != W.cols())
        return {Eigen::MatrixXf::Zero(W.rows(), W.cols()), Eigen::MatrixXi::Zero(W.rows(), W.cols())};

    const Eigen::Index n = W.rows();
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    Eigen::MatrixXf F = Eigen::MatrixXf::Zero(n, n);
    Eigen::MatrixXi M = Eigen::MatrixXi::Zero(n, n);

    // Edges are ordered strictly by (weight, smaller node, larger node), so the
    // tree is unique and Prim's algorithm finds the same one as Kruskal's with
    // ties taken in (i, j) order.
    auto before = [weightsAreDistances](float w1, Eigen::Index a1, Eigen::Index b1,
                                        float w2, Eigen::Index a2, Eigen::Index b2) {
        if (w1 != w2)
            return weightsAreDistances ? w1 < w2 : w1 > w2;
        const Eigen::Index lo1 = std::min(a1, b1), hi1 = std::max(a1, b1);
        const Eigen::Index lo2 = std::min(a2, b2), hi2 = std::max(a2, b2);
        return lo1 != lo2 ? lo1 < lo2 : hi1 < hi2;
    };

    std::vector<bool> inTree(static_cast<size_t>(n), false);
    std::vector<Candidate> best(static_cast<size_t>(n));
    auto offer = [&](Eigen::Index v) {
        for (Eigen::Index u = 0; u < n; ++u) {
            const float w = A(u, v);
            if (inTree[size_t(u)] || !(w > 0.0f))
                continue;
            Candidate &c = best[size_t(u)];
            if (c.from < 0 || before(w, v, u, c.weight, c.from, u))
                c = {w, v};
        }
    };

    for (Eigen::Index root = 0; root < n; ++root) {
        if (inTree[size_t(root)])
            continue;
        inTree[size_t(root)] = true;
        offer(root);
        for (;;) {
            Eigen::Index pick = -1;
            for (Eigen::Index u = 0; u < n; ++u) {
                const Candidate &c = best[size_t(u)];
                if (inTree[size_t(u)] || c.from < 0)
                    continue;
                if (pick < 0) {
                    pick = u;
                    continue;
                }
                const Candidate &p = best[size_t(pick)];
                if (before(c.weight, c.from, u, p.weight, p.from, pick))
                    pick = u;
            }
            if (pick < 0)
                break; // this component is spanned
            const Eigen::Index i = std::min(pick, best[size_t(pick)].from);
            const Eigen::Index j = std::max(pick, best[size_t(pick)].from);
            F(i, j) = W(i, j);
            M(i, j) = 1;
            if (symmetric) {
                F(j, i) = W(i, j);
                M(j, i) = 1;
            }
            inTree[size_t(pick)] = true;
            offer(pick);
        }
    }
    return {F, M};
}

} // namespace mst
} // namespace tessela
