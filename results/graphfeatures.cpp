/*
 * Turns the graph library's feature list into the rows of the dialog's table: for each group a
 * title row, then that group's features. build() walks the library's groups and has feature()
 * translate each record, with two small tables supplying the dialog's own wording. The list is
 * built once, on the first call of catalogue(), and find() searches that same list, so the
 * references and pointers both hand out point into shared data that is not changed afterwards.
 */
#include "results/graphfeatures.h"

#include <tessela/features.h>

#include <QHash>

#include <cstring>

namespace featurecatalogue {
namespace {

Entry group(const QString &type)
{
    Entry e;
    e.feature.type = type;
    return e;
}

// The dialog's names of the library's groups; a group without one shows its own.
QString groupTitle(const char *group)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("segregation"), QStringLiteral("Segregation")},
        {QStringLiteral("integration"), QStringLiteral("Integration")},
        {QStringLiteral("centrality"), QStringLiteral("Centrality")},
        {QStringLiteral("nodal"), QStringLiteral("Nodal Features")},
        {QStringLiteral("modules"), QStringLiteral("Modules and Hubs")},
        {QStringLiteral("rich club"), QStringLiteral("Rich Club")},
        {QStringLiteral("assortativity and cores"), QStringLiteral("Assortativity and Cores")},
        {QStringLiteral("small world"), QStringLiteral("Small World")},
    };
    // The library's own id serves as lookup key and as fallback, so a group missing from the table
    // appears under its id.
    const QString id = QString::fromUtf8(group);
    return titles.value(id, id);
}

// The plot titles users know for the first features; the others use their title.
QString plotTitleOf(const tessela::Feature &f)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("clustering_coeff"), QStringLiteral("Clustering Coefficient")},
        {QStringLiteral("local_efficiency"), QStringLiteral("Local Efficiency")},
        {QStringLiteral("global_efficiency"), QStringLiteral("Global Efficiency")},
        {QStringLiteral("eigenvector_centrality"), QStringLiteral("Eigenvector Centrality")},
    };
    const QString key = QString::fromLatin1(f.key);
    return titles.value(key, QString::fromUtf8(f.title));
}

// A feature row: the library's feature with the dialog's group, plot title and caution.
Entry feature(const QString &type, const tessela::Feature &f)
{
    Entry e;
    e.feature.type = type;
    e.feature.name = QString::fromUtf8(f.title);
    e.feature.description = QString::fromUtf8(f.description);
    e.feature.key = QString::fromLatin1(f.key);
    e.feature.scalar = f.isScalar();
    e.plotTitle = plotTitleOf(f);
    e.sizeWarning = f.costly;
    e.perLevel = f.kind == tessela::FeatureKind::PerLevel;
    for (const char *name : f.valueNames)
        e.valueNames.append(QString::fromLatin1(name));
    return e;
}

QVector<Entry> build()
{
    QVector<Entry> entries;
    for (const char *group : tessela::featureGroups()) {
        const QString type = groupTitle(group);
        bool titled = false;
        for (const tessela::Feature &f : tessela::features()) {
            // The group names are C strings, so their text is compared; == would only compare
            // addresses.
            if (std::strcmp(f.group, group) != 0)
                continue;
            // The title row waits for the first matching feature, so a group without features
            // leaves no lone title. The loop variable hides the function group(), hence the
            // qualified call.
            if (!titled)
                entries.append(featurecatalogue::group(type));
            titled = true;
            entries.append(feature(type, f));
        }
    }
    return entries;
}

} // namespace

const QVector<Entry> &catalogue()
{
    static const QVector<Entry> entries = build();
    return entries;
}

const Entry *find(const QString &key)
{
    // Title rows have an empty key, so without this check an empty key would match the first of
    // them.
    if (key.isEmpty())
        return nullptr;
    for (const Entry &e : catalogue()) {
        if (e.feature.key == key)
            return &e;
    }
    return nullptr;
}

} // namespace featurecatalogue
