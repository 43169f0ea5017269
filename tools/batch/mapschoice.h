#pragma once

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

// The study file's "maps": seed-to-voxel (or seed-to-vertex) maps of the
// subjects' runs, and their group maps.
//
//   "maps": {"seeds": ["PCC", ...], "mask": "atlas" or FILE, "fisher_z": true,
//            "cluster_threshold": 3.0, "permutations": 1000, "seed": 0}
namespace batch {

struct MapsChoice
{
    bool requested = false;
    QStringList seeds;        // region names, as the atlas's labels name them
    bool atlasMask = true;    // the voxels the atlas labels; else the mask file
    QString maskGiven, mask;  // as written, and resolved against the study's folder
    bool fisherZ = true;
    // The group maps' cluster-level inference (NIfTI runs): clusters of
    // voxels with |t| above the threshold, face, edge and corner neighbours
    // (26-connectivity), sized by their mass; p by permutation.
    double clusterThreshold = 3.0;
    int permutations = 1000;
    qint64 seed = 0;
};

// Receives one problem: its place ("\"maps\".\"seeds\"") and what is wrong.
using MapsProblemSink = std::function<void(const QString &place, const QString &text)>;

void readMaps(const QJsonValue &value, const QDir &base, MapsChoice *choice, const MapsProblemSink &problem);

// As subject.json's settings record it.
QJsonObject mapsToJson(const MapsChoice &choice);

} // namespace batch
