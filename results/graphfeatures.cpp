#include "results/graphfeatures.h"

#include "core/nodesubset.h"
#include "tessela/tessela.h"

#include <functional>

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

using NodeFunction = std::function<Eigen::VectorXf(const Eigen::MatrixXf &)>;

NodeFunction nodeFunction(const QString &key)
{
    if (key == QLatin1String("clustering_coeff"))
        return [](const Eigen::MatrixXf &m) { return tessela::clustering_coeff(m); };
    if (key == QLatin1String("local_efficiency"))
        return [](const Eigen::MatrixXf &m) { return tessela::local_efficiency(m); };
    if (key == QLatin1String("degree"))
        return [](const Eigen::MatrixXf &m) { return tessela::degree(m); };
    if (key == QLatin1String("eigenvector_centrality"))
        return [](const Eigen::MatrixXf &m) { return tessela::eigenvector_centrality(m); };
    if (key == QLatin1String("strength"))
        return [](const Eigen::MatrixXf &m) { return tessela::strength(m); };
    if (key == QLatin1String("nodal_ge"))
        return [](const Eigen::MatrixXf &m) { return tessela::nodal_global_efficiency(m); };
    return {};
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

void registerTypes()
{
    qRegisterMetaType<FeatureValues>("FeatureValues");
}

bool computable(const QVector<Eigen::MatrixXf> &matrices)
{
    if (matrices.isEmpty())
        return false;
    for (const Eigen::MatrixXf &m : matrices) {
        if (m.rows() == 0 || m.rows() != m.cols())
            return false;
    }
    return true;
}

FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices)
{
    const NodeFunction function = nodeFunction(key);
    FeatureValues values;
    if (!function)
        return values;
    for (const Eigen::MatrixXf &m : matrices) {
        const Eigen::MatrixXf copy = m;
        const Eigen::VectorXf v = function(copy);
        values.append(QVector<float>(v.data(), v.data() + v.size()));
    }
    return values;
}

QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices)
{
    QVector<float> values;
    values.reserve(matrices.size());
    for (const Eigen::MatrixXf &m : matrices)
        values.append(tessela::global_efficiency(m));
    return values;
}

FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices,
                       const QVector<bool> &included)
{
    const NodeFunction function = nodeFunction(key);
    FeatureValues values;
    if (!function)
        return values;
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedNodes(function, m, included));
    return values;
}

QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included)
{
    QVector<float> values;
    values.reserve(matrices.size());
    const auto efficiency = [](const Eigen::MatrixXf &m) { return tessela::global_efficiency(m); };
    for (const Eigen::MatrixXf &m : matrices)
        values.append(core::onIncludedGraph(efficiency, m, included));
    return values;
}

} // namespace graphfeatures
