#pragma once

#include "core/base/error.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A NIfTI run with its label atlas (and BIDS events) as host files, so that
// the plug-in opens real data: OUT/anat.vmr (the run's mean image), func.vtc,
// regions.voi and, with events, task.prt, which the VTC links. Only runs on a
// whole-millimetre isotropic grid (1 to 8 mm) that fits the host's 256 mm box
// can be written; every other grid is an error that points to the batch tool.
//
// Each VTC voxel appears once in its region's VOI (at the VMR voxel of its
// corner), so a region's mean weighs its voxels as the NIfTI route does.
// Voxels that are NaN in any volume are left out of the VOI, with a warning.
//
// Files of these names already in OUT are an error before anything is read,
// unless `replace` is set: OUT may be a folder of the user's own host files.
// Anything but a regular file there (a device, a pipe, a folder, a link out
// of OUT) is an error even then.
struct NiftiImport
{
    QString bold;
    QString atlas;
    QString labels;
    QString events; // may be empty
    QString outDir;
    bool replace = false;
};

struct NiftiImportResult
{
    QStringList written;
    QVector<core::Error> warnings;
};

core::Result<NiftiImportResult> importNifti(const NiftiImport &files);
