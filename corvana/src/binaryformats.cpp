// The two binary formats: anatomical volumes (.vmr) and volume time courses (.vtc).

#include "corvana/formats.h"
#include "readutil.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvana {
namespace {

// 4 bytes of magic, 2 of version and three 2-byte dimensions.
constexpr int VmrHeaderSize = 12;
// 4 magic, 2 version, 2 data type, 4 volumes, 4 resolution, 24 for the six box limits, 4
// repetition time and 2 name length. The name itself follows and varies, so the values have no
// fixed offset.
constexpr int VtcFixedHeaderSize = 46;

// Ties the file name and the caller's optional error to the checks below, so that each needs only
// an offset and a text. The name is held by reference, so an instance must not outlive the string
// it was built from.
class ByteErrors
{
public:
    ByteErrors(const QString &fileName, core::Error *error) : fileName(fileName), error(error) {}

    // Always false, so that a check can report and leave in one return statement.
    bool fail(qint64 offset, const QString &what) const
    {
        if (error)
            *error = core::Error::atByte(fileName, offset, what);
        return false;
    }

private:
    const QString &fileName;
    core::Error *error;
};

// The fixed part of a VMR header: magic, version, dimensions; then the
// payload size the dimensions allow against what the file holds.
bool parseVmrHeader(const char *header, qint64 fileSize, const ByteErrors &e, VmrVolume &volume, qint64 &payload)
{
    if (std::memcmp(header, "CVMR", 4) != 0)
        return e.fail(0, QStringLiteral("the magic is not \"CVMR\""));
    const int version = util::readU16(header, 4);
    if (version != 1)
        return e.fail(4, QStringLiteral("format version %1, expected 1").arg(version));
    int dims[3];
    const char axes[3] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
        // The dimensions sit at offsets 6, 8 and 10, and a failure reports the offset of the one
        // at fault.
        dims[i] = util::readU16(header, 6 + 2 * i);
        if (dims[i] < 1 || dims[i] > MaxVolumeDimension)
            return e.fail(6 + 2 * i, QStringLiteral("dimension %1 is %2, expected 1 to %3")
                                         .arg(QChar::fromLatin1(axes[i])).arg(dims[i]).arg(MaxVolumeDimension));
    }
    // At most 1024 x 1024 x 1024 = 1073741824, which still fits an int; readVmrFile relies on this
    // when it narrows the payload for its buffer.
    const qint64 voxels = qint64(dims[0]) * dims[1] * dims[2];
    // Not negative, because both callers refuse files shorter than the header first.
    payload = fileSize - VmrHeaderSize;
    // A payload of 0 is a header-only volume. Otherwise the match is exact, so trailing bytes are
    // refused as well as missing ones: 256 x 256 x 256 needs 16777216 bytes.
    if (payload != 0 && payload != voxels)
        return e.fail(VmrHeaderSize,
                      QStringLiteral("%1 bytes of intensities, expected 0 or %2 (%3 x %4 x %5)")
                          .arg(payload).arg(voxels).arg(dims[0]).arg(dims[1]).arg(dims[2]));
    volume.dimX = dims[0];
    volume.dimY = dims[1];
    volume.dimZ = dims[2];
    return true;
}

bool failShortHeader(const ByteErrors &e, qint64 size, int headerSize)
{
    // The reported offset is the file's size, the place where the next header byte should have
    // been: a 7-byte file fails at byte 7.
    return e.fail(size, QStringLiteral("the file ends inside the %1-byte header (%2 bytes)").arg(headerSize).arg(size));
}

