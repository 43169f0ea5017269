#include "results/graphfeatures.h"

#include <tessela/features.h>

namespace graphfeatures {
namespace {

Entry group(const char *type)
{
    Entry e;
    e.feature.type = QString::fromUtf8(type);
    return e;
}

// A feature row: the library's feature of that key with the dialog's group,
// plot title and caution.
Entry feature(const char *type, const char *key, const char *plotTitle, bool sizeWarning)
{
    const tessela::Feature *f = tessela::findFeature(key);
    Entry e;
    e.feature.type = QString::fromUtf8(type);
    if (f) {
        e.feature.name = QString::fromUtf8(f->title);
        e.feature.description = QString::fromUtf8(f->description);
        e.feature.key = QString::fromLatin1(f->key);
        e.feature.scalar = f->kind == tessela::FeatureKind::Global;
    }
    e.plotTitle = QString::fromUtf8(plotTitle);
    e.sizeWarning = sizeWarning;
    return e;
}

} // namespace

const QVector<Entry> &catalogue()
{
    // The group names (typos included) are what users of the plug-in know; keep them.
    static const QVector<Entry> entries = {
        group("Segragation"),
        feature("Segragation", "clustering_coeff", "Clustering Coefficient", false),
        feature("Segragation", "local_efficiency", "Local Efficiency", true),
        group("Integration"),
        feature("Integration", "global_efficiency", "Global Efficiency", false),
        group("Centrality"),
        feature("Centrality", "degree", "Degree", false),
        feature("Centrality", "eigenvector_centrality", "Eigenvector Centrality", true),
        group("Nodal Features"),
        feature("Nodal Features", "strength", "Strength", false),
        feature("Nodal Features", "nodal_ge", "Nodal Global Efficiency", true),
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
