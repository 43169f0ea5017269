#pragma once

// Modules of a weighted graph and the roles of nodes between them.
//
// The graph is read as everywhere in tessela: the edge {i, j}, i < j, has the
// weight W(i, j) of the upper triangle and exists when that is a number > 0.
// Module numbers are 0-based and ordered by their smallest node, so the same
// partition always has the same numbers.

#include "tessela/tessela.h"

namespace tessela {
namespace modules {

enum class Method {
    Louvain, // Blondel et al. 2008, the last (coarsest) level
    Leiden,  // Traag et al. 2019 (igraph), iterated until the partition is stable
};

struct Partition
{
    Eigen::VectorXi module;  // per node
    int count = 0;           // number of modules; an isolated node is a module of its own
    float modularity = 0.0f; // Q of this partition at the resolution it was found with
};

// Maximises the weighted modularity at the given resolution (1 is Newman's Q).
// The same seed gives the same partition. A graph without edges gives every
// node its own module and Q = 0; a non-square matrix gives an empty partition.
TESSELA_EXPORT Partition detect(const Eigen::MatrixXf &W, Method method = Method::Louvain,
                                double resolution = 1.0, unsigned seed = 0);

// Q = 1/(2m) sum_ij [w_ij - resolution s_i s_j / (2m)] [module_i == module_j],
// 2m the sum of all strengths (Newman 2004). 0 for a graph without edges; NaN
// when the sizes do not match.
TESSELA_EXPORT float modularity(const Eigen::MatrixXf &W, const Eigen::VectorXi &module, double resolution = 1.0);

// P_i = 1 - sum_m (s_im / s_i)^2, s_im the weight of i's edges into module m
// (Guimera and Amaral 2005); 0 for a node without edges.
TESSELA_EXPORT Eigen::VectorXf participation_coefficient(const Eigen::MatrixXf &W, const Eigen::VectorXi &module);

// z_i = (s_i,own - mean) / sd of the within-module strengths s_j,own of the
// nodes j of i's module (population sd; Guimera and Amaral 2005); 0 where the
// module's sd is 0, so also for isolated nodes.
TESSELA_EXPORT Eigen::VectorXf within_module_degree_z(const Eigen::MatrixXf &W, const Eigen::VectorXi &module);

} // namespace modules
} // namespace tessela
