#pragma once

#include "core/graphfeatures.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One record of the feature catalogue. Group title rows have only a type.
struct GraphFeature
{
    QString type;
    QString name;
    QString description;
    QString key;
    bool scalar = false;
};

// The dialog's catalogue of the graph library's features (tessela/features.h)
// in the dialog's groups; computing them is the core's (core/graphfeatures.h).
namespace featurecatalogue {

// A catalogue row with what the dialog needs beside the model's record.
struct Entry
{
    GraphFeature feature;
    QString plotTitle;
    // Path- and eigenvector-based measures: ask before running on big matrices.
    bool sizeWarning = false;
    // One value per degree level instead of per node.
    bool perLevel = false;
    // The names of the values of a global feature with several; empty otherwise.
    QStringList valueNames;
};

// The library's features in the library's groups, in table order (group rows included).
const QVector<Entry> &catalogue();

// The catalogue row of a feature key; null for keys outside the catalogue.
const Entry *find(const QString &key);

// Above this many nodes, features with sizeWarning ask first.
constexpr int warningSize = 50;

} // namespace featurecatalogue
