#pragma once

#include "core/figure/figure.h"

#include <QString>

#include <vector>

namespace figure {

// Values to colours in 65 steps (more than the eye tells apart, and rasters
// stay small), with one colour for NaN: diverging
// (ColorBrewer's RdBu, blue below 0, white at 0, red above) over [-m, m],
// sequential (YlOrRd, light for low) or grey (black to white) over [low, high].
struct ColourScale
{
    enum class Kind { Diverging, Sequential, Grey };
    static constexpr int Steps = 65; // odd, so that 0 of a diverging scale is its middle colour
    static constexpr std::uint8_t NanIndex = Steps;

    Kind kind = Kind::Sequential;
    double low = 0, high = 1;
    QString label; // what the values are, under the colour bar

    // Diverging over [-m, m] (m the largest finite |value|) when the values
    // have both signs, else sequential over their range; [0, 1] when none is finite.
    static ColourScale forValues(const std::vector<double> &values, const QString &label);

    std::uint8_t index(double value) const;  // 0 .. Steps - 1, NanIndex for NaN
    Colour at(double value) const;
    std::vector<Colour> palette() const;     // Steps + 1 entries: the steps, then NaN's colour
};

// The colour of the NaN cells: a light grey that no scale uses.
constexpr Colour NanColour = Colour::rgb(0xd9d9d9);

// Distinct colours for groups of nodes (networks, modules), in order; they
// repeat after 20.
Colour groupColour(int group);

} // namespace figure
