#pragma once

#include "core/figure/figure.h"

#include <QByteArray>

namespace figure {

// The raster's cells as a PNG of one pixel per cell, with its palette (and
// the palette's transparency) as the image's: a 116 x 116 matrix takes a few
// kilobytes. Empty for a raster without cells or with more than 256 colours.
QByteArray rasterPng(const Raster &raster);

// An image of 32-bit pixels as cairo stores them (0xAARRGGBB in native
// order; the alpha is ignored), as an RGB PNG that records `dpi`. Empty when
// it cannot be encoded.
QByteArray imagePng(const unsigned char *pixels, int width, int height, int stride, int dpi);

} // namespace figure
