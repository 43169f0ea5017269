#pragma once

// Null models that keep every node's degree, and the small-world indices
// measured against them.

#include "tessela/tessela.h"

#include <cstdint>
#include <functional>

namespace tessela {
namespace nullmodels {

// Degree-preserving randomisation (Maslov and Sneppen 2002): edges {a, b} and
// {c, d} become {a, d} and {c, b} where neither exists yet; each edge keeps
// its weight as it moves, so strengths change but the weight distribution does
// not. swapsPerEdge x (number of edges) swaps are attempted. Returns the
// symmetric weight matrix of the new graph (zero diagonal). The same seed gives
// the same graph.
TESSELA_EXPORT Eigen::MatrixXf randomised(const Eigen::MatrixXf &W, int swapsPerEdge = 10, std::uint64_t seed = 0);

// Degree-preserving latticisation (Sporns and Zwi 2004): the same swaps, kept
// only when they do not move the weight away from the diagonal of a ring
// lattice over the nodes in a random order, i.e. when
// w_ab D(a, d) + w_cd D(c, b) <= w_ab D(a, b) + w_cd D(c, d), D the ring distance.
TESSELA_EXPORT Eigen::MatrixXf latticised(const Eigen::MatrixXf &W, int swapsPerEdge = 10, std::uint64_t seed = 0);

// Mean shortest-path length (edge length 1/w) over the ordered pairs of distinct
// nodes that are connected; 0 when none are.
TESSELA_EXPORT float characteristic_path_length(const Eigen::MatrixXf &W);

struct SmallWorldOptions
{
    int randomisations = 100;
    int swapsPerEdge = 10;
    // Swaps toward a ring in a random node order only rarely succeed, so the
    // lattice needs many more attempts than the random graph: at 10 per edge a
    // small-world graph of 40 nodes reaches less than half the clustering of
    // its lattice, at 100 about 85 %.
    int latticeSwapsPerEdge = 100;
    std::uint64_t seed = 0;
    int threads = 0; // 0: every core
    // When set: called with (0, randomisations) first, then after each
    // randomisation and its latticisation with the number done; one call at a
    // time, from any of the threads.
    std::function<void(int done, int total)> progress;
};

struct SmallWorld
{
    float clustering = 0.0f;        // C: mean weighted clustering
    float pathLength = 0.0f;        // L: characteristic path length
    float randomClustering = 0.0f;  // C_rand, mean over the randomised graphs
    float randomPathLength = 0.0f;  // L_rand
    float latticeClustering = 0.0f; // C_latt, mean over the latticised graphs
    float normalisedClustering = 0.0f; // gamma = C / C_rand
    float normalisedPathLength = 0.0f; // lambda = L / L_rand
    float sigma = 0.0f;                // gamma / lambda (Humphries et al. 2008)
    float omega = 0.0f;                // L_rand / L - C / C_latt (Telesford et al. 2011)
};

// C and L of W against `randomisations` randomised and as many latticised
// graphs, computed in parallel; each randomisation has a seed of its own
// drawn from options.seed, so the result does not depend on the threads.
// Ratios whose denominator is 0 are NaN.
TESSELA_EXPORT SmallWorld small_world(const Eigen::MatrixXf &W, const SmallWorldOptions &options = {});

} // namespace nullmodels
} // namespace tessela
