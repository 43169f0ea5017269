// The two binary formats: anatomical volumes (.vmr) and volume time courses (.vtc).

#include "corvana/formats.h"
#include "readutil.h"

#include <cmath>
#include <cstring>

namespace corvana {
namespace {

constexpr int VmrHeaderSize = 12;
constexpr int VtcFixedHeaderSize = 46;

class ByteErrors
{
public:
    ByteErrors(const QString &fileName, QString *error) : fileName(fileName), error(error) {}

    bool fail(qint64 offset, const QString &what) const
    {
        if (error)
            *error = QStringLiteral("%1: byte %2: %3").arg(fileName).arg(offset).arg(what);
        return false;
    }

private:
    const QString &fileName;
    QString *error;
};

} // namespace

bool readVmr(const QByteArray &bytes, const QString &fileName, VmrVolume &out, QString *error)
{
    const ByteErrors e(fileName, error);
    if (bytes.size() < VmrHeaderSize)
        return e.fail(bytes.size(), QStringLiteral("the file ends inside the %1-byte header (%2 bytes)")
                                        .arg(VmrHeaderSize).arg(bytes.size()));
    if (std::memcmp(bytes.constData(), "CVMR", 4) != 0)
        return e.fail(0, QStringLiteral("the magic is not \"CVMR\""));
    const int version = util::readU16(bytes, 4);
    if (version != 1)
        return e.fail(4, QStringLiteral("format version %1, expected 1").arg(version));
    int dims[3];
    const char axes[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        dims[i] = util::readU16(bytes, 6 + 2 * i);
        if (dims[i] < 1 || dims[i] > MaxVolumeDimension)
            return e.fail(6 + 2 * i, QStringLiteral("dimension %1 is %2, expected 1 to %3")
                                         .arg(QChar::fromLatin1(axes[i])).arg(dims[i]).arg(MaxVolumeDimension));
    }
    const qint64 voxels = qint64(dims[0]) * dims[1] * dims[2];
    const qint64 payload = bytes.size() - VmrHeaderSize;
    if (payload != 0 && payload != voxels)
        return e.fail(VmrHeaderSize,
                      QStringLiteral("%1 bytes of intensities, expected 0 or %2 (%3 x %4 x %5)")
                          .arg(payload).arg(voxels).arg(dims[0]).arg(dims[1]).arg(dims[2]));

    VmrVolume volume;
    volume.dimX = dims[0];
    volume.dimY = dims[1];
    volume.dimZ = dims[2];
    if (payload > 0)
        volume.intensities = bytes.mid(VmrHeaderSize);
    out = std::move(volume);
    return true;
}

bool readVtc(const QByteArray &bytes, const QString &fileName, VtcData &out, QString *error)
{
    const ByteErrors e(fileName, error);
    if (bytes.size() < VtcFixedHeaderSize)
        return e.fail(bytes.size(), QStringLiteral("the file ends inside the %1-byte header (%2 bytes)")
                                        .arg(VtcFixedHeaderSize).arg(bytes.size()));
    if (std::memcmp(bytes.constData(), "CVTC", 4) != 0)
        return e.fail(0, QStringLiteral("the magic is not \"CVTC\""));
    const int version = util::readU16(bytes, 4);
    if (version != 1)
        return e.fail(4, QStringLiteral("format version %1, expected 1").arg(version));

    VtcData vtc;
    const int type = util::readU16(bytes, 6);
    if (type != 1 && type != 2)
        return e.fail(6, QStringLiteral("data type %1, expected 1 (int16) or 2 (float32)").arg(type));
    vtc.dataType = VtcDataType(type);

    vtc.volumes = util::readI32(bytes, 8);
    if (vtc.volumes < 1 || vtc.volumes > MaxVtcVolumes)
        return e.fail(8, QStringLiteral("number of volumes %1, expected 1 to %2").arg(vtc.volumes).arg(MaxVtcVolumes));
    vtc.resolution = util::readI32(bytes, 12);
    if (vtc.resolution < 1 || vtc.resolution > MaxVtcResolution)
        return e.fail(12, QStringLiteral("resolution %1, expected 1 to %2").arg(vtc.resolution).arg(MaxVtcResolution));

    int *box[6] = {&vtc.xFirst, &vtc.xEnd, &vtc.yFirst, &vtc.yEnd, &vtc.zFirst, &vtc.zEnd};
    const char axes[3] = {'x', 'y', 'z'};
    for (int axis = 0; axis < 3; ++axis) {
        const int firstOffset = 16 + 8 * axis;
        const int first = util::readI32(bytes, firstOffset);
        const int end = util::readI32(bytes, firstOffset + 4);
        const QChar name = QChar::fromLatin1(axes[axis]);
        if (first < 0 || first >= MaxVolumeDimension)
            return e.fail(firstOffset, QStringLiteral("%1 first is %2, expected 0 to %3")
                                           .arg(name).arg(first).arg(MaxVolumeDimension - 1));
        if (end <= first || end > MaxVolumeDimension)
            return e.fail(firstOffset + 4, QStringLiteral("%1 end is %2, expected more than %1 first (%3) and at most %4")
                                               .arg(name).arg(end).arg(first).arg(MaxVolumeDimension));
        if ((end - first) % vtc.resolution != 0)
            return e.fail(firstOffset + 4, QStringLiteral("%1 end - %1 first = %2 is not divisible by the resolution %3")
                                               .arg(name).arg(end - first).arg(vtc.resolution));
        *box[2 * axis] = first;
        *box[2 * axis + 1] = end;
    }

    vtc.repetitionTime = util::readF32(bytes, 40);
    if (!std::isfinite(vtc.repetitionTime) || vtc.repetitionTime <= 0.0f)
        return e.fail(40, QStringLiteral("repetition time %1 ms, expected a positive number").arg(double(vtc.repetitionTime)));

    const int nameLength = util::readU16(bytes, 44);
    if (bytes.size() - VtcFixedHeaderSize < nameLength)
        return e.fail(VtcFixedHeaderSize, QStringLiteral("the linked protocol name of %1 bytes runs past the end of the file")
                                              .arg(nameLength));
    const char *name = bytes.constData() + VtcFixedHeaderSize;
    if (!util::isCleanUtf8(name, nameLength))
        return e.fail(VtcFixedHeaderSize, QStringLiteral("the linked protocol name is not valid UTF-8 text"));
    vtc.linkedProtocol = QString::fromUtf8(name, nameLength);

    const int dataOffset = VtcFixedHeaderSize + nameLength;
    const qint64 count = vtc.valueCount();
    const int valueSize = vtc.dataType == VtcDataType::Int16 ? 2 : 4;
    const qint64 expected = count * valueSize;
    const qint64 present = bytes.size() - dataOffset;
    if (present != expected)
        return e.fail(dataOffset, QStringLiteral("%1 bytes of values, expected %2 (%3 volumes x %4 x %5 x %6 voxels x %7 bytes)")
                                      .arg(present).arg(expected).arg(vtc.volumes)
                                      .arg(vtc.sizeX()).arg(vtc.sizeY()).arg(vtc.sizeZ()).arg(valueSize));

    vtc.values.resize(size_t(count));
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + dataOffset;
    if (vtc.dataType == VtcDataType::Int16) {
        for (qint64 i = 0; i < count; ++i, p += 2) {
            const qint16 v = qint16(quint16(p[0] | (p[1] << 8)));
            vtc.values[size_t(i)] = float(v);
        }
    } else {
        for (qint64 i = 0; i < count; ++i, p += 4) {
            const quint32 u = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
            float f;
            std::memcpy(&f, &u, 4);
            vtc.values[size_t(i)] = f;
        }
    }
    out = std::move(vtc);
    return true;
}

QByteArray vmrBytes(int dimX, int dimY, int dimZ, const QByteArray &intensities)
{
    QByteArray out("CVMR", 4);
    util::appendU16(out, 1);
    util::appendU16(out, quint16(dimX));
    util::appendU16(out, quint16(dimY));
    util::appendU16(out, quint16(dimZ));
    out.append(intensities);
    return out;
}

QByteArray vtcBytes(const VtcData &vtc)
{
    QByteArray out("CVTC", 4);
    util::appendU16(out, 1);
    util::appendU16(out, quint16(vtc.dataType));
    util::appendI32(out, vtc.volumes);
    util::appendI32(out, vtc.resolution);
    for (int v : {vtc.xFirst, vtc.xEnd, vtc.yFirst, vtc.yEnd, vtc.zFirst, vtc.zEnd})
        util::appendI32(out, v);
    util::appendF32(out, vtc.repetitionTime);
    const QByteArray name = vtc.linkedProtocol.toUtf8().left(0xffff);
    util::appendU16(out, quint16(name.size()));
    out.append(name);
    const int valueSize = vtc.dataType == VtcDataType::Int16 ? 2 : 4;
    out.reserve(out.size() + int(vtc.values.size()) * valueSize);
    for (float v : vtc.values) {
        if (vtc.dataType == VtcDataType::Int16)
            util::appendU16(out, quint16(util::toInt16(v)));
        else
            util::appendF32(out, v);
    }
    return out;
}

} // namespace corvana