// The fixed 46 bytes of a VTC header; `nameLength` is the length of the
// linked protocol's name that follows.
bool parseVtcFixedHeader(const char *header, const ByteErrors &e, VtcData &vtc, int &nameLength)
{
    if (std::memcmp(header, "CVTC", 4) != 0)
        return e.fail(0, QStringLiteral("the magic is not \"CVTC\""));
    const int version = util::readU16(header, 4);
    if (version != 1)
        return e.fail(4, QStringLiteral("format version %1, expected 1").arg(version));

    const int type = util::readU16(header, 6);
    if (type != 1 && type != 2)
        return e.fail(6, QStringLiteral("data type %1, expected 1 (int16) or 2 (float32)").arg(type));
    // The check above leaves only 1 and 2, the two values of the enum. Fields go into vtc as they
    // are read, so after a failure it is half filled; the callers pass a local and drop it.
    vtc.dataType = VtcDataType(type);

    vtc.volumes = util::readI32(header, 8);
    if (vtc.volumes < 1 || vtc.volumes > MaxVtcVolumes)
        return e.fail(8, QStringLiteral("number of volumes %1, expected 1 to %2").arg(vtc.volumes).arg(MaxVtcVolumes));
    vtc.resolution = util::readI32(header, 12);
    // Zero has to be refused here, since the box check below divides by the resolution.
    if (vtc.resolution < 1 || vtc.resolution > MaxVtcResolution)
        return e.fail(12, QStringLiteral("resolution %1, expected 1 to %2").arg(vtc.resolution).arg(MaxVtcResolution));

    // In file order, so axis i owns entries 2i and 2i + 1. For y that is offsets 24 and 28, stored
    // in yFirst and yEnd.
    int *box[6] = {&vtc.xFirst, &vtc.xEnd, &vtc.yFirst, &vtc.yEnd, &vtc.zFirst, &vtc.zEnd};
    const char axes[3] = {'x', 'y', 'z'};
    for (int axis = 0; axis < 3; ++axis) {
        const int firstOffset = 16 + 8 * axis;
        const int first = util::readI32(header, firstOffset);
        const int end = util::readI32(header, firstOffset + 4);
        const QChar name = QChar::fromLatin1(axes[axis]);
        if (first < 0 || first >= MaxVolumeDimension)
            return e.fail(firstOffset, QStringLiteral("%1 first is %2, expected 0 to %3")
                                           .arg(name).arg(first).arg(MaxVolumeDimension - 1));
        // The end is exclusive, so it may equal 1024 while first stops at 1023. An empty axis is
        // refused, which leaves at least one voxel along each.
        if (end <= first || end > MaxVolumeDimension)
            return e.fail(firstOffset + 4, QStringLiteral("%1 end is %2, expected more than %1 first (%3) and at most %4")
                                               .arg(name).arg(end).arg(first).arg(MaxVolumeDimension));
        // sizeX() and its siblings divide by the resolution, and a remainder would be lost there.
        // With first 57, end 231 and resolution 3, the span of 174 gives 58 voxels.
        if ((end - first) % vtc.resolution != 0)
            return e.fail(firstOffset + 4, QStringLiteral("%1 end - %1 first = %2 is not divisible by the resolution %3")
                                               .arg(name).arg(end - first).arg(vtc.resolution));
        *box[2 * axis] = first;
        *box[2 * axis + 1] = end;
    }

    vtc.repetitionTime = util::readF32(header, 40);
    // NaN compares false with everything, so the test against zero alone would let it through.
    if (!std::isfinite(vtc.repetitionTime) || vtc.repetitionTime <= 0.0f)
        return e.fail(40, QStringLiteral("repetition time %1 ms, expected a positive number").arg(double(vtc.repetitionTime)));

    // Any 16-bit length is accepted here; checkVtcName compares it with what the file holds.
    nameLength = util::readU16(header, 44);
    return true;
}

bool checkVtcName(const char *name, int nameLength, qint64 available, const ByteErrors &e, VtcData &vtc)
{
    // Must come before the text is looked at: readVtcFile passes a buffer cut to the available
    // bytes, which is shorter than nameLength in a truncated file.
    if (available < nameLength)
        return e.fail(VtcFixedHeaderSize, QStringLiteral("the linked protocol name of %1 bytes runs past the end of the file")
                                              .arg(nameLength));
    if (!util::isCleanUtf8(name, nameLength))
        return e.fail(VtcFixedHeaderSize, QStringLiteral("the linked protocol name is not valid UTF-8 text"));
    vtc.linkedProtocol = QString::fromUtf8(name, nameLength);
    return true;
}

