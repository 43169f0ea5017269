/*
 * Builds a NIfTI image in memory from a layout and a flat list of values, then puts it on disk as
 * a single file. The library writes NIfTI-1 images itself; NIfTI-2 images go through
 * writeVersion2, which streams header, extender and data in turn. The value count is checked
 * before anything is allocated, and the file type and data offset are set after the file names.
 */
#include "core/nifti/niftiwriter.h"

#include <QFileInfo>

#include <nifti2_io.h>
#include <znzlib.h>

#include <cstring>
#include <memory>

namespace core::nifti {
namespace {

// Converts with a plain cast: for integer types 2.7 becomes 2 and -2.7 becomes -2, and nothing is
// clamped, so values must already fit T. The buffer must hold values.size() elements; writeNifti's
// count check sees to that.
template <typename T>
void store(void *data, const std::vector<double> &values)
{
    T *out = static_cast<T *>(data);
    for (size_t i = 0; i < values.size(); ++i)
        out[i] = T(values[i]);
}

// Debian 12's library writes a single-file NIfTI-2 image as its header
// followed by a second opening of the same file for the data, which leaves
// the data alone; the header is encoded by the library and written here.
core::Error writeVersion2(const QString &path, const nifti_image *nim)
{
    nifti_2_header header;
    if (nifti_convert_nim2n2hdr(nim, &header) != 0)
        return core::Error::inFile(path, QStringLiteral("the NIfTI library cannot encode a NIfTI-2 header"));
    // Copied by length because the magic contains a zero byte, where a string copy would stop.
    std::memcpy(header.magic, "n+2\0\r\n\032\n", 8);
    // 540 bytes of header plus the 4 of the extender, so the data follows directly.
    header.vox_offset = 544;
    const QByteArray name = path.toUtf8();
    znzFile file = znzopen(name.constData(), "wb", path.endsWith(QLatin1String(".gz")));
    if (znz_isnull(file))
        return core::Error::inFile(path, QStringLiteral("cannot be written"));
    // A zero first byte says that no header extensions follow.
    const char extender[4] = {0, 0, 0, 0};
    const size_t dataBytes = size_t(nim->nvox) * size_t(nim->nbyper);
    // The first short write ends the chain, and the file is closed either way.
    const bool written = znzwrite(&header, 1, sizeof header, file) == sizeof header
                         && znzwrite(extender, 1, 4, file) == 4
                         && znzwrite(nim->data, 1, dataBytes, file) == dataBytes;
    znzclose(file);
    return written ? core::Error() : core::Error::inFile(path, QStringLiteral("could not be written whole"));
}

} // namespace

core::Error writeNifti(const QString &path, const NiftiImageLayout &layout, const std::vector<double> &stored)
{
    const bool run = layout.size[3] > 0;
    // dims[0] is the number of dimensions. Size {2, 3, 4, 0} gives a 3-D image of 24 values, and
    // {2, 3, 4, 5} a 4-D one of 120.
    const int64_t dims[8] = {run ? 4 : 3, layout.size[0], layout.size[1], layout.size[2], run ? layout.size[3] : 1, 1, 1, 1};
    const qint64 count = layout.size[0] * layout.size[1] * layout.size[2] * (run ? layout.size[3] : 1);
    if (qint64(stored.size()) != count)
        return core::Error::inFile(path, QStringLiteral("%1 values given for an image of %2").arg(stored.size()).arg(count));
    nifti_set_debug_level(0);
    // The final 1 asks for a zeroed data buffer; the deleter frees image and buffer on every
    // return below.
    std::unique_ptr<nifti_image, void (*)(nifti_image *)> nim(nifti_make_new_nim(dims, layout.datatype, 1), nifti_image_free);
    if (!nim)
        return core::Error::inFile(path, QStringLiteral("the NIfTI library cannot make an image of data type %1").arg(layout.datatype));

    switch (layout.datatype) {
    case DT_UINT8: store<quint8>(nim->data, stored); break;
    case DT_INT8: store<qint8>(nim->data, stored); break;
    case DT_INT16: store<qint16>(nim->data, stored); break;
    case DT_UINT16: store<quint16>(nim->data, stored); break;
    case DT_INT32: store<qint32>(nim->data, stored); break;
    case DT_UINT32: store<quint32>(nim->data, stored); break;
    case DT_FLOAT32: store<float>(nim->data, stored); break;
    case DT_FLOAT64: store<double>(nim->data, stored); break;
    default: return core::Error::inFile(path, QStringLiteral("data type %1 is not written").arg(layout.datatype));
    }

    // The library keeps each spacing twice, as a field and in pixdim, and both must agree.
    nim->dx = nim->pixdim[1] = layout.voxelSize[0];
    nim->dy = nim->pixdim[2] = layout.voxelSize[1];
    nim->dz = nim->pixdim[3] = layout.voxelSize[2];
    nim->dt = nim->pixdim[4] = layout.timeStep;
    nim->xyz_units = NIFTI_UNITS_MM;
    nim->time_units = layout.timeUnit;
    nim->scl_slope = layout.slope;
    nim->scl_inter = layout.intercept;

    nifti_dmat44 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = layout.hasAffine ? layout.affine[size_t(r)][size_t(c)] : (r == c ? layout.voxelSize[size_t(r)] : 0.0);
    m.m[3][3] = 1;
    nim->sform_code = layout.sformCode;
    nim->sto_xyz = m;
    nim->sto_ijk = nifti_dmat44_inverse(m);
    nim->qform_code = layout.qformCode;
    // A qform is stored as quaternion, offset and qfac, which cannot hold shear. The spacings
    // derived here are dropped, so pixdim keeps the layout's.
    if (layout.qformCode > 0) {
        double dx = 0, dy = 0, dz = 0;
        nifti_dmat44_to_quatern(m, &nim->quatern_b, &nim->quatern_c, &nim->quatern_d, &nim->qoffset_x,
                                &nim->qoffset_y, &nim->qoffset_z, &dx, &dy, &dz, &nim->qfac);
        nim->qto_xyz = m;
        nim->qto_ijk = nifti_dmat44_inverse(m);
    }

    const QByteArray name = path.toUtf8();
    if (nifti_set_filenames(nim.get(), name.constData(), 0, 1) != 0)
        return core::Error::inFile(path, QStringLiteral("is not a NIfTI file name (.nii or .nii.gz)"));
    // After the names, which set the type from the extension.
    nim->nifti_type = layout.version == 2 ? NIFTI_FTYPE_NIFTI2_1 : NIFTI_FTYPE_NIFTI1_1;
    // Depends on the type just set, so it comes after it.
    nifti_set_iname_offset(nim.get(), layout.version);
    if (layout.version == 1) {
        nifti_image_write(nim.get());
    } else if (core::Error error = writeVersion2(path, nim.get()); error.isSet()) {
        return error;
    }
    // nifti_image_write returns nothing, so a missing or empty file is how its failure shows.
    if (QFileInfo(path).size() <= 0)
        return core::Error::inFile(path, QStringLiteral("could not be written"));
    return {};
}

} // namespace core::nifti
