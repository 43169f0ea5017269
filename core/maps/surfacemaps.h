#pragma once

#include "core/maps/seedmaps.h"
#include "core/surface/surfacerun.h"

#include <Eigen/Core>

#include <vector>

namespace core::maps {

// Seed-to-vertex maps of a surface run over the grayordinates that lie in a
// region (regionOf >= 0): read a block of grayordinates at a time, each
// block denoised by the very least-squares fit the region pipeline uses
// (core::denoise::regressOut of the request's design) and correlated per
// segment with `seeds` (volumes x seeds: the seeds' denoised time courses,
// as the pipeline prepares them).
core::Result<SeedMaps> surfaceSeedMaps(const core::surface::SurfaceRun &run, const std::vector<int> &regionOf,
                                       const Eigen::MatrixXd &seeds, const MapRequest &request);

} // namespace core::maps
