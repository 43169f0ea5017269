#pragma once

#include "core/base/error.h"

#include <QString>
#include <QVector>

#include <vector>

// GIFTI files through gifticlib, for the surface readers and writers.
namespace core::surface::gifti {

enum class Hemisphere { Left, Right };

// "CORTEX_LEFT" or "CORTEX_RIGHT", as CIFTI names the hemispheres.
QString structureName(Hemisphere hemisphere);

// One hemisphere's time series: vertices x volumes, each vertex's volumes
// one after the other.
struct HemisphereSeries
{
    qint64 vertices = 0;
    qint64 volumes = 0;
    std::vector<float> values;
    double timeStepMs = 0; // the first data array's "TimeStep" metadata; 0 when absent
};

// A func.gii: one data array per volume, or one vertices x volumes array;
// each of intent NIFTI_INTENT_TIME_SERIES, NIFTI_INTENT_NONE or
// NIFTI_INTENT_NORMAL, of one of NIfTI's numeric types. A file whose
// AnatomicalStructurePrimary names the other hemisphere is refused.
core::Result<HemisphereSeries> readSeries(const QString &path, Hemisphere hemisphere);

struct Label
{
    qint32 key = 0;
    QString name;
};

// A label.gii: one data array of intent NIFTI_INTENT_LABEL, one whole
// number per vertex, and the file's label table, every label named.
struct HemisphereLabels
{
    std::vector<qint32> keys; // per vertex
    QVector<Label> table;     // in the file's order
};

core::Result<HemisphereLabels> readLabels(const QString &path, Hemisphere hemisphere);

// A func.gii of one data array of values per vertex: a map.
core::Result<std::vector<float>> readMap(const QString &path, Hemisphere hemisphere);

// Writes one float32 value per vertex as a func.gii (base64 gzip), the map
// named `name` and the hemisphere stated, whole or not at all.
core::Error writeMap(const QString &path, Hemisphere hemisphere, const float *values, qint64 vertices,
                     const QString &name);

// Writes a time series (for generated examples and tests): one data array
// per volume, TimeStep in ms.
core::Error writeSeries(const QString &path, Hemisphere hemisphere, const HemisphereSeries &series);

// Writes a mesh as a surf.gii (for generated examples): points in mm,
// three vertex indices per triangle.
core::Error writeMesh(const QString &path, Hemisphere hemisphere, const std::vector<float> &points,
                      const std::vector<qint32> &triangles);

// Writes a label file (for generated examples and tests).
core::Error writeLabels(const QString &path, Hemisphere hemisphere, const HemisphereLabels &labels);

} // namespace core::surface::gifti
