/*
 * Builds the parts that figures share by appending shapes to a Figure the caller owns. The
 * functions keep no state between calls: each takes a top position, places its shapes downward
 * from it and returns the height used, so a caller can stack parts by adding that height to y. A
 * part with nothing to show, such as an empty title or an empty list of names, adds no shapes and
 * returns 0.
 */
#include "core/figure/legend.h"

#include "core/figure/nodegroups.h"

#include <algorithm>

namespace figure {

double addColourBar(Figure &figure, const ColourScale &scale, double x, double y, double width)
{
    constexpr double BarHeight = 10;
    Raster bar;
    bar.x = x;
    bar.y = y;
    bar.width = width;
    bar.height = BarHeight;
    bar.columns = ColourScale::Steps;
    bar.rows = 1;
    bar.palette = scale.palette();
    // One cell per palette step, each holding its own index, so the bar runs through the palette
    // from left to right. The cast to a byte needs Steps to be at most 256.
    for (int k = 0; k < ColourScale::Steps; ++k)
        bar.cells.push_back(std::uint8_t(k));
    figure.add(bar);
    // Added after the raster so that the outline is drawn over the bar's edges.
    figure.add(Rect{x, y, width, BarHeight, Paint{Colour::none(), Colour::rgb(0x888888), 0.5}, QString()});

    std::vector<double> ticks{scale.low, scale.high};
    if (scale.kind == ColourScale::Kind::Diverging)
        ticks.insert(ticks.begin() + 1, 0.0);
    for (const double value : ticks) {
        // Position of the value along the bar, from 0 to 1: on a scale from -1 to 3, zero lands at
        // 0.25. When low equals high the division is skipped and the ticks fall in the middle.
        const double t = scale.high > scale.low ? (value - scale.low) / (scale.high - scale.low) : 0.5;
        const double at = x + t * width;
        Path tick;
        tick.moveTo({at, y + BarHeight}).lineTo({at, y + BarHeight + 3});
        tick.paint.stroke = Colour::rgb(0x444444);
        figure.add(tick);
        Text label;
        label.at = {at, y + BarHeight + 14};
        label.text = formatNumber(value);
        label.size = LegendFont - 1;
        // Labels at the ends are anchored inwards so that they don't stick out past the bar.
        label.anchor = t <= 0 ? Anchor::Start : t >= 1 ? Anchor::End : Anchor::Middle;
        figure.add(label);
    }
    double height = BarHeight + 16;
    if (!scale.label.isEmpty()) {
        Text name;
        name.at = {x + width / 2, y + height + 12};
        name.text = scale.label;
        name.size = LegendFont;
        name.anchor = Anchor::Middle;
        figure.add(name);
        height += 16;
    }
    return height;
}

double addGroupLegend(Figure &figure, const QStringList &names, double x, double y, double maxWidth)
{
    constexpr double Row = 16, Swatch = 10, Gap = 14;
    double cx = x, cy = y;
    for (int g = 0; g < names.size(); ++g) {
        const double entry = Swatch + 4 + textWidth(names.at(g), LegendFont) + Gap;
        // The trailing gap doesn't count towards the width. An entry wider than maxWidth stays
        // where it is when it is first in its row, since wrapping it would only leave an empty
        // row.
        if (cx > x && cx + entry - Gap > x + maxWidth) {
            cx = x;
            cy += Row;
        }
        figure.add(Rect{cx, cy, Swatch, Swatch, Paint{groupColour(g), Colour::none(), 1}, QString()});
        Text label;
        label.at = {cx + Swatch + 4, cy + Swatch / 2};
        label.baseline = Baseline::Middle;
        label.text = names.at(g);
        label.size = LegendFont;
        figure.add(label);
        cx += entry;
    }
    // cy is the top of the last row, so two rows give 16 + 16 = 32.
    return names.isEmpty() ? 0 : cy - y + Row;
}

double addTitle(Figure &figure, const QString &title, double centreX, double y)
{
    if (title.isEmpty())
        return 0;
    Text text;
    text.at = {centreX, y + 16};
    text.text = title;
    text.size = 15;
    text.bold = true;
    text.anchor = Anchor::Middle;
    figure.add(text);
    return 26;
}

} // namespace figure
