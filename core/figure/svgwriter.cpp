/*
 * Turns a Figure into a standalone SVG document, as UTF-8 bytes. toSvg writes the root element,
 * the title and a white background, then visits the items in order, and the type of each picks the
 * matching write overload. The overloads append to one shared byte array through small helpers for
 * numbers, attributes, escaped text and paint. Rasters are embedded as PNG data inside the
 * document, so the result refers to no other image file.
 */
#include "core/figure/svgwriter.h"

#include "core/figure/rasterpng.h"

#include <cmath>

namespace figure {
namespace {

// Coordinates to a hundredth of a pixel, without trailing zeros.
void number(QByteArray &out, double value)
{
    // NaN and infinity have no valid form in an SVG number, and rounding them to an integer would
    // give an unspecified result.
    if (!std::isfinite(value))
        value = 0;
    // Rounding to whole hundredths first means that a tiny negative such as -0.004 becomes 0 and
    // gets no minus sign.
    const long long hundredths = std::llround(value * 100.0);
    if (hundredths < 0)
        out += '-';
    // -1.05 becomes -105, so whole is 1 and part is 5, written as "-1.05"; 1.5 has part 50 and
    // drops its last digit.
    const unsigned long long whole = std::llabs(hundredths) / 100, part = std::llabs(hundredths) % 100;
    out += QByteArray::number(whole);
    if (part != 0) {
        out += '.';
        out += char('0' + part / 10);
        if (part % 10 != 0)
            out += char('0' + part % 10);
    }
}

void attribute(QByteArray &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    number(out, value);
    out += '"';
}

// Makes text fit for element content. Tab is the one control character kept, so line breaks turn
// into spaces too.
void escaped(QByteArray &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                out += ' ';
            else
                out += QString(c).toUtf8();
        }
    }
}

// Leaves out what SVG assumes anyway: full opacity, no stroke and a stroke width of 1. Opacities
// go through number() and so keep two decimals.
void paint(QByteArray &out, const Paint &p)
{
    if (p.fill.visible()) {
        out += " fill=\"" + p.fill.hex().toLatin1() + '"';
        if (p.fill.a != 255)
            attribute(out, "fill-opacity", p.fill.opacity());
    } else {
        // Must be written out, because a shape without a fill attribute is painted black.
        out += " fill=\"none\"";
    }
    if (p.stroke.visible()) {
        out += " stroke=\"" + p.stroke.hex().toLatin1() + '"';
        if (p.stroke.a != 255)
            attribute(out, "stroke-opacity", p.stroke.opacity());
        if (p.strokeWidth != 1)
            attribute(out, "stroke-width", p.strokeWidth);
    }
}

// A shape's closing, with its hover text when it has one.
void close(QByteArray &out, const char *element, const QString &title)
{
    // The caller has left its start tag open. Without a title the element closes itself; with one
    // it needs an end tag, so the element name must match the one opened.
    if (title.isEmpty()) {
        out += "/>\n";
        return;
    }
    out += "><title>";
    escaped(out, title);
    out += "</title></";
    out += element;
    out += ">\n";
}

void point(QByteArray &out, Point p)
{
    number(out, p.x);
    out += ' ';
    number(out, p.y);
}

void write(QByteArray &out, const Path &path)
{
    out += "<path d=\"";
    // The points used depend on the step: one for a move or line, two for a quadratic curve, three
    // for a cubic, with control points before the end point, and none for a close.
    for (const Path::Segment &s : path.segments) {
        switch (s.step) {
        case Path::Step::Move: out += 'M'; point(out, s.p[0]); break;
        case Path::Step::Line: out += 'L'; point(out, s.p[0]); break;
        case Path::Step::Quad:
            out += 'Q';
            point(out, s.p[0]);
            out += ' ';
            point(out, s.p[1]);
            break;
        case Path::Step::Cubic:
            out += 'C';
            point(out, s.p[0]);
            out += ' ';
            point(out, s.p[1]);
            out += ' ';
            point(out, s.p[2]);
            break;
        case Path::Step::Close: out += 'Z'; break;
        }
    }
    out += '"';
    paint(out, path.paint);
    close(out, "path", path.title);
}

