/*
 * Serialises volumes, time courses, region sets and protocols and saves them as whole files. The
 * typed writers build the bytes or text and hand them to writeBytes, which makes the parent
 * folders, saves through the core and turns a failure into false plus a message in the optional
 * error string. The VTC writer compares its value count with the box and volumes first, so a
 * mismatch returns before anything reaches the disk.
 */
#include "corvana/writers.h"

#include "core/files/savefile.h"

#include <QDir>
#include <QFileInfo>

namespace corvana {

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: cannot be written: %2").arg(path, why);
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("the folder cannot be made"));
    const core::Error failure = core::saveWholeFile(path, bytes);
    if (failure.isSet() && error)
        *error = failure.toString();
    return !failure.isSet();
}

bool writeVmr(const QString &path, int dimX, int dimY, int dimZ, const QByteArray &intensities,
              QString *error)
{
    return writeBytes(path, vmrBytes(dimX, dimY, dimZ, intensities), error);
}

bool writeVtc(const QString &path, const VtcData &vtc, QString *error)
{
    const qint64 count = vtc.valueCount();
    // The count is taken from the float values when there are some, and from the integer ones
    // otherwise.
    const size_t given = vtc.values.empty() ? vtc.intValues.size() : vtc.values.size();
    if (given == 0 && count > 0) {
        VtcData zeros = vtc;
        zeros.values.assign(size_t(count), 0.0f);
        return writeBytes(path, vtcBytes(zeros), error);
    }
    if (qint64(given) != count) {
        if (error)
            *error = QStringLiteral("%1: %2 values given, the box and volumes need %3")
                         .arg(path).arg(given).arg(count);
        return false;
    }
    return writeBytes(path, vtcBytes(vtc), error);
}

bool writeVoi(const QString &path, const VoiSet &set, QString *error)
{
    return writeBytes(path, voiText(set), error);
}

bool writeVoi(const QString &path, const QVector<VoiRegion> &regions, QString *error)
{
    VoiSet set;
    set.regions = regions;
    return writeVoi(path, set, error);
}

bool writePrt(const QString &path, const ProtocolData &protocol, QString *error)
{
    return writeBytes(path, prtText(protocol), error);
}

} // namespace corvana
