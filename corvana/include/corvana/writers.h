#pragma once

#include "corvana/export.h"
#include "corvana/formats.h"

#include <QByteArray>
#include <QString>

// Writers of the host's file formats, for fixtures, the demo dataset and the
// NIfTI import. Each writes its file whole or not at all, and only over a
// regular file (core/files/savefile.h), and returns false with a line naming
// the file and the reason in *error when it cannot be written.

namespace corvana {

// An anatomical volume; without intensities a header-only file.
CORVANA_EXPORT bool writeVmr(const QString &path, int dimX, int dimY, int dimZ,
                             const QByteArray &intensities = QByteArray(), QString *error = nullptr);

// A volume time course. vtc.values (or vtc.intValues) runs time fastest, then
// x, y, z, and must hold vtc.valueCount() values, or be empty for all zeros. Int16 files get the
// values rounded and clamped.
CORVANA_EXPORT bool writeVtc(const QString &path, const VtcData &vtc, QString *error = nullptr);

CORVANA_EXPORT bool writeVoi(const QString &path, const VoiSet &set, QString *error = nullptr);
// Regions in tal space with 1 mm voxels.
CORVANA_EXPORT bool writeVoi(const QString &path, const QVector<VoiRegion> &regions,
                             QString *error = nullptr);

CORVANA_EXPORT bool writePrt(const QString &path, const ProtocolData &protocol, QString *error = nullptr);

// Any bytes, for malformed fixtures.
CORVANA_EXPORT bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The demo dataset (docs/demo-dataset.md): DIR/sub-01 … sub-03, each with
// anat.vmr, func.vtc, regions.voi and task.prt. Deterministic.
CORVANA_EXPORT bool writeDemoDataset(const QString &dir, QString *error = nullptr);

} // namespace corvana
