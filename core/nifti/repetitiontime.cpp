#include "core/nifti/repetitiontime.h"

#include "core/bids/sidecar.h"

#include <nifti2_io.h>

#include <cmath>

namespace core::nifti {
namespace {

// NIfTI-1 stores pixdim[4] as a float32, so 2.1 s reads as 2.0999999046; to
// the microsecond it is again what the scanner gave, and what the sidecar
// says, so that the cosines of a high-pass do not depend on which was read.
double toMicroseconds(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

QString seconds(double s)
{
    return QString::number(s, 'g', 10);
}

// The header's time step in seconds, warnings about it, or why it gives none.
struct HeaderTime
{
    double seconds = 0;            // 0 when it gives none
    core::Error none;              // then why
    QVector<core::Error> warnings;
};

HeaderTime headerTime(const QString &boldPath, const NiftiHeader &header, const QString &json)
{
    HeaderTime time;
    if (!(header.timeStep > 0) || !std::isfinite(header.timeStep)) {
        time.none = core::Error::inFile(boldPath, QStringLiteral("gives no repetition time: pixdim[4] is %1 and there is no RepetitionTime in %2")
                                                      .arg(header.timeStep)
                                                      .arg(json));
        return time;
    }
    switch (header.timeUnit) {
    case NIFTI_UNITS_SEC: time.seconds = header.timeStep; break;
    case NIFTI_UNITS_MSEC: time.seconds = header.timeStep / 1e3; break;
    case NIFTI_UNITS_USEC: time.seconds = header.timeStep / 1e6; break;
    case NIFTI_UNITS_UNKNOWN:
        time.seconds = header.timeStep;
        time.warnings.append(core::Error::inFile(boldPath, QStringLiteral("pixdim[4] (%1) has no time unit; it is taken as seconds").arg(header.timeStep)));
        break;
    default:
        time.none = core::Error::inFile(boldPath, QStringLiteral("pixdim[4] is in unit code %1, not a unit of time; add RepetitionTime to %2")
                                                      .arg(header.timeUnit)
                                                      .arg(json));
        return time;
    }
    time.seconds = toMicroseconds(time.seconds);
    if (!(time.seconds > 0)) {
        time.none = core::Error::inFile(boldPath, QStringLiteral("gives no repetition time: pixdim[4] (%1) is below a microsecond and there is no RepetitionTime in %2")
                                                      .arg(header.timeStep)
                                                      .arg(json));
        time.warnings.clear();
    }
    return time;
}

} // namespace

core::Result<RepetitionTime> runRepetitionTime(const QString &boldPath, const NiftiHeader &header, const QString &sidecar)
{
    const QString json = sidecar.isEmpty() ? bids::sidecarPath(boldPath) : sidecar;
    core::Result<std::optional<double>> fromSidecar = bids::sidecarRepetitionTime(json);
    if (!fromSidecar)
        return fromSidecar.error();
    const HeaderTime fromHeader = headerTime(boldPath, header, json);
    RepetitionTime tr;
    if (fromSidecar.value()) {
        tr.seconds = *fromSidecar.value();
        tr.source = QStringLiteral("RepetitionTime of %1").arg(json);
        tr.fromSidecar = true;
        // Within a microsecond they are one value; beyond, one of the two is wrong.
        if (fromHeader.seconds > 0 && std::fabs(fromHeader.seconds - tr.seconds) > 1e-6)
            tr.warnings.append(core::Error::inFile(boldPath, QStringLiteral("pixdim[4] gives a repetition time of %1 s, but RepetitionTime of %2 is %3 s; %3 s is used")
                                                                 .arg(seconds(fromHeader.seconds), json, seconds(tr.seconds))));
        return tr;
    }
    if (fromHeader.none.isSet())
        return fromHeader.none;
    tr.seconds = fromHeader.seconds;
    tr.source = QStringLiteral("pixdim[4] of %1").arg(boldPath);
    tr.warnings = fromHeader.warnings;
    return tr;
}

} // namespace core::nifti
