/*
 * Settles on one repetition time in seconds and records where it came from. A value in the JSON
 * sidecar wins and returns at once; without one, the header's pixdim[4] is converted from its
 * unit.
 */
#include "core/nifti/repetitiontime.h"

#include "core/bids/sidecar.h"

#include <nifti2_io.h>

#include <cmath>

namespace core::nifti {

core::Result<RepetitionTime> runRepetitionTime(const QString &boldPath, const NiftiHeader &header, const QString &sidecar)
{
    const QString json = sidecar.isEmpty() ? bids::sidecarPath(boldPath) : sidecar;
    core::Result<std::optional<double>> fromSidecar = bids::sidecarRepetitionTime(json);
    // A failed lookup is an error of its own and does not fall back to the header; a success
    // without a value does.
    if (!fromSidecar)
        return fromSidecar.error();
    RepetitionTime tr;
    if (fromSidecar.value()) {
        tr.seconds = *fromSidecar.value();
        tr.source = QStringLiteral("RepetitionTime of %1").arg(json);
        return tr;
    }
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(header.timeStep > 0) || !std::isfinite(header.timeStep))
        return core::Error::inFile(boldPath, QStringLiteral("gives no repetition time: pixdim[4] is %1 and there is no RepetitionTime in %2")
                                                 .arg(header.timeStep)
                                                 .arg(json));
    tr.source = QStringLiteral("pixdim[4] of %1").arg(boldPath);
    // A step of 2000 in milliseconds becomes 2 s.
    switch (header.timeUnit) {
    case NIFTI_UNITS_SEC: tr.seconds = header.timeStep; break;
    case NIFTI_UNITS_MSEC: tr.seconds = header.timeStep / 1e3; break;
    case NIFTI_UNITS_USEC: tr.seconds = header.timeStep / 1e6; break;
    case NIFTI_UNITS_UNKNOWN:
        tr.seconds = header.timeStep;
        tr.warnings.append(core::Error::inFile(boldPath, QStringLiteral("pixdim[4] (%1) has no time unit; it is taken as seconds").arg(header.timeStep)));
        break;
    // The field can also hold units such as hertz, which give no duration.
    default:
        return core::Error::inFile(boldPath, QStringLiteral("pixdim[4] is in unit code %1, not a unit of time; add RepetitionTime to %2")
                                                 .arg(header.timeUnit)
                                                 .arg(json));
    }
    return tr;
}

} // namespace core::nifti
