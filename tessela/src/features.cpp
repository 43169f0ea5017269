#include "tessela/features.h"

#include "tessela/modules.h"
#include "tessela/nullmodels.h"
#include "tessela/richclub.h"

#include <cmath>
#include <limits>

namespace tessela {
namespace {

using Parameters = FeatureParameters;

template<Eigen::VectorXf (*f)(const Eigen::MatrixXf &)>
Eigen::VectorXf plain(const Eigen::MatrixXf &W, const Parameters &)
{
    return f(W);
}

Eigen::VectorXf one(float value)
{
    return Eigen::VectorXf::Constant(1, value);
}

Eigen::VectorXf globalEfficiencyOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(global_efficiency(W));
}

modules::Partition partitionOf(const Eigen::MatrixXf &W, const Parameters &p, modules::Method method)
{
    return modules::detect(W, method, p.resolution, p.seed);
}

// Module numbers from 1, as a person counts them.
Eigen::VectorXf modulesOf(const Eigen::MatrixXf &W, const Parameters &p, modules::Method method)
{
    return (partitionOf(W, p, method).module.array() + 1).cast<float>();
}

Eigen::VectorXf louvainModules(const Eigen::MatrixXf &W, const Parameters &p)
{
    return modulesOf(W, p, modules::Method::Louvain);
}

Eigen::VectorXf leidenModules(const Eigen::MatrixXf &W, const Parameters &p)
{
    return modulesOf(W, p, modules::Method::Leiden);
}

Eigen::VectorXf modularityOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    return one(partitionOf(W, p, modules::Method::Louvain).modularity);
}

Eigen::VectorXf participationOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    return modules::participation_coefficient(W, partitionOf(W, p, modules::Method::Louvain).module);
}

Eigen::VectorXf withinModuleZOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    return modules::within_module_degree_z(W, partitionOf(W, p, modules::Method::Louvain).module);
}

Eigen::VectorXf richClubOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return rich_club(W, false);
}

Eigen::VectorXf weightedRichClubOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return rich_club(W, true);
}

Eigen::VectorXf pathLengthOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(nullmodels::characteristic_path_length(W));
}

Eigen::VectorXf smallWorldOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    nullmodels::SmallWorldOptions options;
    options.randomisations = p.randomisations;
    options.seed = p.seed;
    const nullmodels::SmallWorld s = nullmodels::small_world(W, options);
    Eigen::VectorXf values(9);
    values << s.clustering, s.pathLength, s.randomClustering, s.randomPathLength, s.latticeClustering,
        s.normalisedClustering, s.normalisedPathLength, s.sigma, s.omega;
    return values;
}

constexpr unsigned kModuleParameters = UsesResolution | UsesSeed;

} // namespace

const std::vector<const char *> &featureGroups()
{
    static const std::vector<const char *> groups = {"segregation", "integration", "centrality", "nodal",
                                                     "modules",     "rich club",   "small world"};
    return groups;
}

