#include "tessela/features.h"

namespace tessela {
namespace {

Eigen::VectorXf globalEfficiencyOf(const Eigen::MatrixXf &W)
{
    return Eigen::VectorXf::Constant(1, global_efficiency(W));
}

} // namespace

const std::vector<Feature> &features()
{
    // The descriptions (typos included) are what users of the plug-in know; keep them.
    static const std::vector<Feature> table = {
        {"degree", "degree", "Degree", "number of edges at each node",
         "Measure the importance of each node through their number/weights of connections.", FeatureKind::PerNode,
         &degree},
        {"strength", "strength", "Strength", "sum of edge weights at each node",
         "The sum of the weights of the connections of each node.", FeatureKind::PerNode, &strength},
        {"clustering_coeff", "clustering_coeff", "Clustering coefficient",
         "weighted clustering coefficient of each node",
         "The clustering coefficient of a node is the probability that the neighors of this node are also "
         "connected to each other. It is considered to be a measure of the local connectivity or "
         "\xe2\x80\x9c" "cliqueness\xe2\x80\x9d of a graph.",
         FeatureKind::PerNode, &clustering_coeff},
        {"local_efficiency", "local_efficiency", "Local efficiency", "efficiency among each node's neighbours",
         "The local efficiency is the global efficiency computed on the neighborhood of the node, and is related "
         "to the clustering coefficient.",
         FeatureKind::PerNode, &local_efficiency},
        {"nodal_global_efficiency", "nodal_ge", "Nodal Global Efficiency", "mean inverse path length from each node",
         "The average of the inverse shortest path length from a node to all the other in the graph.",
         FeatureKind::PerNode, &nodal_global_efficiency},
        {"eigenvector_centrality", "eigenvector_centrality", "Eigenvector centrality", "leading eigenvector, unit norm",
         "Eigenector centrality is a self-referential measure of centrality; nodes have higher values if they "
         "connect to other nodes that also exhibit high eigenvector centrality.",
         FeatureKind::PerNode, &eigenvector_centrality},
        {"global_efficiency", "global_efficiency", "Global efficiency", "mean inverse path length over the graph",
         "The global efficiency is the average inverse shortest path length in the network, and is inversely "
         "related to the characteristic path length.",
         FeatureKind::Global, &globalEfficiencyOf},
    };
    return table;
}

const Feature *findFeature(const std::string &nameOrKey)
{
    for (const Feature &feature : features()) {
        if (nameOrKey == feature.name || nameOrKey == feature.key)
            return &feature;
    }
    return nullptr;
}

} // namespace tessela
