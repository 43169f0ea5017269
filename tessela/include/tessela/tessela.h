#pragma once

// tessela: weighted graph measures on dense connectivity matrices.
//
// A matrix W (n x n) is read as an undirected graph: the edge {i, j}, i < j,
// has the weight W(i, j) from the upper triangle, and exists only when that
// entry is a number greater than 0. The diagonal and the lower triangle are
// never read by the graph measures.

#include <Eigen/Dense>

#include <string>
#include <utility>

#if defined(_WIN32)
#  if defined(TESSELA_BUILDING_LIBRARY)
#    define TESSELA_EXPORT __declspec(dllexport)
#  else
#    define TESSELA_EXPORT __declspec(dllimport)
#  endif
#else
#  define TESSELA_EXPORT __attribute__((visibility("default")))
#endif

namespace tessela {

// Number of edges at each node.
TESSELA_EXPORT Eigen::VectorXf degree(const Eigen::MatrixXf &W);

// Sum of the edge weights at each node.
TESSELA_EXPORT Eigen::VectorXf strength(const Eigen::MatrixXf &W);

// Weighted clustering coefficient (Onnela et al. 2005), weights scaled by the
// largest edge weight; 0 for nodes with fewer than two neighbours.
TESSELA_EXPORT Eigen::VectorXf clustering_coeff(const Eigen::MatrixXf &W);

// Global efficiency of the subgraph induced by each node's neighbours.
TESSELA_EXPORT Eigen::VectorXf local_efficiency(const Eigen::MatrixXf &W);

// Mean inverse shortest-path length from each node to all others (edge length 1/w).
TESSELA_EXPORT Eigen::VectorXf nodal_global_efficiency(const Eigen::MatrixXf &W);

// Leading eigenvector of the weighted adjacency matrix, non-negative, unit norm.
TESSELA_EXPORT Eigen::VectorXf eigenvector_centrality(const Eigen::MatrixXf &W);

// Mean inverse shortest-path length over all ordered pairs of distinct nodes.
TESSELA_EXPORT float global_efficiency(const Eigen::MatrixXf &W);

// Betweenness centrality (Brandes 2001) on the edge lengths 1/w: for each
// node, the sum over pairs {s, t} of other nodes of the share of their
// shortest paths that pass through it, divided by the (n - 1)(n - 2) / 2 such
// pairs, so in [0, 1]; 0 for n < 3. Path lengths are compared exactly (in
// double precision), so only truly equal lengths make paths tie. Spread over
// the cores; the result does not depend on their number.
TESSELA_EXPORT Eigen::VectorXf betweenness_centrality(const Eigen::MatrixXf &W);

// Weighted transitivity: the numerators of clustering_coeff summed over the
// nodes, over the sum of k_i (k_i - 1); the number of triangles over the
// connected triples for equal weights. 0 when no node has two neighbours.
TESSELA_EXPORT float transitivity(const Eigen::MatrixXf &W);

// Assortativity: the Pearson correlation of the strengths at the two ends of
// the edges, each edge taken in both directions (Newman 2002 with strengths
// for degrees). NaN without edges or when the strengths at the edges' ends
// agree to a millionth (nothing to correlate).
TESSELA_EXPORT float assortativity(const Eigen::MatrixXf &W);

// Core number of each node: the largest k such that the node is in the k-core,
// the largest subgraph in which every node has at least k neighbours.
TESSELA_EXPORT Eigen::VectorXf k_core(const Eigen::MatrixXf &W);

// The same for strengths: the largest s such that the node is in the s-core,
// the largest subgraph in which every node's strength within it is at least s.
TESSELA_EXPORT Eigen::VectorXf s_core(const Eigen::MatrixXf &W);

// Prepares a connectivity matrix for the graph measures: clears the diagonal,
// since self-connections are no edges. Other entries are kept.
TESSELA_EXPORT void treatment(Eigen::MatrixXf &W);

namespace mst {

// Spanning tree (a forest when the graph is disconnected). With
// weightsAreDistances false the weights are strengths and the tree of largest
// total weight is kept; with true, the tree of smallest total weight. Returns
// (weights at tree edges, 1 at tree edges), both n x n and 0 elsewhere; with
// symmetric true both (i, j) and (j, i) are set, otherwise only i < j.
// Equal weights are taken in (i, j) order, so the tree is deterministic.
TESSELA_EXPORT std::pair<Eigen::MatrixXf, Eigen::MatrixXi>
minimum_spanning_tree(const Eigen::MatrixXf &W, bool weightsAreDistances, bool symmetric);

} // namespace mst

namespace distances {

// Euclidean distance between the descending eigenvalue spectra of the
// symmetric parts of A and B, both zero-padded to s x s with
// s = max(m, rows of A, rows of B). NaN when either holds a non-finite entry.
TESSELA_EXPORT float spectral_euclidean(Eigen::MatrixXf A, Eigen::MatrixXf B, int m);

// The eigenvalues of the symmetric part of A in ascending order, computed once
// for comparing A with many matrices; all NaN when A holds a non-finite entry.
TESSELA_EXPORT Eigen::VectorXd spectrum(const Eigen::MatrixXf &A);

// spectral_euclidean(A, B, m) from the spectra of A and B: both padded with
// zero eigenvalues to max(m, their sizes). NaN when either holds a NaN.
TESSELA_EXPORT float spectral_distance(const Eigen::VectorXd &a, const Eigen::VectorXd &b, int m);

} // namespace distances

// Writes M as comma-separated text, one line per row, each value in the
// shortest form that reads back as the same float. The file appears whole or
// not at all (temporary file in the target folder, then renamed). Only a
// regular file is replaced: false when a folder, a device or a pipe stands
// at the path.
TESSELA_EXPORT bool to_csv(const Eigen::MatrixXf &M, const std::string &path);

} // namespace tessela
