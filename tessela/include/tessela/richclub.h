#pragma once

// The rich-club coefficient over degree levels.

#include "tessela/tessela.h"

#include <cstdint>
#include <functional>

namespace tessela {

// Entry k (k = 0, 1, ...) describes the nodes of degree greater than k, for
// every k at which there are at least two such nodes (so the result is empty
// for a graph without edges). With N_>k those nodes and E_>k the edges among them:
// unweighted (Colizza et al. 2006): phi(k) = 2 E_>k / (N_>k (N_>k - 1));
// weighted (Opsahl et al. 2008): phi_w(k) = W_>k / (sum of the E_>k largest
// edge weights of the whole graph), W_>k the weight of the edges among them,
// and 0 where E_>k = 0. Degrees are the unweighted ones in both forms.
TESSELA_EXPORT Eigen::VectorXf rich_club(const Eigen::MatrixXf &W, bool weighted);

// rich_club(W, weighted) at each level over its mean on `randomisations`
// degree-preserving randomisations of W (nullmodels::randomised, 10 swaps per
// edge, each with a seed of its own drawn from `seed`), computed in parallel
// (threads 0: as many as the thread budget gives); the randomised graphs keep
// the degrees, so they have the same levels. NaN at a level whose mean is 0.
// `progress`, when set, is called as nullmodels::SmallWorldOptions::progress is.
TESSELA_EXPORT Eigen::VectorXf rich_club_normalised(const Eigen::MatrixXf &W, bool weighted, int randomisations,
                                                    std::uint64_t seed, int threads = 0,
                                                    const std::function<void(int done, int total)> &progress = {});

} // namespace tessela
