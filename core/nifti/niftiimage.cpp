/*
 * Opens a single-file NIfTI-1 or NIfTI-2 image, checks its header and hands out the data one
 * volume at a time. NiftiReader::open() reads the raw header bytes, settles version and byte order
 * itself, lets the NIfTI library decode the rest, and then compares the promised data with the
 * size of the file. It leaves the byte source on the first data byte; readVolume() depends on that
 * position and moves it on by one volume per call, and finish() drains what is left. The free
 * functions turn a volume's stored values into doubles and check that an image is a run. ImageGrid
 * compares and describes grids through two small affine helpers, which take the sform where its
 * code is set and the qform otherwise.
 */
#include "core/nifti/niftiimage.h"

#include <nifti2_io.h>

#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace core::nifti {
namespace {

// The two sizes are also the values a header's first four bytes must hold, so open() tells version
// and byte order by them.
constexpr int Nifti1HeaderSize = 348;
constexpr int Nifti2HeaderSize = 540;
// Deflate cannot inflate a byte to more than this many.
constexpr qint64 MaxDeflateRatio = 1032;

void quietLibrary()
{
    // The library prints its complaints to standard error; ours go into errors.
    static std::once_flag once;
    // The debug level is global to the library, so it is set once per process, even when several
    // threads open images at the same time.
    std::call_once(once, [] { nifti_set_debug_level(0); });
}

// The bottom row of the 4 x 4 matrix is dropped: for an affine it is 0 0 0 1, which apply() has
// built in by adding the fourth column as it is.
Affine affineOf(const nifti_dmat44 &m)
{
    Affine a{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = m.m[r][c];
    return a;
}

// Takes doubles because positions between voxels are mapped too. With a first row of (2, 0, 0,
// -96), i = 10 lies at 2 * 10 - 96 = -76 mm.
std::array<double, 3> apply(const Affine &a, double i, double j, double k)
{
    std::array<double, 3> p{};
    for (int r = 0; r < 3; ++r)
        p[r] = a[r][0] * i + a[r][1] * j + a[r][2] * k + a[r][3];
    return p;
}

// Looks at the eight corners alone: the difference of two affine maps is itself affine, so its
// length over the whole box is largest at a corner. The size comes from `g`, so both transforms
// must belong to grids of that size.
double cornerDistance(const ImageGrid &g, const Affine &a, const Affine &b)
{
    double worst = 0;
    // The three bits of `corner` choose the first or last voxel of each axis: corner 5 (binary
    // 101) is the last i, the first j and the last k.
    for (int corner = 0; corner < 8; ++corner) {
        const double i = (corner & 1) ? double(g.size[0] - 1) : 0;
        const double j = (corner & 2) ? double(g.size[1] - 1) : 0;
        const double k = (corner & 4) ? double(g.size[2] - 1) : 0;
        const auto p = apply(a, i, j, k);
        const auto q = apply(b, i, j, k);
        const double d = std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
        // std::max would drop a NaN and pass two grids nothing places.
        worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(worst, d);
    }
    return worst;
}

// Returns a reference into `g`, which must outlive it. When neither code is set the qform is still
// usable, since the library then builds it from the voxel size alone.
const Affine &preferred(const ImageGrid &g)
{
    return g.sformCode > 0 ? g.sform : g.qform;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// A slope of 0 means unscaled, and the intercept is then ignored as well. With slope 0.5 and
// intercept 10 a stored 4 becomes 12. `raw` must be in native byte order and aligned for T, and
// `out` needs room for n doubles.
template <typename T>
void convert(const char *raw, qint64 n, double slope, double intercept, double *out)
{
    const T *values = reinterpret_cast<const T *>(raw);
    if (slope != 0) {
        for (qint64 i = 0; i < n; ++i)
            out[i] = double(values[i]) * slope + intercept;
    } else {
        for (qint64 i = 0; i < n; ++i)
            out[i] = double(values[i]);
    }
}

core::Error headerError(const QString &path, const QString &why)
{
    return core::Error::inFile(path, why);
}

bool finite(const Affine &a)
{
    for (const auto &row : a)
        for (const double v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

// The dimensions as the header gives them: "4 x 3 x 2 x 2 x 4294967296".
QString listDimensions(const std::array<qint64, 8> &dim)
{
    QStringList sizes;
    // dim[0] is the count and the sizes start at index 1; the bound of 8 keeps a larger count from
    // reading past the array.
    for (qint64 i = 1; i <= dim[0] && i < 8; ++i)
        sizes.append(QString::number(dim[size_t(i)]));
    return sizes.join(QStringLiteral(" x "));
}

// The qform's numbers as stored: the quaternion, the offsets and the voxel
// size. The library sets one that is not finite to 0, which would move the
// image unseen.
bool storedQformFinite(int version, bool otherOrder, const nifti_1_header &n1, const nifti_2_header &n2)
{
    if (version == 1) {
        // Works on copies, because the raw header must stay as stored: open() keeps its bytes for
        // rawHeader().
        float values[] = {n1.quatern_b, n1.quatern_c, n1.quatern_d, n1.qoffset_x, n1.qoffset_y, n1.qoffset_z,
                          n1.pixdim[1], n1.pixdim[2], n1.pixdim[3]};
        for (float &v : values) {
            // The swap has to come before the test. A big-endian NaN with the bytes 7F C0 00 00
            // reads on a little-endian machine as 0x0000C07F, a tiny but finite number.
            if (otherOrder)
                nifti_swap_4bytes(1, &v);
            if (!std::isfinite(v))
                return false;
        }
        return true;
    }
    double values[] = {n2.quatern_b, n2.quatern_c, n2.quatern_d, n2.qoffset_x, n2.qoffset_y, n2.qoffset_z,
                       n2.pixdim[1], n2.pixdim[2], n2.pixdim[3]};
    for (double &v : values) {
        if (otherOrder)
            nifti_swap_8bytes(1, &v);
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// vox_offset as stored: a float in NIfTI-1, an integer in NIfTI-2. Anything
// else than a whole number of bytes from 0 on is refused, as is an offset
// inside the header; 0 means right after the header, as the NIfTI library
// and nibabel read it.
core::Result<qint64> dataOffsetOf(const QString &path, int version, bool otherOrder, const nifti_1_header &n1,
                                  const nifti_2_header &n2, int headerSize)
{
    qint64 offset = 0;
    if (version == 1) {
        float stored = n1.vox_offset;
        if (otherOrder)
            nifti_swap_4bytes(1, &stored);
        // The upper bound keeps the conversion to qint64 defined, as a float can hold values far
        // beyond that type. 352 passes; -1, 352.5 and NaN are refused.
        if (!std::isfinite(stored) || stored < 0 || stored != std::floor(stored) || stored > 9e15f)
            return headerError(path, QStringLiteral("gives vox_offset %1, which is no byte offset; the header is damaged")
                                         .arg(double(stored), 0, 'g', 9));
        offset = qint64(stored);
    } else {
        qint64 stored = n2.vox_offset;
        if (otherOrder)
            nifti_swap_8bytes(1, &stored);
        if (stored < 0)
            return headerError(path, QStringLiteral("gives vox_offset %1, which is no byte offset; the header is damaged").arg(stored));
        offset = stored;
    }
    if (offset == 0)
        return qint64(headerSize);
    // For NIfTI-1 an offset of 300 is refused here, while 348 and 352 pass. The result is
    // therefore never below the header size, and the count of bytes to skip in open() cannot
    // become negative.
    if (offset < headerSize)
        return headerError(path, QStringLiteral("puts its data at byte %1, inside the %2-byte header").arg(offset).arg(headerSize));
    return offset;
}

} // namespace

// The word sform or qform repeats the test in preferred(), so the text names the transform the
// origin was computed with. Change the two together.
QString ImageGrid::describe() const
{
    const auto origin = apply(preferred(*this), 0, 0, 0);
    return QStringLiteral("%1 x %2 x %3 voxels of %4 x %5 x %6 mm, %7 origin (%8, %9, %10) mm")
        .arg(size[0]).arg(size[1]).arg(size[2])
        .arg(number(voxelSize[0]), number(voxelSize[1]), number(voxelSize[2]))
        .arg(sformCode > 0 ? QStringLiteral("sform") : QStringLiteral("qform"))
        .arg(number(origin[0]), number(origin[1]), number(origin[2]));
}

// The indices need not be whole: region centroids come through here as averages of voxel indices.
std::array<double, 3> ImageGrid::millimetres(double i, double j, double k) const
{
    return apply(preferred(*this), i, j, k);
}

// Takes the smallest of up to three worst-corner distances, so two grids that agree in one shared
// transform count as close even if another differs. If one grid prefers its sform and the other
// its qform and these lie 4 mm apart, but both qforms are set and lie 0.1 mm apart, the result is
// 0.1. Callers must test for the -1 of differing sizes before comparing with a tolerance, since it
// is below any tolerance.
double ImageGrid::distanceTo(const ImageGrid &other) const
{
    if (size != other.size)
        return -1;
    double best = cornerDistance(*this, preferred(*this), preferred(other));
    if (sformCode > 0 && other.sformCode > 0)
        best = std::min(best, cornerDistance(*this, sform, other.sform));
    if (qformCode > 0 && other.qformCode > 0)
        best = std::min(best, cornerDistance(*this, qform, other.qform));
    return best;
}

bool NiftiHeader::floating() const
{
    return datatype == DT_FLOAT32 || datatype == DT_FLOAT64;
}

QString NiftiHeader::typeName() const
{
    switch (datatype) {
    case DT_UINT8: return QStringLiteral("uint8");
    case DT_INT8: return QStringLiteral("int8");
    case DT_INT16: return QStringLiteral("int16");
    case DT_UINT16: return QStringLiteral("uint16");
    case DT_INT32: return QStringLiteral("int32");
    case DT_UINT32: return QStringLiteral("uint32");
    case DT_FLOAT32: return QStringLiteral("float32");
    case DT_FLOAT64: return QStringLiteral("float64");
    // Types that open() refuses get the library's own name, so that an error message can still
    // name them.
    default: return QString::fromLatin1(nifti_datatype_string(datatype));
    }
}

// Goes from cheap checks to costly ones, and no buffer is sized by a header value before that
// value has been compared with the file size. Each failure returns an error that names the file,
// and the source and the library's image free themselves on every return.
core::Result<std::unique_ptr<NiftiReader>> NiftiReader::open(const QString &path, Inflater inflater)
{
    quietLibrary();
    core::Result<std::unique_ptr<ByteSource>> opened = ByteSource::open(path, inflater);
    if (!opened)
        return opened.error();
    std::unique_ptr<ByteSource> source = std::move(opened).value();

    // One buffer seen as either header version, as the version is known only after the first bytes
    // are read.
    union {
        nifti_1_header n1;
        nifti_2_header n2;
        char bytes[Nifti2HeaderSize];
    } raw;
    // For NIfTI-1 the file fills just the first 348 bytes, yet both views are passed to the
    // helpers below; zeroing keeps the remainder defined.
    std::memset(&raw, 0, sizeof raw);
    // Reads the shorter header first, which is enough to tell the version; a NIfTI-2 header's
    // other 192 bytes follow in the stream.
    core::Result<qint64> got = source->read(raw.bytes, Nifti1HeaderSize);
    if (!got)
        return got.error();
    if (got.value() < Nifti1HeaderSize)
        return headerError(path, QStringLiteral("is %1 bytes long, too short for a NIfTI header (348 bytes)").arg(got.value()));

    // A header size of 348 is 0x0000015C; stored in the other byte order it reads as 0x5C010000,
    // which is 1543569408. Neither accepted size turns into the other when swapped, so the order
    // found is unambiguous.
    qint32 headerSize = 0;
    std::memcpy(&headerSize, raw.bytes, 4);
    bool otherOrder = false;
    if (headerSize != Nifti1HeaderSize && headerSize != Nifti2HeaderSize) {
        otherOrder = true;
        nifti_swap_4bytes(1, &headerSize);
        if (headerSize != Nifti1HeaderSize && headerSize != Nifti2HeaderSize)
            return headerError(path, QStringLiteral("is not a NIfTI image (its first four bytes give no header size of 348 or 540)"));
    }
    const int version = headerSize == Nifti1HeaderSize ? 1 : 2;
    if (version == 2) {
        got = source->read(raw.bytes + Nifti1HeaderSize, Nifti2HeaderSize - Nifti1HeaderSize);
        if (!got)
            return got.error();
        if (got.value() < Nifti2HeaderSize - Nifti1HeaderSize)
            return headerError(path, QStringLiteral("ends inside its NIfTI-2 header (540 bytes)"));
    }
    const char *magic = version == 1 ? raw.n1.magic : raw.n2.magic;
    // The third character must match the version found by the header size: '1' with 348 bytes, '2'
    // with 540. The second is judged separately, so that a two-file header gets a message saying
    // what to do.
    if (magic[0] != 'n' || magic[3] != '\0' || magic[2] != char('0' + version))
        return headerError(path, QStringLiteral("is not a NIfTI-%1 image (the magic is not \"n+%1\")").arg(version));
    if (magic[1] == 'i')
        return headerError(path, QStringLiteral("is the header of a two-file NIfTI pair (.hdr and .img); save the image as one .nii or .nii.gz file"));
    if (magic[1] != '+')
        return headerError(path, QStringLiteral("is not a NIfTI-%1 image (the magic is not \"n+%1\")").arg(version));

    // Checked before the library sees the header: Debian 12's library recurses
    // without end on a NIfTI-2 header of an unknown data type.
    qint16 storedType = version == 1 ? raw.n1.datatype : raw.n2.datatype;
    qint64 storedDims = version == 1 ? raw.n1.dim[0] : raw.n2.dim[0];
    if (otherOrder) {
        nifti_swap_2bytes(1, &storedType);
        // dim[0] has 16 bits in NIfTI-1 and 64 in NIfTI-2, so the swap must use the stored width.
        // A 4 in the other order reads as 1024 in 16 bits; swapping eight bytes of the widened
        // value would not give 4 back.
        if (version == 1) {
            qint16 d = raw.n1.dim[0];
            nifti_swap_2bytes(1, &d);
            storedDims = d;
        } else {
            nifti_swap_8bytes(1, &storedDims);
        }
    }
    if (storedDims < 1 || storedDims > 7)
        return headerError(path, QStringLiteral("gives %1 dimensions; a NIfTI image has 1 to 7").arg(storedDims));
    // The eight types that typeName() names, volumeToDoubles() converts and the region sums
    // handle. A further type has to be added in all of these places and in the second switch
    // below.
    switch (storedType) {
    case DT_UINT8: case DT_INT8: case DT_INT16: case DT_UINT16:
    case DT_INT32: case DT_UINT32: case DT_FLOAT32: case DT_FLOAT64:
        break;
    default:
        return headerError(path, QStringLiteral("holds values of NIfTI data type %1; the types read are uint8, int8, int16, uint16, int32, uint32, float32 and float64")
                                     .arg(storedType));
    }

    const QByteArray name = path.toUtf8();
    // The header goes in as stored, because the library finds and undoes the byte order itself.
    nifti_image *nim = version == 1 ? nifti_convert_n1hdr2nim(raw.n1, name.constData())
                                    : nifti_convert_n2hdr2nim(raw.n2, name.constData());
    if (!nim)
        return headerError(path, QStringLiteral("has a NIfTI header the NIfTI library refuses (dimensions or data type out of range)"));
    std::unique_ptr<nifti_image, void (*)(nifti_image *)> image(nim, nifti_image_free);

    NiftiHeader header;
    header.version = version;
    header.datatype = nim->datatype;
    header.bytesPerValue = nim->nbyper;
    header.swapped = nim->byteorder != nifti_short_order();
    // The library's dimensions are in native order already, unlike those in `raw`.
    for (int i = 0; i < 8; ++i)
        header.dim[size_t(i)] = nim->dim[i];
    header.grid.size = {nim->nx, nim->ny, nim->nz};
    header.grid.voxelSize = {nim->dx, nim->dy, nim->dz};
    header.grid.sform = affineOf(nim->sto_xyz);
    header.grid.qform = affineOf(nim->qto_xyz);
    header.grid.sformCode = nim->sform_code;
    header.grid.qformCode = nim->qform_code;
    header.volumes = nim->dim[0] >= 4 ? nim->nt : 1;
    // A slope that is not finite counts as unscaled, and without a slope the intercept is set to 0
    // too, so scaled() alone decides whether either is applied.
    header.slope = std::isfinite(nim->scl_slope) ? nim->scl_slope : 0;
    header.intercept = header.slope != 0 && std::isfinite(nim->scl_inter) ? nim->scl_inter : 0;
    // The library turns a pixdim of 0 into 1; a run without a time step must stay without one.
    double rawTimeStep = 0;
    if (version == 1) {
        float step = raw.n1.pixdim[4];
        if (header.swapped)
            nifti_swap_4bytes(1, &step);
        rawTimeStep = step;
    } else {
        double step = raw.n2.pixdim[4];
        if (header.swapped)
            nifti_swap_8bytes(1, &step);
        rawTimeStep = step;
    }
    // A 3-D image has no time step, whatever its pixdim[4] says.
    header.timeStep = nim->dim[0] >= 4 ? rawTimeStep : 0;
    header.timeUnit = nim->time_units;
    // The library turns an offset it cannot read into the header's size.
    const core::Result<qint64> offset = dataOffsetOf(path, version, otherOrder, raw.n1, raw.n2, headerSize);
    if (!offset)
        return offset.error();
    header.dataOffset = offset.value();

    switch (header.datatype) {
    case DT_UINT8: case DT_INT8: case DT_INT16: case DT_UINT16:
    case DT_INT32: case DT_UINT32: case DT_FLOAT32: case DT_FLOAT64:
        break;
    default:
        return headerError(path, QStringLiteral("holds %1 values; the types read are uint8, int8, int16, uint16, int32, uint32, float32 and float64")
                                     .arg(header.typeName()));
    }
    // Each size on its own: their product overflows for NIfTI-2 sizes, and
    // the library's count of voxels with it.
    for (qint64 i = 5; i <= header.dim[0] && i < 8; ++i) {
        // Trailing dimensions of size 1 are harmless: 64 x 64 x 30 x 200 x 1 is read as a run of
        // 200 volumes.
        if (header.dim[size_t(i)] != 1)
            return headerError(path, QStringLiteral("has %1 dimensions (%2); only 3-D images and 4-D runs are read")
                                         .arg(header.dim[0])
                                         .arg(listDimensions(header.dim)));
    }
    // A transform that is not finite would switch the grid check off.
    if (header.grid.sformCode > 0 && !finite(header.grid.sform))
        return headerError(path, QStringLiteral("its sform (srow_x, srow_y, srow_z) holds a value that is not a finite number; the image cannot be placed in space"));
    // The qform matters also when neither code is set, since preferred() then falls back on it. A
    // damaged qform with code 0 beside a set sform is passed over, as nothing places the image by
    // it.
    if ((header.grid.qformCode > 0 || header.grid.sformCode <= 0)
        && (!finite(header.grid.qform) || !storedQformFinite(version, otherOrder, raw.n1, raw.n2)))
        return headerError(path, QStringLiteral("its qform (quaternion, offsets and voxel size) holds a value that is not a finite number; the image cannot be placed in space"));
    for (const double size : header.grid.voxelSize) {
        if (!std::isfinite(size))
            return headerError(path, QStringLiteral("its voxel size (pixdim[1..3]) holds a value that is not a finite number"));
    }

    // In long double first, so that absurd NIfTI-2 dimensions cannot overflow.
    const long double promised = (long double)header.grid.size[0] * header.grid.size[1] * header.grid.size[2]
                                 * header.bytesPerValue * header.volumes;
    // For a compressed file this is an upper bound: 1,000,000 bytes cannot inflate to more than
    // 1,032,000,000. It refuses absurd headers before a volume buffer is allocated; data that is
    // merely too short shows up in readVolume().
    const qint64 available = source->compressed() ? source->fileSize() * MaxDeflateRatio : source->fileSize();
    // Must precede the sum below: once the offset is known to be within `available`, adding the
    // data size to it cannot overflow.
    if (header.dataOffset > available)
        return headerError(path, QStringLiteral("puts its data at byte %1, beyond what the file's %2 %3bytes can hold")
                                     .arg(header.dataOffset)
                                     .arg(source->fileSize())
                                     .arg(source->compressed() ? QStringLiteral("compressed ") : QString()));
    // Anything larger than `available` is refused whatever its exact size, so one byte more stands
    // for it; converting a huge long double to qint64 would be undefined.
    const qint64 dataBytes = promised > (long double)available ? available + 1 : qint64(promised);
    if (header.dataOffset + dataBytes > available)
        return headerError(path, QStringLiteral("the header promises %1 volume(s) of %2 x %3 x %4 %5 values (%6 bytes from byte %7), more than the file's %8 %9bytes can hold")
                                     .arg(header.volumes)
                                     .arg(header.grid.size[0]).arg(header.grid.size[1]).arg(header.grid.size[2])
                                     .arg(header.typeName())
                                     .arg(double(promised), 0, 'f', 0).arg(header.dataOffset)
                                     .arg(source->fileSize())
                                     .arg(source->compressed() ? QStringLiteral("compressed ") : QString()));

    // Extensions between the header and the data are not needed.
    std::vector<char> skip(size_t(std::min<qint64>(header.dataOffset - headerSize, 1 << 16)));
    // Reads the gap away in pieces of at most 64 KiB. With a NIfTI-1 offset of 352 that is 4
    // bytes; with the data right behind the header the buffer is empty and the loop does not run.
    // Afterwards the source stands on the first data byte, where readVolume() starts.
    for (qint64 left = header.dataOffset - headerSize; left > 0;) {
        got = source->read(skip.data(), std::min<qint64>(left, qint64(skip.size())));
        if (!got)
            return got.error();
        if (got.value() == 0)
            return headerError(path, QStringLiteral("ends before its data starts at byte %1").arg(header.dataOffset));
        left -= got.value();
    }
    std::unique_ptr<NiftiReader> reader(new NiftiReader(std::move(source), header));
    reader->m_rawHeader.assign(raw.bytes, raw.bytes + headerSize);
    return reader;
}

// Volumes come strictly in order, as the source is read forward. m_nextVolume advances only on
// success, but a failed read may have moved the source, so the call must not be repeated after an
// error.
core::Error NiftiReader::readVolume(char *raw)
{
    const qint64 bytes = m_header.volumeBytes();
    if (m_nextVolume >= m_header.volumes)
        return core::Error::inFile(path(), QStringLiteral("has no volume %1").arg(m_nextVolume + 1));
    core::Result<qint64> got = m_source->read(raw, bytes);
    if (!got)
        return got.error();
    if (got.value() < bytes)
        return core::Error::inFile(path(), QStringLiteral("the data ends in volume %1 of the %2 the header promises")
                                               .arg(m_nextVolume + 1)
                                               .arg(m_header.volumes));
    // Swaps in the caller's buffer, so that later code sees native values and need not know the
    // file's byte order. One-byte types have nothing to swap and take the default.
    if (m_header.swapped) {
        const qint64 n = m_header.grid.voxels();
        switch (m_header.bytesPerValue) {
        case 2: nifti_swap_2bytes(n, raw); break;
        case 4: nifti_swap_4bytes(n, raw); break;
        case 8: nifti_swap_8bytes(n, raw); break;
        default: break;
        }
    }
    ++m_nextVolume;
    return {};
}

// Call it after the last volume: whatever has not been read by then is discarded. Extra bytes
// behind the data are no error, and for an uncompressed file nothing is read at all.
core::Error NiftiReader::finish()
{
    if (!m_source->compressed())
        return {};
    // Draining what follows the data makes the inflater reach the trailer and check it.
    std::vector<char> rest(1 << 16);
    for (;;) {
        core::Result<qint64> got = m_source->read(rest.data(), qint64(rest.size()));
        if (!got)
            return got.error();
        if (got.value() == 0)
            return {};
    }
}

core::Error checkIsRun(const QString &path, const NiftiHeader &header)
{
    const auto &s = header.grid.size;
    // The dimension count is tested before the volumes, because a 3-D image also has `volumes` 1
    // and would otherwise get the message for a 4-D image with a single volume.
    if (header.dim[0] < 4)
        return core::Error::inFile(path, QStringLiteral("is a 3-D image (%1 x %2 x %3); a run needs a fourth dimension of volumes")
                                             .arg(s[0]).arg(s[1]).arg(s[2]));
    if (header.volumes < 2)
        return core::Error::inFile(path, QStringLiteral("holds a single volume; a run needs at least two"));
    return {};
}

// Expects `raw` as readVolume() leaves it, in native byte order, and room in `out` for
// grid.voxels() doubles. A data type outside the list leaves `out` untouched; open() lets none
// through.
void volumeToDoubles(const NiftiHeader &header, const char *raw, double *out)
{
    const qint64 n = header.grid.voxels();
    const double s = header.slope;
    const double b = header.intercept;
    switch (header.datatype) {
    case DT_UINT8: convert<quint8>(raw, n, s, b, out); break;
    case DT_INT8: convert<qint8>(raw, n, s, b, out); break;
    case DT_INT16: convert<qint16>(raw, n, s, b, out); break;
    case DT_UINT16: convert<quint16>(raw, n, s, b, out); break;
    case DT_INT32: convert<qint32>(raw, n, s, b, out); break;
    case DT_UINT32: convert<quint32>(raw, n, s, b, out); break;
    case DT_FLOAT32: convert<float>(raw, n, s, b, out); break;
    case DT_FLOAT64: convert<double>(raw, n, s, b, out); break;
    default: break;
    }
}

} // namespace core::nifti
