#pragma once

// Small NIfTI runs, atlases and labels files written by the tests with the
// NIfTI library, and the region means they should give, computed directly.

#include "core/nifti/niftiwriter.h"

#include <nifti2_io.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace fixtures {

// A 4 x 3 x 2 grid; the atlas puts label 1 on x < 2, label 2 on x >= 2 and
// y < 2, label 3 elsewhere, and label 0 (background) on voxel (3, 2, 1).
constexpr qint64 Nx = 4, Ny = 3, Nz = 2;

inline qint64 atlasLabel(qint64 x, qint64 y, qint64 z)
{
    if (x == 3 && y == 2 && z == 1)
        return 0;
    if (x < 2)
        return 1;
    return y < 2 ? 2 : 3;
}

inline std::vector<double> atlasValues()
{
    std::vector<double> v;
    for (qint64 z = 0; z < Nz; ++z)
        for (qint64 y = 0; y < Ny; ++y)
            for (qint64 x = 0; x < Nx; ++x)
                v.push_back(double(atlasLabel(x, y, z)));
    return v;
}

// Stored values of a run that fit every data type (0 to 120).
inline std::vector<double> runValues(qint64 volumes)
{
    std::vector<double> v;
    for (qint64 t = 0; t < volumes; ++t)
        for (qint64 z = 0; z < Nz; ++z)
            for (qint64 y = 0; y < Ny; ++y)
                for (qint64 x = 0; x < Nx; ++x)
                    v.push_back(double((x * 7 + y * 11 + z * 13 + t * 17) % 121));
    return v;
}

// Mean of label `label` in volume t, NaN voxels left out, scaling applied.
inline double expectedMean(const std::vector<double> &stored, qint64 t, qint64 label, double slope = 0,
                           double intercept = 0)
{
    double sum = 0;
    int n = 0;
    const qint64 voxels = Nx * Ny * Nz;
    for (qint64 z = 0; z < Nz; ++z)
        for (qint64 y = 0; y < Ny; ++y)
            for (qint64 x = 0; x < Nx; ++x) {
                const double v = stored[size_t(t * voxels + x + Nx * (y + Ny * z))];
                if (atlasLabel(x, y, z) == label && !std::isnan(v)) {
                    sum += slope != 0 ? v * slope + intercept : v;
                    ++n;
                }
            }
    return sum / n;
}

inline core::nifti::NiftiImageLayout runLayout(qint64 volumes, int datatype = DT_FLOAT32)
{
    core::nifti::NiftiImageLayout layout;
    layout.size = {Nx, Ny, Nz, volumes};
    layout.datatype = datatype;
    layout.voxelSize = {2, 2, 2};
    layout.hasAffine = true;
    layout.affine = {{{2, 0, 0, -3}, {0, 2, 0, -2}, {0, 0, 2, -1}}};
    layout.timeStep = 2;
    return layout;
}

inline core::nifti::NiftiImageLayout atlasLayout(int datatype = DT_INT16)
{
    core::nifti::NiftiImageLayout layout = runLayout(0, datatype);
    layout.timeStep = 0;
    return layout;
}

inline QString write(const QTemporaryDir &dir, const QString &name, const core::nifti::NiftiImageLayout &layout,
                     const std::vector<double> &stored)
{
    const QString path = dir.filePath(name);
    const core::Error error = core::nifti::writeNifti(path, layout, stored);
    if (error.isSet())
        qWarning("%s", qPrintable(error.toString()));
    return path;
}

inline QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

inline QString labels123(const QTemporaryDir &dir)
{
    return writeText(dir, QStringLiteral("labels.tsv"), "index\tname\n1\tLeft\n2\tRight front\n3\tRight back\n");
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Rewrites the header of a single-file .nii (not gzip) in place.
template <typename Header, typename Change>
inline void patchHeader(const QString &path, Change change)
{
    QByteArray bytes = readAll(path);
    Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    change(h);
    std::memcpy(bytes.data(), &h, sizeof h);
    overwrite(path, bytes);
}

} // namespace fixtures
