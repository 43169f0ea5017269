#pragma once

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// A figure as a list of shapes and texts in CSS pixels (96 per inch), y
// pointing down. Builders (circularfigure.h, heatmapfigure.h, chartfigure.h)
// fill it; writers turn it into SVG text (svgwriter.h) or PDF and PNG
// (cairowriter.h), so every format shows the same drawing.
namespace figure {

struct Colour
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    static constexpr Colour rgb(std::uint32_t hex, std::uint8_t alpha = 255)
    {
        return Colour{std::uint8_t(hex >> 16), std::uint8_t(hex >> 8), std::uint8_t(hex), alpha};
    }
    static constexpr Colour none() { return Colour{0, 0, 0, 0}; }
    bool visible() const { return a > 0; }
    double opacity() const { return a / 255.0; }
    QString hex() const; // "#rrggbb"
    bool operator==(const Colour &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Colour &o) const { return !(*this == o); }
};

struct Point
{
    double x = 0, y = 0;
};

// How a shape is filled and outlined; an invisible colour draws nothing.
struct Paint
{
    Colour fill = Colour::none();
    Colour stroke = Colour::none();
    double strokeWidth = 1;
};

struct Path
{
    enum class Step { Move, Line, Quad, Cubic, Close };
    struct Segment
    {
        Step step = Step::Move;
        Point p[3]; // Move, Line: p[0]; Quad: control p[0], end p[1]; Cubic: p[0], p[1], end p[2]
    };
    std::vector<Segment> segments;
    Paint paint;
    QString title; // shown on hover where the format allows (SVG)

    Path &moveTo(Point p);
    Path &lineTo(Point p);
    Path &quadTo(Point control, Point end);
    Path &cubicTo(Point c1, Point c2, Point end);
    Path &close();
};

struct Rect
{
    double x = 0, y = 0, width = 0, height = 0;
    Paint paint;
    QString title;
};

struct Circle
{
    Point centre;
    double radius = 0;
    Paint paint;
    QString title;
};

enum class Anchor { Start, Middle, End };
enum class Baseline { Alphabetic, Middle };

struct Text
{
    Point at;
    QString text;
    double size = 10; // font size in pixels
    Colour colour = Colour::rgb(0x000000);
    Anchor anchor = Anchor::Start;
    Baseline baseline = Baseline::Alphabetic;
    double rotation = 0; // degrees, clockwise, about `at`
    bool bold = false;
    QString title;
};

// Cells of one colour each, row by row, drawn as sharp squares scaled to the
// rectangle: matrices, carpets and colour bars, compact in every format.
struct Raster
{
    double x = 0, y = 0, width = 0, height = 0;
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> cells; // rows * columns indices into the palette
    std::vector<Colour> palette;     // at most 256 colours
};

using Item = std::variant<Path, Rect, Circle, Text, Raster>;

struct Figure
{
    double width = 0, height = 0;
    QString title; // what the figure shows, for the file's metadata
    std::vector<Item> items;

    template<typename T>
    T &add(T item)
    {
        items.emplace_back(std::move(item));
        return std::get<T>(items.back());
    }
};

// The font every writer names: DejaVu Sans, which Debian's fonts and most
// systems have; SVG viewers fall back to the sans-serif they have.
extern const char *const FontFamily;

// The width of `text` set in DejaVu Sans at `size` pixels, from the font's
// advance widths (characters outside ASCII count as 0.6 em); figures lay out
// their labels with it, so that the layout does not depend on the machine.
double textWidth(const QString &text, double size, bool bold = false);

// How far below its anchor point a text's baseline lies, the same in every
// writer (the centre of DejaVu Sans's capitals for Baseline::Middle).
double baselineShift(const Text &text);

} // namespace figure
