#pragma once

#include "core/base/error.h"
#include "core/surface/surfacerun.h"

#include <Eigen/Core>

#include <QStringList>
#include <QVector>

namespace core::surface {

struct SurfaceRegionMeans
{
    QStringList names;         // the atlas's regions
    Eigen::MatrixXd values;    // volumes x regions; an empty region's column is 0
    QVector<int> emptyRegions; // regions without grayordinates (or only NaN ones)
    QVector<qint64> counts;    // grayordinates per region
    qint64 nanValues = 0;      // values left out of the means as NaN
    QVector<core::Error> warnings;
};

// The mean time course of every region of the atlas over the run's
// grayordinates, in double precision, NaN values left out; read a block of
// grayordinates at a time. A region NaN throughout some volumes but not all
// has no mean there and is refused.
core::Result<SurfaceRegionMeans> regionMeans(const SurfaceRun &run, const SurfaceAtlas &atlas);

// The rows read at once, in grayordinates.
constexpr qint64 RowBlock = 4096;

} // namespace core::surface
