#include "tessela/nullmodels.h"

#include "graph.h"
#include "parallel.h"
#include "tessela/threads.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <random>
#include <vector>

namespace tessela {
namespace nullmodels {

namespace {

// The edges of a graph, with a bit matrix for asking whether two nodes are
// joined: at 400 nodes it fits the first-level cache, where a matrix of edge
// numbers does not, and the swaps below are nearly all such questions.
class EdgeSet
{
public:
    // Reads the upper triangle only, so the diagonal is ignored. Each node has a row of whole
    // 64-bit words: with 100 nodes a row takes 2 words, and neighbour 70 is bit 6 of word 1.
    explicit EdgeSet(const Eigen::MatrixXf &W)
        : n(int(W.rows())), words((size_t(n) + 63) / 64), bits(size_t(n) * words, 0)
    {
        for (int j = 1; j < n; ++j) {
            for (int i = 0; i < j; ++i) {
                if (detail::isEdge(W(i, j))) {
                    join(i, j, true);
                    first.push_back(i);
                    second.push_back(j);
                    weight.push_back(W(i, j));
                }
            }
        }
    }

    int count() const { return int(first.size()); }
    bool connected(int u, int v) const { return (bits[size_t(u) * words + size_t(v) / 64] >> (v % 64)) & 1u; }

    // The weight stays with edge number e while its ends change. The pair {u, v} must not be
    // joined yet, or two edges would share one bit and matrix() would lose a weight.
    void move(int e, int u, int v)
    {
        join(first[size_t(e)], second[size_t(e)], false);
        first[size_t(e)] = u;
        second[size_t(e)] = v;
        join(u, v, true);
    }

    Eigen::MatrixXf matrix() const
    {
        Eigen::MatrixXf A = Eigen::MatrixXf::Zero(n, n);
        for (size_t e = 0; e < first.size(); ++e)
            A(first[e], second[e]) = A(second[e], first[e]) = weight[e];
        return A;
    }

    std::vector<int> first, second;
    std::vector<float> weight;

private:
    void join(int u, int v, bool on)
    {
        auto set = [&](int a, int b) {
            std::uint64_t &word = bits[size_t(a) * words + size_t(b) / 64];
            const std::uint64_t bit = std::uint64_t(1) << (b % 64);
            word = on ? (word | bit) : (word & ~bit);
        };
        set(u, v);
        set(v, u);
    }

    int n;
    size_t words;
    std::vector<std::uint64_t> bits;
};

// xoshiro256** (Blackman and Vigna 2018): the swaps draw three numbers per
// attempt, and this is several times faster than the 64-bit Mersenne twister.
class Random
{
public:
    explicit Random(std::uint64_t seed)
    {
        // Different streams of one seed give different words, so the four can never all be zero, a
        // state the generator could not leave.
        for (int k = 0; k < 4; ++k)
            state[k] = detail::streamSeed(seed, std::uint64_t(k));
    }

    std::uint64_t operator()()
    {
        const std::uint64_t result = rotate(state[1] * 5, 7) * 9;
        const std::uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotate(state[3], 45);
        return result;
    }

    // Uniform in [0, bound): the high half of a 32 x 32-bit product (Lemire 2019),
    // whose bias is below 2^-32 x bound.
    int below(std::uint32_t bound) { return int(((operator()() >> 32) * std::uint64_t(bound)) >> 32); }