const std::vector<Feature> &features()
{
    // The descriptions of the first seven (typos included) are what users of the plug-in know; keep them.
    static const std::vector<Feature> table = {
        {"degree", "degree", "Degree", "number of edges at each node",
         "Measure the importance of each node through their number/weights of connections.", "centrality",
         FeatureKind::PerNode, false, 0, {}, &plain<degree>},
        {"strength", "strength", "Strength", "sum of edge weights at each node",
         "The sum of the weights of the connections of each node.", "nodal", FeatureKind::PerNode, false, 0, {},
         &plain<strength>},
        {"clustering_coeff", "clustering_coeff", "Clustering coefficient",
         "weighted clustering coefficient of each node",
         "The clustering coefficient of a node is the probability that the neighors of this node are also "
         "connected to each other. It is considered to be a measure of the local connectivity or "
         "\xe2\x80\x9c" "cliqueness\xe2\x80\x9d of a graph.",
         "segregation", FeatureKind::PerNode, false, 0, {}, &plain<clustering_coeff>},
        {"local_efficiency", "local_efficiency", "Local efficiency", "efficiency among each node's neighbours",
         "The local efficiency is the global efficiency computed on the neighborhood of the node, and is related "
         "to the clustering coefficient.",
         "segregation", FeatureKind::PerNode, true, 0, {}, &plain<local_efficiency>},
        {"nodal_global_efficiency", "nodal_ge", "Nodal Global Efficiency", "mean inverse path length from each node",
         "The average of the inverse shortest path length from a node to all the other in the graph.", "nodal",
         FeatureKind::PerNode, true, 0, {}, &plain<nodal_global_efficiency>},
        {"eigenvector_centrality", "eigenvector_centrality", "Eigenvector centrality", "leading eigenvector, unit norm",
         "Eigenector centrality is a self-referential measure of centrality; nodes have higher values if they "
         "connect to other nodes that also exhibit high eigenvector centrality.",
         "centrality", FeatureKind::PerNode, true, 0, {}, &plain<eigenvector_centrality>},
        {"global_efficiency", "global_efficiency", "Global efficiency", "mean inverse path length over the graph",
         "The global efficiency is the average inverse shortest path length in the network, and is inversely "
         "related to the characteristic path length.",
         "integration", FeatureKind::Global, false, 0, {}, &globalEfficiencyOf},
        {"module", "module", "Module (Louvain)", "module of each node (1, 2, ...), Louvain",
         "The module of each node in the partition of largest weighted modularity that the Louvain method finds "
         "(modules numbered from 1 in the order of their first node).",
         "modules", FeatureKind::PerNode, false, kModuleParameters, {}, &louvainModules},
        {"module_leiden", "module_leiden", "Module (Leiden)", "module of each node (1, 2, ...), Leiden",
         "The module of each node in the partition that the Leiden method finds; its modules are always "
         "connected.",
         "modules", FeatureKind::PerNode, false, kModuleParameters, {}, &leidenModules},
        {"modularity", "modularity", "Modularity", "weighted modularity Q of the Louvain partition",
         "How much more weight lies within the modules than expected from the nodes' strengths alone (Q).",
         "modules", FeatureKind::Global, false, kModuleParameters, {}, &modularityOf},
        {"participation_coefficient", "participation_coefficient", "Participation coefficient",
         "spread of each node's weight over the modules",
         "Near 1 for a node whose connections spread evenly over all modules (a connector hub), 0 for a node "
         "connected only within its own module.",
         "modules", FeatureKind::PerNode, false, kModuleParameters, {}, &participationOf},
        {"within_module_degree_z", "within_module_degree_z", "Within-module degree z-score",
         "each node's weight inside its module as a z-score",
         "How strongly a node is connected within its own module compared with the other nodes of that module "
         "(high for a provincial hub).",
         "modules", FeatureKind::PerNode, false, kModuleParameters, {}, &withinModuleZOf},
        {"rich_club", "rich_club", "Rich-club coefficient", "rich-club coefficient at degree levels 0, 1, ...",
         "At each degree level k, the density of the connections among the nodes of degree greater than k.",
         "rich club", FeatureKind::PerLevel, false, 0, {}, &richClubOf},
        {"rich_club_weighted", "rich_club_weighted", "Weighted rich-club coefficient",
         "weighted rich-club coefficient at the same levels",
         "At each degree level k, the weight of the connections among the nodes of degree greater than k, "
         "relative to the same number of the strongest connections of the whole graph.",
         "rich club", FeatureKind::PerLevel, false, 0, {}, &weightedRichClubOf},
        {"characteristic_path_length", "characteristic_path_length", "Characteristic path length",
         "mean shortest-path length over connected pairs",
         "The average shortest path length between the connected pairs of nodes (connection length 1/weight).",
         "small world", FeatureKind::Global, true, 0, {}, &pathLengthOf},
        {"small_world", "small_world", "Small-world indices",
         "C, L, C_rand, L_rand, C_latt, gamma, lambda, sigma, omega against degree-preserving randomisations",
         "Clustering and path length compared with random and lattice graphs of the same degrees: sigma above 1 "
         "and omega near 0 mark a small-world network.",
         "small world", FeatureKind::Global, true, UsesSeed | UsesRandomisations,
         {"C", "L", "C_rand", "L_rand", "C_latt", "gamma", "lambda", "sigma", "omega"}, &smallWorldOf},
    };
    return table;
}

bool parameter_in_range(const FeatureParameters &parameters, FeatureParameter parameter)
{
    switch (parameter) {
    case UsesResolution:
        return std::isfinite(parameters.resolution) && parameters.resolution > 0;
    case UsesSeed:
        return true;
    case UsesRandomisations:
        return parameters.randomisations >= kFewestRandomisations && parameters.randomisations <= kMostRandomisations;
    }
    return false;
}

std::string parameter_range(FeatureParameter parameter)
{
    switch (parameter) {
    case UsesResolution:
        return "a modularity resolution above 0, such as 1";
    case UsesSeed:
        return "a whole number from 0 to " + std::to_string(std::numeric_limits<unsigned>::max());
    case UsesRandomisations:
        return "a whole number from " + std::to_string(kFewestRandomisations) + " to "
               + std::to_string(kMostRandomisations);
    }
    return std::string();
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
