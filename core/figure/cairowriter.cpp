/*
 * Renders a Figure with cairo and returns the finished file as bytes, or an error text. toPdf and
 * toPng check the size, create a surface, scale the context from figure pixels to the output's
 * units and hand over to drawAll, which sends each item to the draw overload of its type. Paths,
 * rectangles and circles end in fillAndStroke, which uses up the context's path; texts and rasters
 * change the transformation and undo it with save and restore. PDF bytes arrive through a callback
 * as cairo writes them, PNG bytes come from imagePng once drawing is over.
 */
#include "core/figure/cairowriter.h"

#include "core/figure/rasterpng.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>

namespace figure {
namespace {

constexpr double PixelsPerInch = 96.0;

// Cairo calls this with each piece of the PDF. The closure is the QByteArray given to
// cairo_pdf_surface_create_for_stream, which must outlive the surface.
cairo_status_t appendBytes(void *closure, const unsigned char *data, unsigned int length)
{
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), int(length));
    return CAIRO_STATUS_SUCCESS;
}

void source(cairo_t *cr, const Colour &c)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Expects the shape as the context's current path and leaves that path empty. The fill goes first,
// so the outline stays visible over its whole width.
void fillAndStroke(cairo_t *cr, const Paint &paint)
{
    if (paint.fill.visible()) {
        source(cr, paint.fill);
        // cairo_fill drops the path, so it is preserved while a stroke still needs it.
        if (paint.stroke.visible())
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (paint.stroke.visible()) {
        source(cr, paint.stroke);
        cairo_set_line_width(cr, paint.strokeWidth);
        cairo_stroke(cr);
    }
    // Matters for a shape with neither fill nor stroke, whose path would otherwise join the next
    // one.
    cairo_new_path(cr);
}

void draw(cairo_t *cr, const Path &path)
{
    // The end of the last segment, which a Quad needs as its starting point.
    Point current;
    for (const Path::Segment &s : path.segments) {
        switch (s.step) {
        case Path::Step::Move:
            cairo_move_to(cr, s.p[0].x, s.p[0].y);
            current = s.p[0];
            break;
        case Path::Step::Line:
            cairo_line_to(cr, s.p[0].x, s.p[0].y);
            current = s.p[0];
            break;
        case Path::Step::Quad: {
            // cairo has cubic curves only: the quadratic's exact cubic form.
            const Point c = s.p[0], e = s.p[1];
            // Each inner control point lies two thirds of the way from an end to the quadratic's
            // control point: from 0 to 6 with control 3, they are 2 and 4.
            cairo_curve_to(cr, current.x + 2.0 / 3.0 * (c.x - current.x), current.y + 2.0 / 3.0 * (c.y - current.y),
                           e.x + 2.0 / 3.0 * (c.x - e.x), e.y + 2.0 / 3.0 * (c.y - e.y), e.x, e.y);
            current = e;
            break;
        }
        case Path::Step::Cubic:
            cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
            current = s.p[2];
            break;
        case Path::Step::Close:
            cairo_close_path(cr);
            break;
        }
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    fillAndStroke(cr, path.paint);
}

void draw(cairo_t *cr, const Rect &rect)
{
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    fillAndStroke(cr, rect.paint);
}

void draw(cairo_t *cr, const Circle &circle)
{
    // Without a new sub-path, cairo_arc would first add a line from an existing current point to
    // the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, circle.centre.x, circle.centre.y, circle.radius, 0, 2 * M_PI);
    fillAndStroke(cr, circle.paint);
}

void draw(cairo_t *cr, const Text &text)
{
    if (text.text.isEmpty())
        return;
    const QByteArray utf8 = text.text.toUtf8();
    cairo_save(cr);
    cairo_select_font_face(cr, FontFamily, CAIRO_FONT_SLANT_NORMAL,
                           text.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, text.size);
    // The origin moves to text.at before the rotation, so the text turns about that point and the
    // shifts below follow the turned baseline.
    cairo_translate(cr, text.at.x, text.at.y);
    if (text.rotation != 0)
        cairo_rotate(cr, text.rotation * M_PI / 180.0);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, utf8.constData(), &extents);
    // For an advance of 40 the text starts at 0, -20 or -40 from its anchor point. The font and
    // size must be set before measuring.
    const double dx = text.anchor == Anchor::Start ? 0.0
                      : text.anchor == Anchor::Middle ? -extents.x_advance / 2 : -extents.x_advance;
    cairo_move_to(cr, dx, baselineShift(text));
    source(cr, text.colour);
    cairo_show_text(cr, utf8.constData());
    cairo_restore(cr);
}

void draw(cairo_t *cr, const Raster &raster)
{
    // The loops below index the cells without further checks, so a raster whose cell count does
    // not match its rows and columns is left out.
    if (raster.columns <= 0 || raster.rows <= 0
        || raster.cells.size() != size_t(raster.columns) * size_t(raster.rows))
        return;
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.columns, raster.rows);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    unsigned char *data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int r = 0; r < raster.rows; ++r) {
        auto *row = reinterpret_cast<std::uint32_t *>(data + size_t(r) * size_t(stride));
        for (int c = 0; c < raster.columns; ++c) {
            const std::uint8_t index = raster.cells[size_t(r) * size_t(raster.columns) + size_t(c)];
            // An index beyond the palette gives a transparent cell.
            const Colour colour = index < raster.palette.size() ? raster.palette[index] : Colour::none();
            // Premultiplied ARGB, as cairo stores it.
            const auto pre = [&](std::uint8_t v) { return std::uint32_t((v * colour.a + 127) / 255); };
            // Adding 127 before the division rounds to the nearest value: 200 at alpha 128 is
            // 25727 / 255, stored as 100.
            row[c] = (std::uint32_t(colour.a) << 24) | (pre(colour.r) << 16) | (pre(colour.g) << 8) | pre(colour.b);
        }
    }
    // Cairo has to be told that pixels changed outside its own calls, as it had to be flushed
    // before them.
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_translate(cr, raster.x, raster.y);
    // One image pixel becomes one cell: 10 columns over a width of 50 give cells 5 wide.
    cairo_scale(cr, raster.width / raster.columns, raster.height / raster.rows);
    cairo_set_source_surface(cr, image, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source. A smoothing filter
    // would blend the colours of neighbouring cells.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, raster.columns, raster.rows);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

// Items are drawn in their order on a white page, so later ones cover earlier ones.
void drawAll(cairo_t *cr, const Figure &figure)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Item &item : figure.items)
        std::visit([cr](const auto &shape) { draw(cr, shape); }, item);
}

