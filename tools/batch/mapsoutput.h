#pragma once

#include "core/base/error.h"

#include <QJsonArray>
#include <QString>

// A subject's seed maps, computed from its run and written into its folder.
namespace batch {

struct LoadedSubject;

// The folder of a subject's maps, and a map's file name without extension:
// "maps/seed-PCC_run", "maps/seed-PCC_0_rest" (the segment as the matrices
// name it).
QString mapsFolder();
QString mapStem(const QString &seed, const QString &segment);

// The study's maps of one subject into `folder`/maps: a NIfTI run gives one
// .nii.gz per seed and segment, a GIFTI pair a func.gii per hemisphere, a
// CIFTI run a dscalar.nii. {"seed", "segment", "files"} per map, or the
// reason, naming the file.
core::Result<QJsonArray> writeSubjectMaps(const LoadedSubject &loaded, const QString &folder);

} // namespace batch
