/*
 * Holds the catalogue of graph measures: one table row per measure, with its names, descriptions,
 * group, the parameters it uses and the function that computes it. Small adapters give the
 * differing library calls one common signature, taking a matrix and the parameters and returning a
 * vector, so that callers can run any row alike. Around the table stand the lookup by name, the
 * range checks of the parameters, and a run-time estimate that scales measured costs to a given
 * number of nodes and warns when it exceeds a limit.
 */
#include "tessela/features.h"

#include "tessela/modules.h"
#include "tessela/nullmodels.h"
#include "tessela/richclub.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tessela {
namespace {

using Parameters = FeatureParameters;

// Adapts a measure that needs no parameters to the table's signature. The function is a template
// argument, so each instance such as plain<degree> is an ordinary function whose address fits the
// same field as the hand-written adapters.
template<Eigen::VectorXf (*f)(const Eigen::MatrixXf &)>
Eigen::VectorXf plain(const Eigen::MatrixXf &W, const Parameters &)
{
    return f(W);
}

// Wraps a single number as a vector of length 1, so that whole-graph measures return the same type
// as those with a value per node.
Eigen::VectorXf one(float value)
{
    return Eigen::VectorXf::Constant(1, value);
}

Eigen::VectorXf globalEfficiencyOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(global_efficiency(W));
}

// Detects the modules anew on each call; nothing is kept between features. The Louvain features
// all pass the same resolution and seed through here, so module, modularity, participation and
// z-score ask for the same partition of a given matrix.
modules::Partition partitionOf(const Eigen::MatrixXf &W, const Parameters &p, modules::Method method)
{
    return modules::detect(W, method, p.resolution, p.seed);
}

// Module numbers from 1, as a person counts them.
Eigen::VectorXf modulesOf(const Eigen::MatrixXf &W, const Parameters &p, modules::Method method)
{
    // Detected module numbers 0, 0, 1 become 1, 1, 2. The sum is a lazy Eigen expression over the
    // temporary partition, so it has to be turned into a VectorXf within this statement; returning
    // it as auto would refer to a partition already destroyed.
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
    // Passes the module numbers as detect returns them, not the ones shifted by 1 that modulesOf
    // gives to users. The same goes for the z-score below.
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

Eigen::VectorXf normalisedRichClubOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    // The fields read from p here must agree with the flags in this feature's table row, UsesSeed
    // and UsesRandomisations: estimated_seconds relies on the second to scale its estimate.
    return rich_club_normalised(W, false, p.randomisations, p.seed, 0, p.progress);
}

Eigen::VectorXf normalisedWeightedRichClubOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    // Passes the same count and seed as the unweighted variant; only the weighted flag differs.
    return rich_club_normalised(W, true, p.randomisations, p.seed, 0, p.progress);
}

Eigen::VectorXf transitivityOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(transitivity(W));
}

Eigen::VectorXf assortativityOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(assortativity(W));
}

Eigen::VectorXf pathLengthOf(const Eigen::MatrixXf &W, const Parameters &)
{
    return one(nullmodels::characteristic_path_length(W));
}

Eigen::VectorXf smallWorldOf(const Eigen::MatrixXf &W, const Parameters &p)
{
    // Only these three fields come from the caller; any other option keeps the default of
    // SmallWorldOptions.
    nullmodels::SmallWorldOptions options;
    options.randomisations = p.randomisations;
    options.seed = p.seed;
    options.progress = p.progress;
    const nullmodels::SmallWorld s = nullmodels::small_world(W, options);
    Eigen::VectorXf values(9);
    // The order is a contract with the list of names in the small_world row of the table (C, L,
    // C_rand, L_rand, C_latt, gamma, lambda, sigma, omega). A value moved, added or removed here
    // needs the same change there, and the length 9 above has to follow, or values appear under
    // the wrong name.
    values << s.clustering, s.pathLength, s.randomClustering, s.randomPathLength, s.latticeClustering,
        s.normalisedClustering, s.normalisedPathLength, s.sigma, s.omega;
    return values;
}

