#pragma once

#include "core/base/error.h"
#include "core/nifti/niftiimage.h"

#include <QString>
#include <QVector>

namespace core::nifti {

struct RepetitionTime
{
    double seconds = 0;
    QString source;                // "the JSON sidecar X" or "pixdim[4] of X"
    QVector<core::Error> warnings;
};

// The run's repetition time: RepetitionTime from the JSON sidecar when it has
// one, else pixdim[4] in its time unit (seconds when the header gives none,
// with a warning). None at all is an error.
core::Result<RepetitionTime> runRepetitionTime(const QString &boldPath, const NiftiHeader &header,
                                               const QString &sidecar = QString());

} // namespace core::nifti
