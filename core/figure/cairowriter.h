#pragma once

#include "core/figure/figure.h"

#include <QByteArray>
#include <QString>

// PDF and PNG of a figure, rendered by cairo (Debian's libcairo2): vector PDF
// with the texts as text in embedded DejaVu Sans, PNG at any resolution;
// cairo draws without a GUI library, so the batch tool can render too.
namespace figure {

constexpr int MinimumDpi = 72;
constexpr int MaximumDpi = 1200;

struct Rendered
{
    QByteArray bytes;
    QString error; // empty when bytes hold the file

    bool ok() const { return error.isEmpty(); }
};

// One page of the figure's size (96 pixels to the inch).
Rendered toPdf(const Figure &figure);

// The figure at `dpi` (MinimumDpi to MaximumDpi) on white, the resolution
// recorded in the file.
Rendered toPng(const Figure &figure, int dpi);

} // namespace figure
