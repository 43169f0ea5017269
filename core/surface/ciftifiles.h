#pragma once

#include "core/base/error.h"
#include "core/surface/grayordinates.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// CIFTI-2 files through CiftiLib, for the surface readers and writers. No
// CiftiLib type shows here: the library's headers stay inside the .cpp.
namespace core::surface::cifti {

// A dense time series (dtseries.nii): grayordinates x volumes, read a block
// of grayordinates at a time from the file.
class DenseSeries
{
public:
    ~DenseSeries();
    static core::Result<std::unique_ptr<DenseSeries>> open(const QString &path);

    const Grayordinates &layout() const { return m_layout; }
    qint64 volumes() const { return m_volumes; }
    double stepSeconds() const { return m_step; } // 0 when the series' unit is not seconds

    core::Error readRows(qint64 first, qint64 count, float *out) const;

    // Writes a dense scalar file (dscalar.nii) of one map on this file's
    // grayordinates, whole or not at all.
    core::Error writeScalars(const QString &path, const std::vector<float> &values, const QString &name) const;

private:
    struct Library;
    DenseSeries() = default;
    QString m_path;
    Grayordinates m_layout;
    qint64 m_volumes = 0;
    double m_step = 0;
    std::unique_ptr<Library> m_library;
};

// A dense scalar file (dscalar.nii): its first map, and what writing another
// on its grayordinates needs.
class DenseScalars
{
public:
    ~DenseScalars();
    static core::Result<std::unique_ptr<DenseScalars>> open(const QString &path);
    const std::vector<float> &values() const { return m_values; }
    core::Error writeLike(const QString &path, const std::vector<float> &values, const QString &name) const;

private:
    struct Library;
    DenseScalars() = default;
    std::vector<float> m_values;
    std::unique_ptr<Library> m_library;
};

// A dense label file (dlabel.nii): its first map's label per grayordinate and
// that map's label table.
struct DenseLabels
{
    Grayordinates layout;
    std::vector<qint32> keys;  // per grayordinate
    QVector<qint32> tableKeys; // in key order
    QStringList tableNames;
};

core::Result<DenseLabels> readDenseLabels(const QString &path);

// Writes files for generated examples and tests: a dtseries of the given
// grayordinates (rows: grayordinates x volumes) with its step in seconds, and
// a dlabel with its label table.
core::Error writeDenseSeries(const QString &path, const Grayordinates &layout, const std::vector<float> &rows,
                             qint64 volumes, double stepSeconds);
core::Error writeDenseLabels(const QString &path, const DenseLabels &labels);

} // namespace core::surface::cifti
