#pragma once

#include "core/base/error.h"
#include "core/nifti/bytesource.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace core::nifti {

// Voxel (i, j, k) to millimetres: the first three rows of a 4 x 4 affine.
using Affine = std::array<std::array<double, 4>, 3>;

// The voxel grid of an image and where it lies in space.
struct ImageGrid
{
    std::array<qint64, 3> size{};
    std::array<double, 3> voxelSize{}; // pixdim[1..3], in mm
    Affine sform{};
    Affine qform{};
    int sformCode = 0;
    int qformCode = 0;

    qint64 voxels() const { return size[0] * size[1] * size[2]; }

    // "97 x 115 x 97 voxels of 2 x 2 x 2 mm, sform origin (-96, -132, -78) mm".
    QString describe() const;

    // The largest distance, in mm, between where the two grids put the
    // corner voxels, over the transforms both define (sform with sform, qform
    // with qform, and each one's preferred transform with the other's); -1
    // when the sizes differ.
    double distanceTo(const ImageGrid &other) const;

    // Voxel (i, j, k) in millimetres by the preferred transform (the sform
    // when its code is set, else the qform).
    std::array<double, 3> millimetres(double i, double j, double k) const;
};

// What the header of a single-file NIfTI-1 or NIfTI-2 image says.
struct NiftiHeader
{
    int version = 1;                // 1 or 2
    int datatype = 0;               // the header's DT_* code
    int bytesPerValue = 0;
    bool swapped = false;           // stored in the other byte order
    std::array<qint64, 8> dim{};    // dim[0] dimensions, then their sizes
    ImageGrid grid;
    qint64 volumes = 1;             // dim[4] for a 4-D image, 1 for a 3-D one
    double slope = 0;               // scl_slope; 0 means unscaled
    double intercept = 0;
    double timeStep = 0;            // pixdim[4], as stored
    int timeUnit = 0;               // NIFTI_UNITS_* of pixdim[4]
    qint64 dataOffset = 0;          // vox_offset

    qint64 volumeBytes() const { return grid.voxels() * bytesPerValue; }
    bool scaled() const { return slope != 0; }
    bool floating() const;
    QString typeName() const;       // "float32", "int16", ...
};

// A NIfTI image read header first, then one volume after the other, so that
// memory stays at a volume whatever the length of the run. The NIfTI library
// decodes the header (both versions, byte order, transforms); the data is
// streamed here, because the library reads whole images, or bricks through
// gzseek, which restarts inflating from the front for each one.
class NiftiReader
{
public:
    static core::Result<std::unique_ptr<NiftiReader>> open(const QString &path, Inflater inflater = Inflater::Isal);

    const NiftiHeader &header() const { return m_header; }
    const QString &path() const { return m_source->path(); }
    // The header's bytes as stored (348 or 540), for images written on the run's grid.
    const std::vector<char> &rawHeader() const { return m_rawHeader; }

    // Reads the next volume's values as stored (native byte order, unscaled)
    // into `raw`, which holds header().volumeBytes(). An error when the data
    // ends before the header's last volume or is corrupt.
    core::Error readVolume(char *raw);

    // The volume read next, from 0.
    qint64 nextVolume() const { return m_nextVolume; }

    // Whether the data ends after the last volume; for gzip this checks the
    // trailer's checksum too.
    core::Error finish();

private:
    NiftiReader(std::unique_ptr<ByteSource> source, NiftiHeader header)
        : m_source(std::move(source)), m_header(std::move(header))
    {
    }

    std::unique_ptr<ByteSource> m_source;
    NiftiHeader m_header;
    std::vector<char> m_rawHeader;
    qint64 m_nextVolume = 0;
};

// Checks that the image is a run: four dimensions, at least two volumes.
core::Error checkIsRun(const QString &path, const NiftiHeader &header);

// Converts one stored volume to doubles, scaling applied.
void volumeToDoubles(const NiftiHeader &header, const char *raw, double *out);

} // namespace core::nifti
