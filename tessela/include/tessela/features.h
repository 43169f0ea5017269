#pragma once

// The graph features of tessela in one table: each feature's names, its
// texts, whether it gives a value per node or one for the graph, and its
// function. The command-line tool's help and dispatch, the benchmarks, the
// plug-in's feature catalogue and the batch tool's study files read them
// from here.

#include "tessela/tessela.h"

#include <Eigen/Dense>

#include <string>
#include <vector>

namespace tessela {

enum class FeatureKind { PerNode, Global };

struct Feature
{
    const char *name;        // the function's name, as the tool takes it
    const char *key;         // the short name of the plug-in's catalogue, study files and output files
    const char *title;       // for a person: "Clustering coefficient"
    const char *summary;     // one line, for the tool's help
    const char *description; // a paragraph, as the plug-in's catalogue shows it
    FeatureKind kind;
    // n values for a feature per node, one value for a feature of the graph.
    Eigen::VectorXf (*compute)(const Eigen::MatrixXf &W);
};

// The features, in the order the tool lists them.
TESSELA_EXPORT const std::vector<Feature> &features();

// The feature with this name or key; null when there is none.
TESSELA_EXPORT const Feature *findFeature(const std::string &nameOrKey);

} // namespace tessela
