/*
 * Encodes images as PNG in memory with libpng, either a palette raster of one byte per cell or
 * 32-bit pixels reduced to RGB. Both functions check their input first, then set up libpng, write
 * the header chunks, the rows and the end, and return the bytes collected by a shared write
 * callback. libpng reports errors by jumping back to the setjmp point, where its structures are
 * freed and an empty array is returned, so callers test for emptiness.
 */
#include "core/figure/rasterpng.h"

#include <png.h>

#include <cmath>
#include <csetjmp>

namespace figure {
namespace {

// libpng calls this for each piece of output; the pointer given to png_set_write_fn is the array
// to append to.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char *>(data), int(length));
}

// The array needs no flushing, but with a null callback libpng would fall back to its default,
// which treats the pointer as a FILE.
void noFlush(png_structp) {}

} // namespace

QByteArray rasterPng(const Raster &raster)
{
    // Widened before multiplying, so that a large grid doesn't overflow int.
    const size_t count = size_t(raster.columns) * size_t(raster.rows);
    if (raster.columns <= 0 || raster.rows <= 0 || raster.cells.size() != count || raster.palette.empty()
        || raster.palette.size() > 256)
        return QByteArray();
    // A cell is an index into the palette, so a single one out of range rejects the whole raster.
    for (const std::uint8_t cell : raster.cells) {
        if (cell >= raster.palette.size())
            return QByteArray();
    }
    // Everything with a destructor is made before libpng may jump back on an error.
    QByteArray out;
    std::vector<png_color> colours;
    std::vector<png_byte> alpha;
    volatile bool translucent = false;
    for (const Colour &c : raster.palette) {
        colours.push_back(png_color{c.r, c.g, c.b});
        alpha.push_back(c.a);
        translucent = translucent || c.a != 255;
    }
    std::vector<png_byte> row(size_t(raster.columns));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either structure could not be made, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return QByteArray();
    }
    // Reached a second time when a later libpng call fails; whatever is already in the output is
    // dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(png, &out, &appendBytes, &noFlush);
    // The smallest bit depth whose indices cover the palette: 5 colours need 4 bits, 17 need 8.
    const int depth = raster.palette.size() <= 2 ? 1 : raster.palette.size() <= 4 ? 2 : raster.palette.size() <= 16 ? 4 : 8;
    png_set_IHDR(png, info, png_uint_32(raster.columns), png_uint_32(raster.rows), depth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (translucent)
        png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // The rows hold one byte per cell; below 8 bits libpng has to pack several cells into each
    // byte itself.
    if (depth < 8)
        png_set_packing(png);
    for (int r = 0; r < raster.rows; ++r) {
        const std::uint8_t *cells = raster.cells.data() + size_t(r) * size_t(raster.columns);
        std::copy(cells, cells + raster.columns, row.begin());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray imagePng(const unsigned char *pixels, int width, int height, int stride, int dpi)
{
    // The stride is in bytes and may exceed 4 * width, as rows can be padded.
    if (!pixels || width <= 0 || height <= 0 || stride < 4 * width)
        return QByteArray();
    QByteArray out;
    std::vector<png_byte> row(size_t(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return QByteArray();
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(png, &out, &appendBytes, &noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores resolution per metre: 300 dpi becomes 300 / 0.0254, rounded to 11811.
    const auto perMetre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int r = 0; r < height; ++r) {
        const auto *source = reinterpret_cast<const std::uint32_t *>(pixels + size_t(r) * size_t(stride));
        for (int c = 0; c < width; ++c) {
            // Read as a whole 32-bit value, so the shifts find the channels whatever the byte
            // order: 0xFF102030 gives 0x10, 0x20, 0x30, and the alpha in the top byte is lost.
            const std::uint32_t p = source[c];
            row[size_t(c) * 3] = png_byte(p >> 16);
            row[size_t(c) * 3 + 1] = png_byte(p >> 8);
            row[size_t(c) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace figure
