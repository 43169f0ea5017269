// The surface readers on arbitrary bytes: the first byte chooses a GIFTI time
// series, a GIFTI label file, a CIFTI dense time series or a CIFTI label file;
// each must read what the file holds or refuse with a message, never read
// outside its buffers.

#include "core/surface/ciftifiles.h"
#include "core/surface/giftifiles.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *names[] = {"in.func.gii", "in.label.gii", "in.dtseries.nii", "in.dlabel.nii"};
    const int kind = data[0] % 4;
    const QString path = QDir::temp().filePath(QStringLiteral("weftmap-fuzz-surface-%1-%2").arg(getpid()).arg(QLatin1String(names[kind])));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    namespace gifti = core::surface::gifti;
    namespace cifti = core::surface::cifti;
    switch (kind) {
    case 0: {
        const auto read = gifti::readSeries(path, gifti::Hemisphere::Left);
        check(read.ok() ? qint64(read.value().values.size()) == read.value().vertices * read.value().volumes
                        : read.error().isSet());
        break;
    }
    case 1: {
        const auto read = gifti::readLabels(path, gifti::Hemisphere::Left);
        check(read.ok() || read.error().isSet());
        break;
    }
    case 2: {
        auto opened = cifti::DenseSeries::open(path);
        if (!opened) {
            check(opened.error().isSet());
            break;
        }
        const cifti::DenseSeries &series = *opened.value();
        const qint64 rows = std::min<qint64>(series.layout().count(), 64);
        if (series.volumes() > (1 << 16))
            break;
        std::vector<float> out(size_t(rows * series.volumes()));
        series.readRows(0, rows, out.data());
        break;
    }
    default: {
        const auto read = cifti::readDenseLabels(path);
        check(read.ok() || read.error().isSet());
        break;
    }
    }
    QFile::remove(path);
    return 0;
}
