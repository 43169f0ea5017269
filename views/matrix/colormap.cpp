#include "views/matrix/colormap.h"

#include <limits>

namespace {

// Rounds to single precision; magnitudes beyond the float range become
// infinities instead of an undefined conversion.
float toFloat(double d)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (d > largest)
        return std::numeric_limits<float>::infinity();
    if (d < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

float colorChannel(float t)
{
    // The comparisons are in single precision and in this order, so that a NaN
    // fails every test and ends up as 0.
    if (t <= -0.75f)
        return 0.0f;
    if (t <= -0.25f)
        return static_cast<float>(2.0 * (double(t) + 0.75));
    if (t <= 0.25f)
        return 1.0f;
    if (t <= 0.75f)
        return static_cast<float>(1.0 - 2.0 * (double(t) - 0.25));
    return 0.0f;
}

namespace {

// QColor keeps a channel as a rounded 16-bit value and rounds that to 8 bits.
int eightBitChannel(float channel)
{
    return (qRound(double(channel) * 65535) + 128) / 257;
}

} // namespace

QRgb rgbForValue(double x)
{
    return qRgb(eightBitChannel(colorChannel(toFloat(x - 0.5))), eightBitChannel(colorChannel(toFloat(x))),
                eightBitChannel(colorChannel(toFloat(x + 0.5))));
}

QColor colorForValue(double x)
{
    const float r = colorChannel(toFloat(x - 0.5));
    const float g = colorChannel(toFloat(x));
    const float b = colorChannel(toFloat(x + 0.5));
    QColor colour;
    colour.setRgbF(double(r), double(g), double(b), 1.0);
    return colour;
}
