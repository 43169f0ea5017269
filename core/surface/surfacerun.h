#pragma once

#include "core/base/error.h"
#include "core/surface/grayordinates.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace core::surface {

// A run on the surface or in grayordinates: a pair of hemisphere GIFTI time
// series (`*_hemi-L_*.func.gii`, `*_hemi-R_*.func.gii`) or one CIFTI-2 dense
// time series (`*.dtseries.nii`), read through the field's libraries.
class SurfaceRun
{
public:
    virtual ~SurfaceRun() = default;

    const QStringList &files() const { return m_files; }
    const Grayordinates &layout() const { return m_layout; }
    qint64 volumes() const { return m_volumes; }

    // The repetition time the file states (GIFTI: the "TimeStep" metadata in
    // ms; CIFTI: the series' step in seconds); 0 and why when it states none.
    double fileRepetitionTime() const { return m_repetitionTime; }
    const core::Error &noRepetitionTime() const { return m_noRepetitionTime; }
    // "TimeStep of X" or "the series step of X".
    const QString &repetitionTimeSource() const { return m_repetitionTimeSource; }

    // The time courses of grayordinates first .. first + count - 1, each
    // grayordinate's volumes one after the other in `out` (count x volumes).
    virtual core::Error readRows(qint64 first, qint64 count, float *out) const = 0;

    // Writes one map (a value per grayordinate, NaN for none) in the run's
    // own form: a func.gii per hemisphere (`stem` + "_hemi-L.func.gii", ...)
    // or one dscalar.nii (`stem` + ".dscalar.nii"), each named `name`
    // inside. Appends the files' names to *written.
    virtual core::Error writeMap(const QString &stem, const std::vector<float> &values, const QString &name,
                                 QStringList *written) const = 0;

protected:
    QStringList m_files;
    Grayordinates m_layout;
    qint64 m_volumes = 0;
    double m_repetitionTime = 0;
    QString m_repetitionTimeSource;
    core::Error m_noRepetitionTime;
};

// A map read back in the form a run's maps are written in (SurfaceRun::
// writeMap), with what writing another one like it needs: the group maps of
// surface runs.
class SurfaceMap
{
public:
    virtual ~SurfaceMap() = default;
    const std::vector<float> &values() const { return m_values; }
    // The same form, layout and naming as SurfaceRun::writeMap.
    virtual core::Error writeLike(const QString &stem, const std::vector<float> &values, const QString &name,
                                  QStringList *written) const = 0;

protected:
    std::vector<float> m_values;
};

// Reads a map: the left and right func.gii (one data array each), or one
// dscalar.nii (its first map).
core::Result<std::unique_ptr<SurfaceMap>> readSurfaceMap(const QStringList &files);

// Opens a run: `left` and `right` func.gii files, or a dtseries.nii in
// `left` with `right` empty. Every file passes the regular-file check and
// the memory budget; a file that is not a time series, hemispheres whose
// volumes differ, or a left file that is not the left hemisphere are
// refused, naming the file.
core::Result<std::unique_ptr<SurfaceRun>> openSurfaceRun(const QString &left, const QString &right = QString());

// Reads an atlas: `left` and `right` label.gii files, or a dlabel.nii in
// `left`. Label 0 is no region; the names come from the label tables, and a
// label without a name is refused.
core::Result<SurfaceAtlas> readSurfaceAtlas(const QString &left, const QString &right = QString());

} // namespace core::surface
