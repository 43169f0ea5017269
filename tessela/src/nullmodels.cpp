#include "tessela/nullmodels.h"

#include "graph.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace tessela {
namespace nullmodels {

namespace {

// The edges of a graph with an index for looking them up by their ends.
class EdgeSet
{
public:
    explicit EdgeSet(const Eigen::MatrixXf &W) : n(W.rows()), at(Eigen::MatrixXi::Constant(n, n, -1))
    {
        for (Eigen::Index j = 1; j < n; ++j) {
            for (Eigen::Index i = 0; i < j; ++i) {
                if (detail::isEdge(W(i, j))) {
                    at(i, j) = at(j, i) = int(first.size());
                    first.push_back(int(i));
                    second.push_back(int(j));
                    weight.push_back(W(i, j));
                }
            }
        }
    }

    int count() const { return int(first.size()); }
    bool connected(int u, int v) const { return at(u, v) >= 0; }

    void move(int e, int u, int v)
    {
        at(first[size_t(e)], second[size_t(e)]) = at(second[size_t(e)], first[size_t(e)]) = -1;
        first[size_t(e)] = u;
        second[size_t(e)] = v;
        at(u, v) = at(v, u) = e;
    }

    Eigen::MatrixXf matrix() const
    {
        Eigen::MatrixXf A = Eigen::MatrixXf::Zero(n, n);
        for (size_t e = 0; e < first.size(); ++e)
            A(first[e], second[e]) = A(second[e], first[e]) = weight[e];
        return A;
    }

    const Eigen::Index n;
    Eigen::MatrixXi at;
    std::vector<int> first, second;
    std::vector<float> weight;
};

// Swaps that keep degrees; accept(a, b, c, d, e1, e2) decides whether the
// edges e1 = {a, b}, e2 = {c, d} may become {a, d}, {c, b}.
template<typename Accept>
Eigen::MatrixXf swapEdges(const Eigen::MatrixXf &W, int swapsPerEdge, std::mt19937_64 &rng, Accept accept)
{
    if (W.rows() != W.cols())
        return Eigen::MatrixXf::Constant(W.rows(), W.cols(), detail::kNaN);
    EdgeSet edges(W);
    const std::uint64_t count = std::uint64_t(edges.count());
    if (count < 2)
        return edges.matrix();
    std::uniform_int_distribution<int> uniform(0, int(count) - 1);
    auto pick = [&]() { return uniform(rng); };
    const std::uint64_t attempts = std::uint64_t(std::max(0, swapsPerEdge)) * count;
    for (std::uint64_t t = 0; t < attempts; ++t) {
        const int e1 = pick();
        const int e2 = pick();
        if (e1 == e2)
            continue;
        const int a = edges.first[size_t(e1)], b = edges.second[size_t(e1)];
        int c = edges.first[size_t(e2)], d = edges.second[size_t(e2)];
        if (rng() & 1)
            std::swap(c, d); // both ways of rewiring are equally likely
        if (a == c || a == d || b == c || b == d)
            continue;
        if (edges.connected(a, d) || edges.connected(c, b))
            continue;
        if (!accept(a, b, c, d, edges.weight[size_t(e1)], edges.weight[size_t(e2)]))
            continue;
        edges.move(e1, a, d);
        edges.move(e2, c, b);
    }
    return edges.matrix();
}

double meanClustering(const Eigen::MatrixXf &A)
{
    return A.rows() > 0 ? double(clustering_coeff(A).cast<double>().mean()) : 0.0;
}

float ratio(double a, double b)
{
    return b != 0.0 ? float(a / b) : detail::kNaN;
}

} // namespace

Eigen::MatrixXf randomised(const Eigen::MatrixXf &W, int swapsPerEdge, std::uint64_t seed)
{
    std::mt19937_64 rng(detail::streamSeed(seed, 0));
    return swapEdges(W, swapsPerEdge, rng, [](int, int, int, int, float, float) { return true; });
}

Eigen::MatrixXf latticised(const Eigen::MatrixXf &W, int swapsPerEdge, std::uint64_t seed)
{
    std::mt19937_64 rng(detail::streamSeed(seed, 1));
    const int n = int(W.rows());
    std::vector<int> position(size_t(std::max(0, n)));
    std::iota(position.begin(), position.end(), 0);
    std::shuffle(position.begin(), position.end(), rng);
    auto ring = [&](int u, int v) {
        const int gap = std::abs(position[size_t(u)] - position[size_t(v)]);
        return double(std::min(gap, n - gap));
    };
    return swapEdges(W, swapsPerEdge, rng, [&](int a, int b, int c, int d, float w1, float w2) {
        return w1 * ring(a, d) + w2 * ring(c, b) <= w1 * ring(a, b) + w2 * ring(c, d);
    });
}

float characteristic_path_length(const Eigen::MatrixXf &W)
{
    if (W.rows() != W.cols())
        return detail::kNaN;
    Eigen::MatrixXf D = detail::edgeLengths(detail::edgeWeights(W));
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
    detail::parallelFor(count, options.threads, [&](int r) {
        const Eigen::MatrixXf R = randomised(A, options.swapsPerEdge, detail::streamSeed(options.seed, 2 * r));
        randomC[size_t(r)] = meanClustering(R);
        randomL[size_t(r)] = characteristic_path_length(R);
        latticeC[size_t(r)] =
            meanClustering(latticised(A, options.swapsPerEdge, detail::streamSeed(options.seed, 2 * r + 1)));
    });
    auto mean = [count](const std::vector<double> &v) {
        return count > 0 ? std::accumulate(v.begin(), v.end(), 0.0) / count : detail::kNaN;
    };
    const double C = meanClustering(A), L = characteristic_path_length(A);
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