QString failure(cairo_status_t status)
{
    return QStringLiteral("the figure could not be drawn: %1").arg(QString::fromUtf8(cairo_status_to_string(status)));
}

struct SurfaceDeleter
{
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter
{
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// NaN already fails the comparisons; infinity passes them and needs isfinite.
bool hasSize(const Figure &figure)
{
    return figure.width >= 1 && figure.height >= 1 && std::isfinite(figure.width) && std::isfinite(figure.height);
}

} // namespace

Rendered toPdf(const Figure &figure)
{
    Rendered out;
    if (!hasSize(figure)) {
        out.error = QStringLiteral("the figure is empty");
        return out;
    }
    // PDF pages are measured in points: a figure 800 pixels wide makes a page 600 points wide.
    const double points = 72.0 / PixelsPerInch;
    {
        Surface surface(cairo_pdf_surface_create_for_stream(&appendBytes, &out.bytes, figure.width * points,
                                                            figure.height * points));
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Weftmap");
        if (!figure.title.isEmpty())
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, figure.title.toUtf8().constData());
        Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), points, points);
        drawAll(cr.get(), figure);
        cairo_show_page(cr.get());
        // A cairo context keeps its first error, so one check after drawing covers the calls
        // before it. It is read before the context is released.
        const cairo_status_t status = cairo_status(cr.get());
        cr.reset();
        // Finishing writes the rest of the PDF through appendBytes, so the bytes are complete only
        // after it, and a late write error shows in the surface's status.
        cairo_surface_finish(surface.get());
        if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            out.error = failure(status != CAIRO_STATUS_SUCCESS ? status : cairo_surface_status(surface.get()));
            out.bytes.clear();
        }
    }
    return out;
}

Rendered toPng(const Figure &figure, int dpi)
{
    Rendered out;
    if (!hasSize(figure)) {
        out.error = QStringLiteral("the figure is empty");
        return out;
    }
    if (dpi < MinimumDpi || dpi > MaximumDpi) {
        out.error = QStringLiteral("the resolution %1 dpi is outside %2 to %3 dpi").arg(dpi).arg(MinimumDpi).arg(MaximumDpi);
        return out;
    }
    const double scale = dpi / PixelsPerInch;
    // Rounded up so that no part of a pixel is lost at the edge: a width of 301 at 144 dpi is
    // 451.5, hence 452. The sizes stay doubles until the limit is checked, as a huge one would not
    // fit an int.
    const double width = std::ceil(figure.width * scale), height = std::ceil(figure.height * scale);
    // cairo images are at most 32767 pixels a side.
    if (width > 32767 || height > 32767) {
        out.error = QStringLiteral("%1 x %2 pixels are too many for one image; choose a lower resolution")
                        .arg(width)
                        .arg(height);
        return out;
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        out.error = failure(cairo_surface_status(surface.get()));
        return out;
    }
    {
        Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), scale, scale);
        drawAll(cr.get(), figure);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            out.error = failure(cairo_status(cr.get()));
            return out;
        }
    }
    // Pending drawing must reach the pixel memory before imagePng reads it directly.
    cairo_surface_flush(surface.get());
    out.bytes = imagePng(cairo_image_surface_get_data(surface.get()), int(width), int(height),
                         cairo_image_surface_get_stride(surface.get()), dpi);
    if (out.bytes.isEmpty())
        out.error = QStringLiteral("the PNG image could not be encoded");
    return out;
}

} // namespace figure
