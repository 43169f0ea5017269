// The NIfTI reader on arbitrary bytes, plain or gzip, through both inflaters:
// it must read the volumes the header promises or refuse with a message,
// never read outside its buffers.

#include "core/nifti/niftiimage.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void readAll(const QString &path, core::nifti::Inflater inflater)
{
    core::Result<std::unique_ptr<core::nifti::NiftiReader>> opened = core::nifti::NiftiReader::open(path, inflater);
    if (!opened) {
        check(opened.error().isSet());
        return;
    }
    core::nifti::NiftiReader &reader = *opened.value();
    const core::nifti::NiftiHeader &header = reader.header();
    // Keep each input quick: a header may honestly promise gigabytes.
    if (header.volumeBytes() > (16 << 20))
        return;
    std::vector<char> volume(size_t(header.volumeBytes()));
    std::vector<double> values(size_t(header.grid.voxels()));
    for (qint64 v = 0; v < header.volumes && v < 64; ++v) {
        const core::Error error = reader.readVolume(volume.data());
        if (error.isSet())
            return;
        core::nifti::volumeToDoubles(header, volume.data(), values.data());
    }
    if (header.volumes <= 64)
        reader.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz-nifti-%1.nii").arg(getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    readAll(path, core::nifti::Inflater::Isal);
    readAll(path, core::nifti::Inflater::Zlib);
    return 0;
}
