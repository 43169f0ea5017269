#pragma once

#include "core/base/error.h"
#include "core/nifti/niftiimage.h"

#include <QString>
#include <QVector>

namespace core::nifti {

struct RepetitionTime
{
    double seconds = 0;
    QString source;                // "RepetitionTime of X" or "pixdim[4] of X"
    bool fromSidecar = false;
    QVector<core::Error> warnings;
};

// The run's repetition time: RepetitionTime from the JSON sidecar when it has
// one (with a warning when pixdim[4] gives another), else pixdim[4] in its
// time unit (seconds when the header gives none, with a warning), rounded to
// the microsecond. None at all is an error.
core::Result<RepetitionTime> runRepetitionTime(const QString &boldPath, const NiftiHeader &header,
                                               const QString &sidecar = QString());

} // namespace core::nifti
