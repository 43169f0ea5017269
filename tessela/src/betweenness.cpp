#include "tessela/tessela.h"
#include "tessela/threads.h"

#include "graph.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tessela {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNoEdge = std::numeric_limits<double>::quiet_NaN();

// Source blocks whose sums are added in a fixed order, so that the result
// does not depend on how many threads share them.
constexpr Eigen::Index kBlocks = 64;

// Elementary steps (n^3 in all, about a nanosecond each) per thread: with
// less, starting and waiting for threads costs more than they save (116
// nodes ran three times slower on 15 threads than on one on a loaded machine).
constexpr double kWorkPerThread = 4.0e6;

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define TESSELA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TESSELA_WIDE_VECTORS
#endif

// Written here rather than taken from igraph, whose weighted betweenness
// (a heap over adjacency lists, one thread: igraph's state is global) took
// 253 ms at 400 dense nodes and 64 ms at 20 % where this takes 50 ms on one
// thread, and a fraction of that on the cores.
//
// One source's search. Dijkstra over the dense matrix: on brain graphs most
// pairs are edges, so scanning every node per step costs no more than a heap
// and its loops vectorise.
struct Search
{
    explicit Search(Eigen::Index n)
        : tentative(size_t(n)), distance(size_t(n)), paths(size_t(n)), rank(size_t(n)), dependency(size_t(n))
    {
        order.reserve(size_t(n));
    }

    // Tentative distances; -infinity once settled, so that neither test below matches again.
    std::vector<double> tentative;
    std::vector<double> distance; // settled distance, infinity if unreached
    std::vector<double> paths;    // number of shortest paths from the source
    std::vector<double> rank;     // position in the settling order, infinity if unreached
    std::vector<double> dependency;
    std::vector<Eigen::Index> order;
};

// Relaxes the edges of v (column `lengths`, NaN where there is none, so that
// neither test matches) and returns the smallest tentative distance left.
// Distances are >= 0, and such doubles order as their bit patterns do; read
// unsigned, the settled ones (-infinity) come after +infinity, so they never
// win. The branch-free form and the integer minimum (a floating one needs
// fast-math) are what let the compiler vectorise it.
TESSELA_WIDE_VECTORS
double relax(const double *__restrict lengths, double from, double pathsFrom, double *__restrict tentative,
             double *__restrict paths, Eigen::Index n)
{
    std::uint64_t smallest = ~std::uint64_t(0);
    for (Eigen::Index w = 0; w < n; ++w) {
        const double via = from + lengths[w];
        const double t = tentative[w];
        const bool shorter = via < t;
        const bool tie = via == t;
        paths[w] = shorter ? pathsFrom : (tie ? paths[w] + pathsFrom : paths[w]);
        const double next = shorter ? via : t;
        tentative[w] = next;
        std::uint64_t bits;
        std::memcpy(&bits, &next, sizeof bits);
        smallest = std::min(smallest, bits);
    }
    double value;
    std::memcpy(&value, &smallest, sizeof value);
    return value;
}

// Adds the dependency of w to its predecessors v: those settled before it
// whose distance plus the edge's length is w's distance, which are exactly
// the nodes that gave w its paths in relax().
TESSELA_WIDE_VECTORS
void propagate(const double *__restrict lengths, double distanceW, double rankW, double share,
               const double *__restrict distance, const double *__restrict rank, const double *__restrict paths,
               double *__restrict dependency, Eigen::Index n)
{
    for (Eigen::Index v = 0; v < n; ++v) {
        const bool predecessor = (rank[v] < rankW) & (distance[v] + lengths[v] == distanceW);
        dependency[v] += predecessor ? paths[v] * share : 0.0;
    }
}

// Brandes' accumulation for one source: adds to `sum` the dependency of the
// source on every other node.
void accumulate(const Eigen::MatrixXd &L, Eigen::Index source, Search &s, double *sum)
{
    const Eigen::Index n = L.rows();
    std::fill(s.tentative.begin(), s.tentative.end(), kInfinity);
    std::fill(s.distance.begin(), s.distance.end(), kInfinity);
    std::fill(s.rank.begin(), s.rank.end(), kInfinity);
    std::fill(s.paths.begin(), s.paths.end(), 0.0);
    std::fill(s.dependency.begin(), s.dependency.end(), 0.0);
    s.order.clear();
    s.tentative[size_t(source)] = 0.0;
    s.paths[size_t(source)] = 1.0;

    // Stops when what is left is unreachable (+infinity) or nothing is left (-infinity).
    Eigen::Index v = source;
    for (double smallest = 0.0; smallest >= 0.0 && smallest < kInfinity;) {
        s.distance[size_t(v)] = smallest;
        s.rank[size_t(v)] = double(s.order.size());
        s.tentative[size_t(v)] = -kInfinity;
        s.order.push_back(v);
        smallest = relax(L.col(v).data(), smallest, s.paths[size_t(v)], s.tentative.data(), s.paths.data(), n);
        // The first node at the smallest distance: ties settle in node order.
        v = std::find(s.tentative.begin(), s.tentative.end(), smallest) - s.tentative.begin();
    }

    // Farthest first: a node's dependency is complete before it is handed on.
    for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
        const Eigen::Index w = *it;
        const double share = (1.0 + s.dependency[size_t(w)]) / s.paths[size_t(w)];
        propagate(L.col(w).data(), s.distance[size_t(w)], s.rank[size_t(w)], share, s.distance.data(),
                  s.rank.data(), s.paths.data(), s.dependency.data(), n);
        if (w != source)
            sum[w] += s.dependency[size_t(w)];
    }
}

} // namespace

Eigen::VectorXf betweenness_centrality(const Eigen::MatrixXf &W)
{
    if (W.rows() != W.cols())
        return Eigen::VectorXf::Constant(W.rows(), detail::kNaN);
    const Eigen::Index n = W.rows();
    if (n < 3)
        return Eigen::VectorXf::Zero(n);

    // Lengths in double, as 1.0 / w: the same numbers a double-precision
    // reference gets, so that equal sums tie in both. No edge, and the
    // diagonal, are NaN: no path runs along them.
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    Eigen::MatrixXd L(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i)
            L(i, j) = A(i, j) > 0.0f ? 1.0 / double(A(i, j)) : kNoEdge;
    }

    const Eigen::Index blocks = std::min(n, kBlocks);
    Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(n, blocks);
    const double shares = std::floor(double(n) * double(n) * double(n) / kWorkPerThread);
    parallel_for(int(blocks), [&](int b) {
        Search search(n);
        for (Eigen::Index source = b * n / blocks; source < (b + 1) * n / blocks; ++source)
            accumulate(L, source, search, sums.col(b).data());
    }, int(std::max(1.0, std::min(double(blocks), shares))));

    // Every source counted each pair {s, t} from both ends.
    const double pairs = double(n - 1) * double(n - 2);
    Eigen::VectorXd total = Eigen::VectorXd::Zero(n);
    for (Eigen::Index b = 0; b < blocks; ++b)
        total += sums.col(b);
    return (total / pairs).cast<float>();
}

} // namespace tessela
