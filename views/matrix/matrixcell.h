#pragma once

#include <QColor>

// What the browser knows about one element of the matrix on show.
struct MatrixCell
{
    double value = 0.0;
    QRgb colour = 0; // colorForValue(value), or the filtered-out grey
    float unfiltered = 0.0f; // before the filter
    bool filteredOut = false;
};
