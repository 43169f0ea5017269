/*
 * Averages a run's time series within each region of an atlas. Each row is given its region by
 * regionsOnRun, then the rows are read block by block into one sum and one count per region and
 * volume, so the whole run is never held in memory. The means are formed only after the last
 * block, when it is known which regions have values in every volume, in none, or in just some.
 */
#include "core/surface/surfaceregions.h"

#include <cmath>
#include <vector>

namespace core::surface {

core::Result<SurfaceRegionMeans> regionMeans(const SurfaceRun &run, const SurfaceAtlas &atlas)
{
    SurfaceRegionMeans means;
    means.names = atlas.names;
    means.warnings = atlas.warnings;
    const QString runFile = run.files().join(QStringLiteral(" and "));
    // Adds its warnings after those copied from the atlas.
    core::Result<std::vector<int>> regionOf = regionsOnRun(run.layout(), run.files(), atlas, &means.warnings);
    if (!regionOf)
        return regionOf.error();
    const int regions = atlas.names.size();
    const qint64 volumes = run.volumes();
    const qint64 rows = run.layout().count();
    // Regions x volumes, each region's volumes together.
    std::vector<double> sums(size_t(regions * volumes), 0.0);
    // Counted per volume, not per region, because a NaN may be missing from one volume only:
    // values 1, NaN and 3 give 4 / 2 = 2.
    std::vector<qint32> counted(size_t(regions * volumes), 0);
    means.counts.fill(0, regions);
    // Sized for the largest block: 10000 rows are read as 4096, 4096 and 1808.
    std::vector<float> block(size_t(std::min(rows, RowBlock) * volumes));
    for (qint64 first = 0; first < rows; first += RowBlock) {
        const qint64 count = std::min(RowBlock, rows - first);
        if (core::Error failed = run.readRows(first, count, block.data()); failed.isSet())
            return failed;
        for (qint64 g = 0; g < count; ++g) {
            const int r = regionOf.value()[size_t(first + g)];
            if (r < 0)
                continue;
            // Counted before the values are looked at, so a grayordinate that is NaN throughout
            // still belongs to its region's count.
            ++means.counts[r];
            const float *series = block.data() + g * volumes;
            double *sum = sums.data() + qint64(r) * volumes;
            qint32 *n = counted.data() + qint64(r) * volumes;
            for (qint64 t = 0; t < volumes; ++t) {
                const float v = series[t];
                // One NaN added to the sum would make that volume's mean NaN. Infinite values are
                // not left out.
                if (std::isnan(v)) {
                    ++means.nanValues;
                    continue;
                }
                sum[t] += double(v);
                ++n[t];
            }
        }
    }
    // Empty regions are skipped below and keep this zero column.
    means.values = Eigen::MatrixXd::Zero(volumes, regions);
    QStringList partial;
    for (int r = 0; r < regions; ++r) {
        const qint32 *n = counted.data() + qint64(r) * volumes;
        qint64 covered = 0;
        for (qint64 t = 0; t < volumes; ++t)
            covered += n[t] > 0;
        // For three volumes, counts of 2, 1, 2 give a mean, 0, 0, 0 an empty region and 2, 0, 2 a
        // partial one. An empty region gets its own warning only if no grayordinate fell in it;
        // one with only NaN values is covered by the NaN warning at the end.
        if (covered == 0) {
            means.emptyRegions.append(r);
            if (means.counts.at(r) == 0)
                means.warnings.append(core::Error::inFile(atlas.files.join(QStringLiteral(" and ")),
                                                          QStringLiteral("region %1 has no grayordinate of the run; it is "
                                                                         "left empty").arg(atlas.names.at(r))));
            continue;
        }
        if (covered < volumes) {
            partial.append(atlas.names.at(r));
            continue;
        }
        // Every n[t] is at least 1 here, so no division by zero arises.
        for (qint64 t = 0; t < volumes; ++t)
            means.values(t, r) = sums[size_t(qint64(r) * volumes + t)] / double(n[t]);
    }
    // Raised after the loop so that the message names all such regions at once.
    if (!partial.isEmpty())
        return core::Error::inFile(runFile, QStringLiteral("the regions %1 are NaN at every grayordinate in some volumes "
                                                           "but not in all, so they have no mean there")
                                                .arg(partial.join(QStringLiteral(", "))));
    if (means.nanValues > 0)
        means.warnings.append(core::Error::inFile(runFile, QStringLiteral("%1 NaN values were left out of the region "
                                                                          "means").arg(means.nanValues)));
    return means;
}

} // namespace core::surface
