/*
 * Computes seed maps from a run read in blocks of grayordinates, so that the whole run is never
 * held at once. Each block is reduced to its usable rows inside the mask, denoised over the full
 * run, and then correlated segment by segment through correlateRows. The compact results are
 * scattered back to their grayordinates in maps that start out as NaN, which is what a skipped
 * point keeps. The seeds must arrive already denoised, since the design is regressed only out of
 * the rows here.
 */
#include "core/maps/surfacemaps.h"

#include "core/denoise/regression.h"
#include "core/files/inputfile.h"
#include "core/surface/surfaceregions.h"

#include <cmath>
#include <limits>

namespace core::maps {

core::Result<SeedMaps> surfaceSeedMaps(const core::surface::SurfaceRun &run, const std::vector<int> &regionOf,
                                       const Eigen::MatrixXd &seeds, const MapRequest &request)
{
    const qint64 rows = run.layout().count();
    const qint64 volumes = run.volumes();
    const QString runFile = run.files().join(QStringLiteral(" and "));
    if (seeds.rows() != volumes)
        return core::Error::inFile(runFile, QStringLiteral("the seeds have %1 volumes, the run %2").arg(seeds.rows()).arg(volumes));
    const int segments = request.segments.size();
    const qint64 mapsBytes = qint64(seeds.cols()) * segments * rows * 4;
    if (core::Error refused = core::inputs::checkMemory(runFile, mapsBytes + core::surface::RowBlock * volumes * 28,
                                                        QStringLiteral("%1 maps of %2 grayordinates").arg(seeds.cols() * segments).arg(rows));
        refused.isSet())
        return refused;
    SeedMaps result;
    result.seedNames = request.seedNames;
    result.segmentNames = request.segments.labels();
    result.seeds = seeds;
    result.maps.assign(size_t(seeds.cols() * segments), std::vector<float>(size_t(rows), std::numeric_limits<float>::quiet_NaN()));
    // Holds the volumes of one grayordinate side by side: the series of row g starts at g *
    // volumes.
    std::vector<float> block(size_t(core::surface::RowBlock * volumes));
    for (qint64 first = 0; first < rows; first += core::surface::RowBlock) {
        const qint64 count = std::min(core::surface::RowBlock, rows - first);
        if (core::Error failed = run.readRows(first, count, block.data()); failed.isSet())
            return failed;
        // The mask's rows of the block, volumes x rows, for the fit.
        std::vector<qint64> inside;
        for (qint64 g = 0; g < count; ++g) {
            // The index runs over the whole grid, so regionOf needs an entry for every
            // grayordinate of the run.
            if (regionOf[size_t(first + g)] < 0)
                continue;
            const Eigen::Map<const Eigen::VectorXf> series(block.data() + g * volumes, volumes);
            // One value that is not finite would spread through the fit to the whole series, so
            // such a row is left out of it and also out of maskPoints.
            if (series.allFinite())
                inside.push_back(g);
        }
        result.maskPoints += qint64(inside.size());
        if (inside.empty())
            continue;
        Eigen::MatrixXd y(volumes, qint64(inside.size()));
        for (size_t i = 0; i < inside.size(); ++i)
            y.col(Eigen::Index(i)) = Eigen::Map<const Eigen::VectorXf>(block.data() + inside[i] * volumes, volumes).cast<double>();
        // The fit needs all volumes, so it comes before the split into segments.
        if (request.design.cols() > 0)
            y = core::denoise::regressOut(request.design, y);
        // regressOut works on volumes x rows, while correlateRows expects points x volumes.
        const Eigen::MatrixXd x = y.transpose();
        for (int j = 0; j < segments; ++j) {
            // correlateRows fills consecutive rows, but the usable rows have gaps between them,
            // hence these compact buffers. With inside = {2, 5}, entry 1 of a buffer belongs to
            // grayordinate first + 5.
            std::vector<std::vector<float>> values(size_t(seeds.cols()), std::vector<float>(inside.size()));
            std::vector<std::vector<float> *> out;
            for (std::vector<float> &v : values)
                out.push_back(&v);
            correlateRows(x, seeds, request.segments.at(j), request.fisherZ, 0, out);
            for (Eigen::Index s = 0; s < seeds.cols(); ++s)
                for (size_t i = 0; i < inside.size(); ++i)
                    result.maps[size_t(s * segments + j)][size_t(first + inside[i])] = values[size_t(s)][i];
        }
    }
    return result;
}

} // namespace core::maps
