/*
 * Maps numbers to colours. forValues chooses a kind and range from the data, index rounds a value
 * to one of the steps, and at turns that step into a colour between two anchors. Because at goes
 * through index, and palette through at, a shape coloured directly and a raster cell that stores
 * an index show the same colour for the same value. groupColour is separate and cycles through a
 * fixed list.
 */
#include "core/figure/colours.h"

#include <algorithm>
#include <cmath>

namespace figure {
namespace {

// ColorBrewer anchors (Cynthia Brewer, colorbrewer2.org), interpolated in RGB.
constexpr std::uint32_t Diverging[] = {0x053061, 0x2166ac, 0x4393c3, 0x92c5de, 0xd1e5f0, 0xf7f7f7,
                                       0xfddbc7, 0xf4a582, 0xd6604d, 0xb2182b, 0x67001f};
constexpr std::uint32_t Sequential[] = {0xffffcc, 0xffeda0, 0xfed976, 0xfeb24c, 0xfd8d3c,
                                        0xfc4e2a, 0xe31a1c, 0xbd0026, 0x800026};
constexpr std::uint32_t Grey[] = {0x000000, 0xffffff};

// A categorical palette of 20 (the first ten strong, the next ten light).
constexpr std::uint32_t Groups[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b, 0xe377c2,
                                    0x7f7f7f, 0xbcbd22, 0x17becf, 0xaec7e8, 0xffbb78, 0x98df8a, 0xff9896,
                                    0xc5b0d5, 0xc49c94, 0xf7b6d2, 0xc7c7c7, 0xdbdb8d, 0x9edae5};

// t = 0.25 over 11 anchors lands at 2.5, halfway between the third and fourth. Limiting k to N - 2
// lets t = 1 use the last pair with f = 1 instead of reading past the end.
template<size_t N>
Colour along(const std::uint32_t (&anchors)[N], double t)
{
    t = std::clamp(t, 0.0, 1.0) * double(N - 1);
    const size_t k = std::min(size_t(t), N - 2);
    const double f = t - double(k);
    const Colour a = Colour::rgb(anchors[k]), b = Colour::rgb(anchors[k + 1]);
    const auto mix = [f](std::uint8_t x, std::uint8_t y) { return std::uint8_t(std::lround(x + (y - x) * f)); };
    return Colour{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

} // namespace

ColourScale ColourScale::forValues(const std::vector<double> &values, const QString &label)
{
    double low = INFINITY, high = -INFINITY;
    for (const double v : values) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    ColourScale scale;
    scale.label = label;
    // Still infinity against -infinity when no value was finite.
    if (!(low <= high)) {
        scale.low = 0;
        scale.high = 1;
        return scale;
    }
    // -2 and 5 give [-5, 5], which keeps 0 on the middle step, 32.
    if (low < 0 && high > 0) {
        const double m = std::max(-low, high);
        scale.kind = Kind::Diverging;
        scale.low = -m;
        scale.high = m;
        return scale;
    }
    if (low == high) {
        // One value: a range around it, so that it takes the middle colour.
        const double pad = low == 0 ? 1.0 : std::abs(low) * 0.5;
        low -= pad;
        high += pad;
    }
    scale.low = low;
    scale.high = high;
    return scale;
}

std::uint8_t ColourScale::index(double value) const
{
    if (std::isnan(value))
        return NanIndex;
    const double span = high - low;
    // An empty range gives the middle step. Otherwise the clamp below sends infinite values and
    // those outside the range to the end steps.
    const double t = span > 0 ? (value - low) / span : 0.5;
    return std::uint8_t(std::lround(std::clamp(t, 0.0, 1.0) * (Steps - 1)));
}

Colour ColourScale::at(double value) const
{
    const std::uint8_t k = index(value);
    if (k == NanIndex)
        return NanColour;
    const double t = double(k) / (Steps - 1);
    switch (kind) {
    case Kind::Diverging: return along(Diverging, t);
    case Kind::Sequential: return along(Sequential, t);
    case Kind::Grey: return along(Grey, t);
    }
    return NanColour;
}

// Entry k is the colour of index k, with NaN's last at NanIndex, so a raster can store index()
// results directly.
std::vector<Colour> ColourScale::palette() const
{
    std::vector<Colour> colours;
    colours.reserve(Steps + 1);
    for (int k = 0; k < Steps; ++k)
        colours.push_back(at(low + (high - low) * k / double(Steps - 1)));
    colours.push_back(NanColour);
    return colours;
}

Colour groupColour(int group)
{
    const int count = int(sizeof Groups / sizeof Groups[0]);
    // The second modulo brings negative groups into range: -1 gives 19.
    return Colour::rgb(Groups[((group % count) + count) % count]);
}

} // namespace figure