// Every feature that goes through partitionOf carries both flags, because that call reads both the
// resolution and the seed.
constexpr unsigned kModuleParameters = UsesResolution | UsesSeed;

} // namespace

const std::vector<const char *> &featureGroups()
{
    // Every group text in the table below is spelled exactly as one of these. A new row with
    // another spelling would belong to no listed group. Compare the texts, not the pointers, since
    // equal literals need not share an address.
    static const std::vector<const char *> groups = {"segregation", "integration", "centrality",
                                                     "nodal",       "modules",     "rich club",
                                                     "assortativity and cores", "small world"};
    return groups;
}

// Built once, on the first call, and kept until the program ends, so references and pointers to
// its rows stay valid. The rows are filled by position: a field inserted in the middle of Feature
// shifts the meaning of what follows, while a row that stops before the formula leaves that field
// at its default. A new row also needs an entry in costOf under its key, or it gets no time
// estimate and never a warning.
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
         "The clustering coefficient of a node is the probability that the neighbours of this node are also "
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
         "Eigenvector centrality is a self-referential measure of centrality; nodes have higher values if they "
         "connect to other nodes that also exhibit high eigenvector centrality.",
         "centrality", FeatureKind::PerNode, true, 0, {}, &plain<eigenvector_centrality>},
        {"global_efficiency", "global_efficiency", "Global efficiency", "mean inverse path length over the graph",
         "The global efficiency is the average inverse shortest path length in the network, and is inversely "
         "related to the characteristic path length.",
         "integration", FeatureKind::Global, false, 0, {}, &globalEfficiencyOf},
        {"transitivity", "transitivity", "Transitivity", "weighted triangles over connected triples of the graph",
         "The clustering of the whole graph: its weighted triangles over its connected triples, so that nodes "
         "with many neighbours weigh more than in the mean clustering coefficient.",
         "segregation", FeatureKind::Global, false, 0, {}, &transitivityOf,
         "T = sum_i t_i / sum_i k_i (k_i - 1), t_i the numerator of clustering_coeff (Onnela et al. 2005; "
         "Rubinov and Sporns 2010)"},
        {"betweenness_centrality", "betweenness_centrality", "Betweenness centrality",
         "share of the shortest paths between other nodes through each node",
         "The share of the shortest paths between all other pairs of nodes that pass through the node "
         "(connection length 1/weight), from 0 to 1: high for hubs that bridge parts of the network.",
         "centrality", FeatureKind::PerNode, true, 0, {}, &plain<betweenness_centrality>,
         "b_i = sum over ordered pairs s != t other than i of sigma_st(i) / sigma_st, over (n - 1)(n - 2); "
         "lengths 1/w (Brandes 2001)"},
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
        {"rich_club_normalised", "rich_club_normalised", "Normalised rich-club coefficient",
         "rich-club coefficient over its mean on degree-preserving randomisations",
         "At each degree level k, the rich-club coefficient divided by its mean over randomised graphs with the "
         "same degrees: above 1 where the nodes of high degree are more densely interconnected than chance "
         "alone would make them.",
         "rich club", FeatureKind::PerLevel, true, UsesSeed | UsesRandomisations, {}, &normalisedRichClubOf,
         "phi(k) / mean of phi(k) over --randomisations randomised graphs (Colizza et al. 2006)"},
        {"rich_club_weighted_normalised", "rich_club_weighted_normalised", "Normalised weighted rich-club coefficient",
         "weighted rich-club coefficient over its mean on the same randomisations",
         "At each degree level k, the weighted rich-club coefficient divided by its mean over randomised graphs "
         "with the same degrees, whose connections keep their weights: above 1 where the strongest connections "
         "lie among the nodes of high degree more than chance alone would put them there.",
         "rich club", FeatureKind::PerLevel, true, UsesSeed | UsesRandomisations, {}, &normalisedWeightedRichClubOf,
         "phi_w(k) / mean of phi_w(k) over --randomisations randomised graphs (Opsahl et al. 2008)"},
        {"assortativity", "assortativity", "Assortativity", "correlation of the strengths at the two ends of the edges",
         "Positive when nodes connect to nodes of similar strength, negative when strong nodes connect to weak "
         "ones: the correlation of the strengths at the two ends of each connection.",
         "assortativity and cores", FeatureKind::Global, false, 0, {}, &assortativityOf,
         "r = Pearson correlation of (s_i, s_j) over both ends of every edge (Newman 2002 with strengths)"},
        {"k_core", "k_core", "Core number (k-core)", "largest k whose k-core holds each node",
         "The k-core is what remains after repeatedly removing the nodes with fewer than k connections; a node's "
         "core number is the largest k at which it remains. The nodes of a densely interconnected core have the "
         "highest numbers.",
         "assortativity and cores", FeatureKind::PerNode, false, 0, {}, &plain<k_core>,
         "largest k with i in the largest subgraph of minimum degree k (Seidman 1983)"},
        {"s_core", "s_core", "Strength core (s-core)", "largest s whose s-core holds each node",
         "The weighted core number: the s-core is what remains after repeatedly removing the nodes whose strength "
         "among the remaining ones is below s; a node's value is the largest s at which it remains.",
         "assortativity and cores", FeatureKind::PerNode, false, 0, {}, &plain<s_core>,
         "largest s with i in the largest subgraph of minimum strength s (Eidsaa and Almaas 2013)"},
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

