#pragma once

#include "core/figure/figure.h"

#include <QByteArray>

namespace figure {

// The figure as a standalone SVG document, written as text: texts stay text
// (searchable, editable in a drawing program), rasters are embedded PNGs
// drawn without smoothing, and nothing refers to a file or host outside it.
QByteArray toSvg(const Figure &figure);

} // namespace figure
