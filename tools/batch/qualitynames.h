#pragma once

#include <QString>

// The quality-control files of a denoised study, by the one set of names
// their writer (qualityfiles.h) and the study report use; docs/denoising.md
// lists their columns.
namespace batch::qualityfiles {

// In each subject's folder.
inline QString volumes() { return QStringLiteral("qc/volumes.csv"); }     // volume, framewise_displacement, censored, …
inline QString regions() { return QStringLiteral("qc/regions.csv"); }     // index, region, tsnr, x_mm, y_mm, z_mm
inline QString fcBefore() { return QStringLiteral("qc/fc_before.csv"); }
inline QString fcAfter() { return QStringLiteral("qc/fc_after.csv"); }

// In OUT.
inline QString studyQcFc() { return QStringLiteral("qc/qcfc.csv"); }       // region_i, region_j, distance_mm, qcfc_before, …
inline QString studySubjects() { return QStringLiteral("qc/subjects.csv"); } // subject, mean_fd, max_fd, censored, censored_share, …

} // namespace batch::qualityfiles