// Judges one flag at a time, so a feature with several parameters needs one call for each. A value
// that matches no case counts as out of range.
bool parameter_in_range(const FeatureParameters &parameters, FeatureParameter parameter)
{
    switch (parameter) {
    case UsesResolution:
        // The test for finiteness is needed besides the sign, as infinity is also greater than 0.
        return std::isfinite(parameters.resolution) && parameters.resolution > 0;
    case UsesSeed:
        return true;
    case UsesRandomisations:
        // Both limits are themselves allowed, as the wording of parameter_range says.
        return parameters.randomisations >= kFewestRandomisations && parameters.randomisations <= kMostRandomisations;
    }
    return false;
}

// Words the rule that parameter_in_range checks, so the two must change together. The limits for
// randomisations come from the same constants in both; the lower bound of the resolution is
// written out by hand.
std::string parameter_range(FeatureParameter parameter)
{
    switch (parameter) {
    case UsesResolution:
        return "a modularity resolution above 0, such as 1";
    case UsesSeed:
        // The upper end follows the platform's unsigned type: 4294967295 where it has 32 bits.
        return "a whole number from 0 to " + std::to_string(std::numeric_limits<unsigned>::max());
    case UsesRandomisations:
        return "a whole number from " + std::to_string(kFewestRandomisations) + " to "
               + std::to_string(kMostRandomisations);
    }
    return std::string();
}

// Accepts either spelling: "nodal_global_efficiency" and "nodal_ge" lead to the same row. The
// match is exact, including case, and an unknown text gives nullptr. The pointer refers to the
// static table, so the caller must not delete it.
const Feature *findFeature(const std::string &nameOrKey)
{
    for (const Feature &feature : features()) {
        if (nameOrKey == feature.name || nameOrKey == feature.key)
            return &feature;
    }
    return nullptr;
}

