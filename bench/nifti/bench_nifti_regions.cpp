// Region means of one NIfTI run, as the batch tool computes them; prints one
// JSON line with the time, the peak resident memory and the means' checksum,
// and writes the means (volumes x regions, little-endian doubles) if asked.
//
//   bench_nifti_regions BOLD ATLAS LABELS [--inflater isal|zlib] [--inflate-only] [--means FILE]
//
// --inflate-only streams the run's volumes without summing them: the share of
// the time that decompression takes.

#include "core/nifti/regiontimecourses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

using namespace core::nifti;

namespace {

// VmHWM, not getrusage: ru_maxrss survives exec, so a child of a large
// process would report its parent's peak.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int fail(const core::Error &error)
{
    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_nifti_regions BOLD ATLAS LABELS [--inflater isal|zlib] [--inflate-only] [--means FILE]\n");
        return 2;
    }
    const Inflater inflater = args.contains(QStringLiteral("--inflater")) && args.value(args.indexOf(QStringLiteral("--inflater")) + 1) == QLatin1String("zlib")
                                  ? Inflater::Zlib
                                  : Inflater::Isal;
    const bool inflateOnly = args.contains(QStringLiteral("--inflate-only"));
    const QString meansPath = args.contains(QStringLiteral("--means")) ? args.value(args.indexOf(QStringLiteral("--means")) + 1) : QString();

    QElapsedTimer timer;
    timer.start();
    if (inflateOnly) {
        core::Result<std::unique_ptr<NiftiReader>> run = NiftiReader::open(args.at(1), inflater);
        if (!run)
            return fail(run.error());
        NiftiReader &reader = *run.value();
        std::vector<char> volume(size_t(reader.header().volumeBytes()));
        for (qint64 v = 0; v < reader.header().volumes; ++v) {
            if (core::Error error = reader.readVolume(volume.data()); error.isSet())
                return fail(error);
        }
        if (core::Error error = reader.finish(); error.isSet())
            return fail(error);
        std::printf("{\"seconds\": %.4f, \"peak_kib\": %ld}\n", timer.nsecsElapsed() / 1e9, peakResidentKiB());
        return 0;
    }

    core::Result<RegionTimeCourses> read = readRegionTimeCourses(args.at(1), args.at(2), args.at(3), inflater);
    if (!read)
        return fail(read.error());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const Eigen::MatrixXd &values = read.value().values;
    if (!meansPath.isEmpty()) {
        QFile out(meansPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(reinterpret_cast<const char *>(values.data()), values.size() * qint64(sizeof(double)));
    }
    std::printf("{\"seconds\": %.4f, \"peak_kib\": %ld, \"volumes\": %lld, \"regions\": %lld, \"sum\": %.10g}\n", seconds,
                peakResidentKiB(), (long long)values.rows(), (long long)values.cols(), values.sum());
    return 0;
}