// The number of value bytes the header asks for against those present, and
// the vector of the file's type sized to hold them.
bool prepareVtcValues(qint64 present, int dataOffset, const ByteErrors &e, VtcData &vtc, char **storage)
{
    // Needs the checked header fields. Even the largest allowed header, 100000 volumes of 1024
    // cubed voxels at 4 bytes, stays far inside 64 bits.
    const qint64 count = vtc.valueCount();
    const int valueSize = vtc.dataType == VtcDataType::Int16 ? 2 : 4;
    const qint64 expected = count * valueSize;
    // Comparing before the resize keeps a header with huge dimensions from allocating more than
    // the file can fill. For example, 200 volumes of 58 x 40 x 46 int16 voxels need exactly
    // 42688000 bytes.
    if (present != expected)
        return e.fail(dataOffset, QStringLiteral("%1 bytes of values, expected %2 (%3 volumes x %4 x %5 x %6 voxels x %7 bytes)")
                                      .arg(present).arg(expected).arg(vtc.volumes)
                                      .arg(vtc.sizeX()).arg(vtc.sizeY()).arg(vtc.sizeZ()).arg(valueSize));
    if (vtc.dataType == VtcDataType::Int16) {
        // The pointer handed back refers to this vector's own memory, so the vector must not be
        // resized before the caller has filled it.
        vtc.intValues.resize(size_t(count));
        *storage = reinterpret_cast<char *>(vtc.intValues.data());
    } else {
        vtc.values.resize(size_t(count));
        *storage = reinterpret_cast<char *>(vtc.values.data());
    }
    return true;
}

// The files are little-endian; so is every machine the host runs on, where
// the bytes are the values as they stand.
void fromLittleEndian(VtcData &vtc)
{
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (qint16 &v : vtc.intValues)
        v = qFromLittleEndian(v);
    for (float &v : vtc.values) {
        // The bytes are swapped as an integer, since a float with its bytes in the wrong order may
        // be a NaN pattern that does not survive being handled as a float.
        quint32 u;
        std::memcpy(&u, &v, 4);
        u = qFromLittleEndian(u);
        std::memcpy(&v, &u, 4);
    }
#else
    (void)vtc;
#endif
}

} // namespace

bool readVmr(const QByteArray &bytes, const QString &fileName, VmrVolume &out, core::Error *error)
{
    const ByteErrors e(fileName, error);
    if (bytes.size() < VmrHeaderSize)
        return failShortHeader(e, bytes.size(), VmrHeaderSize);
    // Everything is built in a local and moved to out at the end, which is what leaves out
    // untouched on failure. The other readers do the same.
    VmrVolume volume;
    qint64 payload = 0;
    if (!parseVmrHeader(bytes.constData(), bytes.size(), e, volume, payload))
        return false;
    if (payload > 0)
        volume.intensities = bytes.mid(VmrHeaderSize);
    out = std::move(volume);
    return true;
}

bool readVmrFile(const QString &path, VmrVolume &out, core::Error *error, const ByteObserver &observe)
{
    util::RegularFile file;
    if (!file.open(path, error))
        return false;
    // Set before the first read, so that the observer gets the header bytes too.
    file.setObserver(observe);
    const ByteErrors e(path, error);
    if (file.size() < VmrHeaderSize)
        return failShortHeader(e, file.size(), VmrHeaderSize);
    char header[VmrHeaderSize];
    VmrVolume volume;
    qint64 payload = 0;
    // The header is parsed only once the read has filled it; the size comes from the file, so a
    // wrong payload fails before any buffer is made.
    if (!file.read(header, VmrHeaderSize, error) || !parseVmrHeader(header, file.size(), e, volume, payload))
        return false;
    if (payload > 0) {
        // Left uninitialised because the read overwrites all of it; if the read fails, the buffer
        // is dropped with the local volume.
        volume.intensities = QByteArray(int(payload), Qt::Uninitialized);
        if (!file.read(volume.intensities.data(), payload, error))
            return false;
    }
    out = std::move(volume);
    return true;
}