namespace {

// Seconds on one dense matrix of 1000 nodes and the power of n the time grows
// with, from bench/feature_costs.py (docs/feature-costs.md); the randomising
// features at 100 randomisations.
struct Cost
{
    // Matches the key of a Feature, not its name; the two differ for nodal_ge.
    const char *key;
    double secondsAt1000;
    // Doubling the nodes multiplies the time by 2 to this power: 8 times for an exponent of 3.
    double exponent;
};

// Returns the measured cost for a key, or nullptr when the key has no entry, which
// estimated_seconds turns into 0.
const Cost *costOf(const std::string &key)
{
    static const Cost costs[] = {
        {"degree", 0.000328, 1.6},
        {"strength", 0.000314, 2.0},
        {"clustering_coeff", 0.006, 3.0},
        {"local_efficiency", 56.49, 4.0},
        {"nodal_ge", 0.0568, 2.7},
        {"eigenvector_centrality", 0.0028, 3.9},
        {"global_efficiency", 0.0572, 2.6},
        {"transitivity", 0.0039, 3.2},
        {"betweenness_centrality", 0.7538, 3.6},
        {"module", 0.0329, 3.0},
        {"module_leiden", 0.0782, 4.6},
        {"modularity", 0.0326, 2.9},
        {"participation_coefficient", 0.0332, 3.0},
        {"within_module_degree_z", 0.0331, 2.9},
        {"rich_club", 0.0016, 2.0},
        {"rich_club_weighted", 0.0333, 2.2},
        {"rich_club_normalised", 4.96, 2.2},
        {"rich_club_weighted_normalised", 6.68, 2.2},
        {"assortativity", 0.002, 3.8},
        {"k_core", 0.0024, 3.5},
        {"s_core", 0.0019, 3.9},
        {"characteristic_path_length", 0.058, 2.6},
        {"small_world", 60, 2.4},
    };
    for (const Cost &cost : costs) {
        if (key == cost.key)
            return &cost;
    }
    return nullptr;
}

std::string duration(double seconds)
{
    char text[64];
    // The switch to a larger unit waits until there are two of it, so hours and minutes are never
    // singular: 119 gives "119 seconds", 120 gives "2 minutes", 7199 still "120 minutes" and 7200
    // "2 hours".
    if (seconds >= 2 * 3600)
        std::snprintf(text, sizeof text, "%.0f hours", seconds / 3600);
    else if (seconds >= 120)
        std::snprintf(text, sizeof text, "%.0f minutes", seconds / 60);
    else
        std::snprintf(text, sizeof text, "%.0f seconds", seconds);
    return text;
}

} // namespace

// Scales the measured time by the size of the graph. For local_efficiency on 2000 nodes that is
// 56.49 * 2^4, about 904 seconds.
double estimated_seconds(const Feature &feature, long nodes, const FeatureParameters &parameters)
{
    const Cost *cost = costOf(feature.key);
    // Here 0 stands for "no estimate", not for a fast feature. Leaving early also keeps a zero or
    // negative node count out of the power below.
    if (!cost || nodes <= 0)
        return 0.0;
    double seconds = cost->secondsAt1000 * std::pow(double(nodes) / 1000.0, cost->exponent);
    // The table was measured at 100 randomisations and the time is taken as proportional to them,
    // so 250 give 2.5 times the entry. A count below 1 is treated as 1, which keeps the estimate
    // positive.
    if (feature.parameters & UsesRandomisations)
        seconds *= double(std::max(1, parameters.randomisations)) / 100.0;
    return seconds;
}

// Returns the warning text, or an empty string when the estimate does not exceed the limit in
// seconds. With a limit of 60, local_efficiency on 2000 nodes is announced as taking about 15
// minutes a matrix, growing as n^4.0.
std::string slow_feature_warning(const Feature &feature, long nodes, const FeatureParameters &parameters,
                                 double seconds)
{
    const double estimate = estimated_seconds(feature, nodes, parameters);
    // An estimate equal to the limit gives no warning, and neither does a limit that is NaN.
    if (!(estimate > seconds))
        return std::string();
    char growth[32];
    // For a limit of 0 or more, getting here means the estimate is positive, so costOf has an
    // entry for this key and the pointer is not null. Callers must therefore not pass a negative
    // limit.
    std::snprintf(growth, sizeof growth, "%.1f", costOf(feature.key)->exponent);
    return std::string(feature.key) + " on " + std::to_string(nodes) + " nodes takes about " + duration(estimate)
           + " a matrix (it grows as n^" + growth + "; docs/feature-costs.md)";
}

} // namespace tessela