void write(QByteArray &out, const Rect &rect)
{
    out += "<rect";
    attribute(out, "x", rect.x);
    attribute(out, "y", rect.y);
    attribute(out, "width", rect.width);
    attribute(out, "height", rect.height);
    paint(out, rect.paint);
    close(out, "rect", rect.title);
}

void write(QByteArray &out, const Circle &circle)
{
    out += "<circle";
    attribute(out, "cx", circle.centre.x);
    attribute(out, "cy", circle.centre.y);
    attribute(out, "r", circle.radius);
    paint(out, circle.paint);
    close(out, "circle", circle.title);
}

void write(QByteArray &out, const Text &text)
{
    // SVG's y is the text's baseline, so other vertical alignments are reached by shifting it.
    const double y = text.at.y + baselineShift(text);
    out += "<text";
    attribute(out, "x", text.at.x);
    attribute(out, "y", y);
    attribute(out, "font-size", text.size);
    if (text.anchor != Anchor::Start)
        out += text.anchor == Anchor::Middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    if (text.bold)
        out += " font-weight=\"bold\"";
    // Black is SVG's default fill for text and is left out.
    if (text.colour != Colour::rgb(0x000000)) {
        out += " fill=\"" + text.colour.hex().toLatin1() + '"';
        if (text.colour.a != 255)
            attribute(out, "fill-opacity", text.colour.opacity());
    }
    // Turns about the text's own position, not the shifted baseline, so that the shift rotates
    // with the text and the alignment holds at any angle.
    if (text.rotation != 0) {
        out += " transform=\"rotate(";
        number(out, text.rotation);
        out += ' ';
        number(out, text.at.x);
        out += ' ';
        number(out, text.at.y);
        out += ")\"";
    }
    out += '>';
    if (!text.title.isEmpty()) {
        out += "<title>";
        escaped(out, text.title);
        out += "</title>";
    }
    escaped(out, text.text);
    out += "</text>\n";
}

void write(QByteArray &out, const Raster &raster)
{
    const QByteArray png = rasterPng(raster);
    // A raster that can't be encoded is left out, and the rest of the figure is still written.
    if (png.isEmpty())
        return;
    out += "<image";
    attribute(out, "x", raster.x);
    attribute(out, "y", raster.y);
    attribute(out, "width", raster.width);
    attribute(out, "height", raster.height);
    // Cells stay sharp squares, however far the viewer zooms in.
    out += " preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" style=\"image-rendering:pixelated\""
           " href=\"data:image/png;base64,";
    out += png.toBase64();
    out += "\"/>\n";
}

} // namespace

QByteArray toSvg(const Figure &figure)
{
    QByteArray out;
    // A rough guess at the final size to save reallocations; the array grows past it when needed,
    // as with embedded images.
    out.reserve(int(64 * figure.items.size()) + 512);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    attribute(out, "width", figure.width);
    attribute(out, "height", figure.height);
    out += " viewBox=\"0 0 ";
    number(out, figure.width);
    out += ' ';
    number(out, figure.height);
    out += "\" font-family=\"";
    out += FontFamily;
    out += ", Arial, Helvetica, sans-serif\">\n";
    if (!figure.title.isEmpty()) {
        out += "<title>";
        escaped(out, figure.title);
        out += "</title>\n";
    }
    // SVG paints in document order, so the background has to come before the items.
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // The items' order is also their stacking order, later ones covering earlier ones.
    for (const Item &item : figure.items)
        std::visit([&out](const auto &shape) { write(out, shape); }, item);
    out += "</svg>\n";
    return out;
}

} // namespace figure