    using result_type = std::uint64_t;
    // With result_type and operator(), these bounds let std::shuffle draw from this class.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }

private:
    // k must lie in 1 to 63, since shifting a 64-bit value by 64 is undefined.
    static std::uint64_t rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t state[4];
};

// Swaps that keep degrees; accept(a, b, c, d, w1, w2) decides whether the
// edges {a, b} (weight w1) and {c, d} (weight w2) may become {a, d}, {c, b}.
template<typename Accept>
Eigen::MatrixXf swapEdges(const Eigen::MatrixXf &W, int swapsPerEdge, Random &rng, Accept accept)
{
    if (W.rows() != W.cols())
        return Eigen::MatrixXf::Constant(W.rows(), W.cols(), detail::kNaN);
    EdgeSet edges(W);
    const std::uint32_t count = std::uint32_t(edges.count());
    const double pairs = double(W.rows()) * double(W.rows() - 1) / 2.0;
    if (count < 2 || double(count) == pairs)
        return edges.matrix(); // nothing to swap, or every new edge would exist already
    // Counts attempts, not swaps made: 10 per edge on 50 edges gives 500 tries, and a rejected try
    // is not repeated.
    const std::uint64_t attempts = std::uint64_t(std::max(0, swapsPerEdge)) * count;
    for (std::uint64_t t = 0; t < attempts; ++t) {
        const int e1 = rng.below(count);
        const int e2 = rng.below(count);
        if (e1 == e2)
            continue;
        const int a = edges.first[size_t(e1)], b = edges.second[size_t(e1)];
        int c = edges.first[size_t(e2)], d = edges.second[size_t(e2)];
        if (rng() & 1)
            std::swap(c, d); // both ways of rewiring are equally likely
        // A shared node would make a self-loop, as {a, d} does when a == d, or merely exchange the
        // weights of two edges.
        if (a == c || a == d || b == c || b == d)
            continue;
        // Rewiring onto an existing edge would merge two edges and lower the degrees of their
        // ends.
        if (edges.connected(a, d) || edges.connected(c, b))
            continue;
        if (!accept(a, b, c, d, edges.weight[size_t(e1)], edges.weight[size_t(e2)]))
            continue;
        // Node a keeps weight w1 and c keeps w2, but b and d exchange theirs, so degrees survive a
        // swap while strengths may not.
        edges.move(e1, a, d);
        edges.move(e2, c, b);
    }
    return edges.matrix();
}

// Of a symmetric weight matrix A as edgeWeights gives it (the graphs the
// swaps return are): no copy of A is made.
double meanClustering(const Eigen::MatrixXf &A)
{
    return A.rows() > 0 ? double(detail::clusteringOfWeights(A).cast<double>().mean()) : 0.0;
}

float pathLengthOfWeights(const Eigen::MatrixXf &A)
{
    Eigen::MatrixXf D = detail::edgeLengths(A);
    detail::shortestPaths(D);
    D.diagonal().setConstant(detail::kInf);
    double sum = 0.0, pairs = 0.0;
    for (Eigen::Index j = 0; j < D.cols(); ++j) {
        const auto finite = (D.col(j).array() < detail::kInf);
        sum += finite.select(D.col(j).array(), 0.0f).cast<double>().sum();
        pairs += double(finite.count());
    }
    return pairs > 0.0 ? float(sum / pairs) : 0.0f;
}

float ratio(double a, double b)
{
    return b != 0.0 ? float(a / b) : detail::kNaN;
}

} // namespace

Eigen::MatrixXf randomised(const Eigen::MatrixXf &W, int swapsPerEdge, std::uint64_t seed)
{
    Random rng(detail::streamSeed(seed, 0));
    return swapEdges(W, swapsPerEdge, rng, [](int, int, int, int, float, float) { return true; });
}

// Nodes get random places on a ring, and a swap is accepted only if the sum of weight times ring
// distance does not grow. Strong edges thus drift towards ring neighbours, as in a lattice.
Eigen::MatrixXf latticised(const Eigen::MatrixXf &W, int swapsPerEdge, std::uint64_t seed)
{
    Random rng(detail::streamSeed(seed, 1));
    const int n = int(W.rows());
    std::vector<int> position(size_t(std::max(0, n)));
    std::iota(position.begin(), position.end(), 0);
    std::shuffle(position.begin(), position.end(), rng);
    auto ring = [&](int u, int v) {
        // The shorter way round counts: with 10 nodes, places 1 and 9 are 2 apart, not 8.
        const int gap = std::abs(position[size_t(u)] - position[size_t(v)]);
        return double(std::min(gap, n - gap));
    };
    return swapEdges(W, swapsPerEdge, rng, [&](int a, int b, int c, int d, float w1, float w2) {
        // With unit weights, distances 4 and 3 may become 1 and 2, since 3 <= 7. Ties are accepted
        // too, which keeps the edges moving.
        return w1 * ring(a, d) + w2 * ring(c, b) <= w1 * ring(a, b) + w2 * ring(c, d);
    });
}

float characteristic_path_length(const Eigen::MatrixXf &W)
{
    if (W.rows() != W.cols())
        return detail::kNaN;
    return pathLengthOfWeights(detail::edgeWeights(W));
}

SmallWorld small_world(const Eigen::MatrixXf &W, const SmallWorldOptions &options)
{
    SmallWorld result;
    if (W.rows() != W.cols()) {
        const float nan = detail::kNaN;
        return {nan, nan, nan, nan, nan, nan, nan, nan, nan};
    }
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    const int count = std::max(0, options.randomisations);
    std::vector<double> randomC(static_cast<size_t>(count)), randomL(randomC), latticeC(randomC);
    std::mutex reporting;
    int done = 0;
    if (options.progress)
        options.progress(0, count);
    // Each thread holds at most three n x n matrices at a time: one null
    // model and the two its clustering needs.
    parallel_for(count, [&](int r) {
        {
            const Eigen::MatrixXf R = randomised(A, options.swapsPerEdge, detail::streamSeed(options.seed, 2 * r));
            randomC[size_t(r)] = meanClustering(R);
            randomL[size_t(r)] = pathLengthOfWeights(R);
        }
        latticeC[size_t(r)] =
            meanClustering(latticised(A, options.latticeSwapsPerEdge, detail::streamSeed(options.seed, 2 * r + 1)));
        if (options.progress) {
            const std::lock_guard<std::mutex> lock(reporting);
            options.progress(++done, count);
        }
    }, options.threads);
    auto mean = [count](const std::vector<double> &v) {
        return count > 0 ? std::accumulate(v.begin(), v.end(), 0.0) / count : detail::kNaN;
    };
    const double C = meanClustering(A), L = pathLengthOfWeights(A);
    const double Cr = mean(randomC), Lr = mean(randomL), Cl = mean(latticeC);
    result.clustering = float(C);
    result.pathLength = float(L);
    result.randomClustering = float(Cr);
    result.randomPathLength = float(Lr);
    result.latticeClustering = float(Cl);
    result.normalisedClustering = ratio(C, Cr);
    result.normalisedPathLength = ratio(L, Lr);
    result.sigma = ratio(double(result.normalisedClustering), double(result.normalisedPathLength));
    result.omega = (L != 0.0 && Cl != 0.0) ? float(Lr / L - C / Cl) : detail::kNaN;
    return result;
}

} // namespace nullmodels
} // namespace tessela
