#pragma once

#include "core/figure/colours.h"
#include "core/figure/figure.h"

#include <QStringList>

#include <vector>

// Parts every figure shares: the colour bar of its scale and the legend of
// its node groups. Each returns the height it took.
namespace figure {

constexpr double LegendFont = 11;

// A horizontal bar of the scale's colours, `width` wide, with its ends (and 0
// for a diverging scale) marked and the scale's label under it.
double addColourBar(Figure &figure, const ColourScale &scale, double x, double y, double width);

// A colour swatch and name per group, in rows that wrap at maxWidth.
double addGroupLegend(Figure &figure, const QStringList &names, double x, double y, double maxWidth);

// A title line, bold, centred on `centreX`.
double addTitle(Figure &figure, const QString &title, double centreX, double y);

} // namespace figure