bool readVtc(const QByteArray &bytes, const QString &fileName, VtcData &out, core::Error *error)
{
    const ByteErrors e(fileName, error);
    if (bytes.size() < VtcFixedHeaderSize)
        return failShortHeader(e, bytes.size(), VtcFixedHeaderSize);
    VtcData vtc;
    int nameLength = 0;
    // The order matters: nameLength is still 0 until the first call has set it, and || guarantees
    // that the second call's arguments are evaluated afterwards.
    if (!parseVtcFixedHeader(bytes.constData(), e, vtc, nameLength)
        || !checkVtcName(bytes.constData() + VtcFixedHeaderSize, nameLength, bytes.size() - VtcFixedHeaderSize, e, vtc))
        return false;
    // With a linked name of 8 bytes the values start at byte 54.
    const int dataOffset = VtcFixedHeaderSize + nameLength;
    char *storage = nullptr;
    if (!prepareVtcValues(bytes.size() - dataOffset, dataOffset, e, vtc, &storage))
        return false;
    // The length equals the size of the vector behind storage, since prepareVtcValues has just
    // required the two to match.
    std::memcpy(storage, bytes.constData() + dataOffset, size_t(bytes.size() - dataOffset));
    fromLittleEndian(vtc);
    out = std::move(vtc);
    return true;
}

bool readVtcFile(const QString &path, VtcData &out, core::Error *error, const ByteObserver &observe)
{
    util::RegularFile file;
    if (!file.open(path, error))
        return false;
    file.setObserver(observe);
    const ByteErrors e(path, error);
    if (file.size() < VtcFixedHeaderSize)
        return failShortHeader(e, file.size(), VtcFixedHeaderSize);
    char header[VtcFixedHeaderSize];
    VtcData vtc;
    int nameLength = 0;
    if (!file.read(header, VtcFixedHeaderSize, error) || !parseVtcFixedHeader(header, e, vtc, nameLength))
        return false;
    const qint64 available = file.size() - VtcFixedHeaderSize;
    // The length comes from the file, so the read is limited to what is left. If the header says
    // 300 and 20 bytes remain, 20 are read and checkVtcName then reports the overrun.
    QByteArray name(int(std::min<qint64>(nameLength, available)), Qt::Uninitialized);
    if (!file.read(name.data(), name.size(), error) || !checkVtcName(name.constData(), nameLength, available, e, vtc))
        return false;
    // The declared size is checked before a byte of the values is read.
    const int dataOffset = VtcFixedHeaderSize + nameLength;
    // Not negative, because checkVtcName has already refused a name longer than the rest of the
    // file.
    const qint64 present = file.size() - dataOffset;
    char *storage = nullptr;
    // Reads straight into the vector, so a long run is not held twice in memory.
    if (!prepareVtcValues(present, dataOffset, e, vtc, &storage) || !file.read(storage, present, error))
        return false;
    fromLittleEndian(vtc);
    out = std::move(vtc);
    return true;
}

// Nothing is checked here. For readVmr to accept the result, each dimension must be 1 to 1024 and
// intensities must be empty or hold dimX x dimY x dimZ bytes.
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
    // The same order in which parseVtcFixedHeader reads the box, first and end per axis; the two
    // must change together.
    for (int v : {vtc.xFirst, vtc.xEnd, vtc.yFirst, vtc.yEnd, vtc.zFirst, vtc.zEnd})
        util::appendI32(out, v);
    util::appendF32(out, vtc.repetitionTime);
    // Cut to 65535 bytes, the most that the 16-bit length field can state.
    const QByteArray name = vtc.linkedProtocol.toUtf8().left(0xffff);
    util::appendU16(out, quint16(name.size()));
    out.append(name);
    const int valueSize = vtc.dataType == VtcDataType::Int16 ? 2 : 4;
    // Only one vector is expected to be filled, so the larger size is the number of values. With
    // both empty, only the header and the name are written.
    const size_t count = std::max(vtc.values.size(), vtc.intValues.size());
    out.reserve(out.size() + int(count) * valueSize);
    for (size_t i = 0; i < count; ++i) {
        // Stored int16 values go out as they are, and only floats pass through the rounding. The
        // cast to quint16 keeps the bit pattern: -1 is written as 0xffff and reads back as -1. For
        // a float32 file, value() converts whichever vector is filled.
        if (vtc.dataType == VtcDataType::Int16)
            util::appendU16(out, quint16(vtc.values.empty() ? vtc.intValues[i] : util::toInt16(vtc.values[i])));
        else
            util::appendF32(out, vtc.value(i));
    }
    return out;
}

} // namespace corvana
