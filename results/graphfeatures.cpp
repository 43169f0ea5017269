#include "results/graphfeatures.h"

namespace graphfeatures {
namespace {

Entry group(const char *type)
{
    Entry e;
    e.feature.type = QString::fromUtf8(type);
    return e;
}

Entry feature(const char *type, const char *key, const char *name, const char *description,
              const char *plotTitle, bool scalar, bool sizeWarning)
{
    Entry e;
    e.feature.type = QString::fromUtf8(type);
    e.feature.name = QString::fromUtf8(name);
    e.feature.description = QString::fromUtf8(description);
    e.feature.key = QString::fromUtf8(key);
    e.feature.scalar = scalar;
    e.plotTitle = QString::fromUtf8(plotTitle);
    e.sizeWarning = sizeWarning;
    return e;
}

} // namespace

const QVector<Entry> &catalogue()
{
    // The texts (typos included) are what users of the plug-in know; keep them.
    static const QVector<Entry> entries = {
        group("Segragation"),
        feature("Segragation", "clustering_coeff", "Clustering coefficient",
                "The clustering coefficient of a node is the probability that the neighors of "
                "this node are also connected to each other. It is considered to be a measure of "
                "the local connectivity or \xe2\x80\x9c" "cliqueness\xe2\x80\x9d of a graph.",
                "Clustering Coefficient", false, false),
        feature("Segragation", "local_efficiency", "Local efficiency",
                "The local efficiency is the global efficiency computed on the neighborhood of the "
                "node, and is related to the clustering coefficient.",
                "Local Efficiency", false, true),
        group("Integration"),
        feature("Integration", "global_efficiency", "Global efficiency",
                "The global efficiency is the average inverse shortest path length in the network, "
                "and is inversely related to the characteristic path length.",
                "Global Efficiency", true, false),
        group("Centrality"),
        feature("Centrality", "degree", "Degree",
                "Measure the importance of each node through their number/weights of connections.",
                "Degree", false, false),
        feature("Centrality", "eigenvector_centrality", "Eigenvector centrality",
                "Eigenector centrality is a self-referential measure of centrality; nodes have "
                "higher values if they connect to other nodes that also exhibit high eigenvector "
                "centrality.",
                "Eigenvector Centrality", false, true),
        group("Nodal Features"),
        feature("Nodal Features", "strength", "Strength",
                "The sum of the weights of the connections of each node.", "Strength", false, false),
        feature("Nodal Features", "nodal_ge", "Nodal Global Efficiency",
                "The average of the inverse shortest path length from a node to all the other in "
                "the graph.",
                "Nodal Global Efficiency", false, true),
    };
    return entries;
}

const Entry *find(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    for (const Entry &e : catalogue()) {
        if (e.feature.key == key)
            return &e;
    }
    return nullptr;
}

} // namespace graphfeatures
