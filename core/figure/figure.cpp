/*
 * Implements the figure's basic parts: hex colours, path building and text measures. Path methods
 * append a segment and return the path, so that calls chain. textWidth sums fixed advance tables,
 * which lets builders reserve room for labels before a writer draws them.
 */
#include "core/figure/figure.h"

namespace figure {
namespace {

// DejaVu Sans advance widths of the characters 32 to 126, in thousandths of
// an em (the font's own metrics, as cairo reports them at 1000 px).
constexpr short RegularAdvance[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337,
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636, 337, 337, 838, 838, 838, 531,
    1000, 684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863, 748, 787,
    603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685, 390, 337, 390, 838, 500,
    500, 613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612,
    635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636, 337, 636, 838};
constexpr short BoldAdvance[95] = {
    348, 456, 521, 838, 696, 1002, 872, 306, 457, 457, 523, 838, 380, 415, 380, 365,
    696, 696, 696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 580,
    1000, 774, 762, 734, 830, 683, 683, 821, 837, 372, 372, 775, 637, 995, 837, 850,
    733, 850, 770, 720, 682, 812, 774, 1103, 771, 724, 725, 457, 365, 457, 838, 500,
    500, 675, 716, 593, 716, 678, 435, 716, 712, 343, 343, 665, 343, 1042, 712, 687,
    716, 716, 493, 595, 478, 712, 652, 924, 645, 652, 582, 712, 365, 712, 838};

} // namespace

const char *const FontFamily = "DejaVu Sans";

// Starts as seven '#' and overwrites the last six with two digits per channel. Alpha is left out,
// so it has to be taken from opacity().
QString Colour::hex() const
{
    static const char digits[] = "0123456789abcdef";
    QString out(7, QLatin1Char('#'));
    const std::uint8_t parts[3] = {r, g, b};
    for (int k = 0; k < 3; ++k) {
        out[1 + 2 * k] = QLatin1Char(digits[parts[k] >> 4]);
        out[2 + 2 * k] = QLatin1Char(digits[parts[k] & 15]);
    }
    return out;
}

Path &Path::moveTo(Point p)
{
    segments.push_back({Step::Move, {p, {}, {}}});
    return *this;
}

Path &Path::lineTo(Point p)
{
    segments.push_back({Step::Line, {p, {}, {}}});
    return *this;
}

Path &Path::quadTo(Point control, Point end)
{
    segments.push_back({Step::Quad, {control, end, {}}});
    return *this;
}

Path &Path::cubicTo(Point c1, Point c2, Point end)
{
    segments.push_back({Step::Cubic, {c1, c2, end}});
    return *this;
}

Path &Path::close()
{
    segments.push_back({Step::Close, {}});
    return *this;
}

// "Hi" at 10 pixels: 752 + 278 = 1030 thousandths of an em, so 10.3 pixels. Kerning is not
// counted.
double textWidth(const QString &text, double size, bool bold)
{
    const short *advance = bold ? BoldAdvance : RegularAdvance;
    long total = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // A character beyond the 16-bit range is two QChars; skipping the second counts its 0.6 em
        // once.
        if (c.isLowSurrogate())
            continue;
        // The tables start at the space, hence u - 32; the range test keeps other characters from
        // indexing outside their 95 entries.
        total += (u >= 32 && u <= 126) ? advance[u - 32] : 600;
    }
    return double(total) * size / 1000.0;
}

// A size of 10 moves a Middle text's baseline 3.6 pixels below its point.
double baselineShift(const Text &text)
{
    return text.baseline == Baseline::Middle ? 0.36 * text.size : 0.0;
}

} // namespace figure
