#include "louvain.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

// Written here rather than taken from igraph, whose multilevel method takes
// 20 ms at 116 and 350 ms at 400 dense nodes: on the dense matrices of
// connectivity studies a pass over a node is one contiguous row, and the
// whole method runs in a few milliseconds.

namespace tessela {
namespace detail {

namespace {

// One level: moves nodes of the weighted graph B (symmetric, self-loops on the
// diagonal holding twice their internal weight) between communities while Q
// rises. Returns whether any node moved; `community` is updated in place.
bool moveNodes(const Eigen::MatrixXd &B, double resolution, std::mt19937 &rng, std::vector<int> &community)
{
    const int n = int(B.rows());
    const Eigen::VectorXd k = B.colwise().sum().transpose();
    const double twoM = k.sum();
    std::vector<double> total(size_t(n), 0.0); // strength of each community
    for (int i = 0; i < n; ++i)
        total[size_t(community[size_t(i)])] += k[i];

    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);

    std::vector<double> link(size_t(n), 0.0); // weight from the node to each community
    std::vector<int> touched;
    bool movedAny = false;
    for (int pass = 0; pass < 1000; ++pass) {
        bool moved = false;
        for (const int i : order) {
            const int own = community[size_t(i)];
            const double *row = B.col(i).data(); // symmetric: column i is row i
            touched.clear();
            for (int j = 0; j < n; ++j) {
                if (j == i || !(row[j] > 0.0))
                    continue;
                const int c = community[size_t(j)];
                if (link[size_t(c)] == 0.0)
                    touched.push_back(c);
                link[size_t(c)] += row[j];
            }
            total[size_t(own)] -= k[i];
            // Gain of joining c, up to a common factor: link - resolution k_i tot_c / 2m.
            const double scale = resolution * k[i] / twoM;
            int best = own;
            double bestGain = link[size_t(own)] - scale * total[size_t(own)];
            for (const int c : touched) {
                const double gain = link[size_t(c)] - scale * total[size_t(c)];
                // Only a clear gain moves a node, so rounding cannot make it
                // swing between two equal communities.
                if (gain > bestGain + 1e-12 * (std::abs(bestGain) + k[i])) {
                    best = c;
                    bestGain = gain;
                }
            }
            total[size_t(best)] += k[i];
            for (const int c : touched)
                link[size_t(c)] = 0.0;
            link[size_t(own)] = 0.0;
            if (best != own) {
                community[size_t(i)] = best;
                moved = true;
                movedAny = true;
            }
        }
        if (!moved)
            break;
    }
    return movedAny;
}

} // namespace

Eigen::VectorXi louvain(const Eigen::MatrixXf &A, double resolution, unsigned seed)
{
    const int n = int(A.rows());
    Eigen::VectorXi membership = Eigen::VectorXi::LinSpaced(n, 0, n - 1);
    if (n == 0 || !(A.sum() > 0.0f))
        return membership;
    std::mt19937 rng(seed);
    Eigen::MatrixXd B = A.cast<double>();
    for (int level = 0; level < 100; ++level) {
        const int size = int(B.rows());
        std::vector<int> community(static_cast<size_t>(size));
        std::iota(community.begin(), community.end(), 0);
        if (!moveNodes(B, resolution, rng, community))
            break;
        // Number the communities 0 .. C - 1 and fold the graph onto them.
        std::vector<int> number(size_t(size), -1);
        int count = 0;
        for (int &c : community) {
            if (number[size_t(c)] < 0)
                number[size_t(c)] = count++;
            c = number[size_t(c)];
        }
        for (int i = 0; i < n; ++i)
            membership[i] = community[size_t(membership[i])];
        Eigen::MatrixXd folded = Eigen::MatrixXd::Zero(count, count);
        Eigen::MatrixXd columns = Eigen::MatrixXd::Zero(size, count);
        for (int j = 0; j < size; ++j)
            columns.col(community[size_t(j)]) += B.col(j);
        for (int i = 0; i < size; ++i)
            folded.row(community[size_t(i)]) += columns.row(i);
        B = std::move(folded);
        if (count == size)
            break;
    }
    return membership;
}

} // namespace detail
} // namespace tessela
