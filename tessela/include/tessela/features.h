#pragma once

// The graph features of tessela in one table: each feature's names, its
// texts, what shape its values have, the parameters it reads and its
// function. The command-line tool's help and dispatch, the benchmarks, the
// plug-in's feature catalogue and the batch tool's study files read them
// from here.

#include "tessela/tessela.h"

#include <Eigen/Dense>

#include <functional>
#include <string>
#include <vector>

namespace tessela {

enum class FeatureKind {
    PerNode,  // one value per node
    Global,   // one value for the graph, or a few named ones (valueNames)
    PerLevel, // one value per degree level k = 0, 1, ...; as many as the graph has
};

// The parameters a feature may read; each feature lists the ones it does.
struct FeatureParameters
{
    double resolution = 1.0; // of modularity (1 is Newman's Q)
    unsigned seed = 0;       // of module detection and of the randomisations
    int randomisations = 100; // null-model graphs behind the small-world indices
    // How far a randomising feature (small_world, the normalised rich clubs)
    // has come, as SmallWorldOptions::progress; may be empty. The others
    // never call it.
    std::function<void(int done, int total)> progress;
};

enum FeatureParameter : unsigned {
    UsesResolution = 1u << 0,
    UsesSeed = 1u << 1,
    UsesRandomisations = 1u << 2,
};

// The range of the parameters, one for every front end that reads them: the
// tool's options, and the analysis core's checks of study files and dialogs.
// Beyond the most randomisations the small-world indices take hours on a
// brain-sized graph. Every unsigned is a seed; a resolution is above 0 and finite.
constexpr int kFewestRandomisations = 1;
constexpr int kMostRandomisations = 100000;

// Whether the parameter of this bit lies within its range.
TESSELA_EXPORT bool parameter_in_range(const FeatureParameters &parameters, FeatureParameter parameter);

// What the parameter of this bit takes, for a person: "a whole number from 1 to 100000".
TESSELA_EXPORT std::string parameter_range(FeatureParameter parameter);

struct Feature
{
    const char *name;        // the function's name, as the tool takes it
    const char *key;         // the short name of the plug-in's catalogue, study files and output files
    const char *title;       // for a person: "Clustering coefficient"
    const char *summary;     // one line, for the tool's help
    const char *description; // a paragraph, as the plug-in's catalogue shows it
    const char *group;       // the family it belongs to, for catalogues that group them
    FeatureKind kind;
    // Path- and eigenvector-based or randomising features: slow on big graphs.
    bool costly;
    // The parameters it reads (FeatureParameter bits).
    unsigned parameters;
    // Names of the values of a global feature with more than one; empty otherwise.
    std::vector<const char *> valueNames;
    // n values per node, one per degree level, or the global value(s).
    Eigen::VectorXf (*compute)(const Eigen::MatrixXf &W, const FeatureParameters &parameters);
    // Its formula and reference in one line of plain text, for the tool's help; null if none is given.
    const char *definition = nullptr;

    // The feature with the default parameters.
    Eigen::VectorXf operator()(const Eigen::MatrixXf &W) const { return compute(W, FeatureParameters()); }
    // True for a global feature with a single value.
    bool isScalar() const { return kind == FeatureKind::Global && valueNames.empty(); }
};

// The families of features, in the order catalogues show them.
TESSELA_EXPORT const std::vector<const char *> &featureGroups();

// The features, in the order the tool lists them.
TESSELA_EXPORT const std::vector<Feature> &features();

// The feature with this name or key; null when there is none.
TESSELA_EXPORT const Feature *findFeature(const std::string &nameOrKey);

// About how many seconds the feature takes on one dense matrix of `nodes`
// nodes on every core of a machine like the one docs/feature-costs.md was
// measured on (its time at 1000 nodes and how it grows with n), the
// randomising ones in proportion to their randomisations. For the warnings
// of the front ends before a computation of minutes: an estimate, not a bound.
TESSELA_EXPORT double estimated_seconds(const Feature &feature, long nodes, const FeatureParameters &parameters);

// A warning for a person when the estimate passes `seconds` (a minute by
// default): "local_efficiency on 2000 nodes takes about 15 minutes a matrix
// (it grows as n^4.0; docs/feature-costs.md)"; empty below it.
TESSELA_EXPORT std::string slow_feature_warning(const Feature &feature, long nodes,
                                                const FeatureParameters &parameters, double seconds = 60.0);

} // namespace tessela
