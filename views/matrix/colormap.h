#pragma once

#include <QColor>

// The value colour map shared by the matrix table, its overview and legend and
// the circular plot. It maps the raw value (no normalisation), so one value has
// one colour in every condition and every subject: roughly dark blue at -1,
// light green at 0, dark red at 1, black beyond a magnitude of 1.25 and for NaN.

// One channel of the map: a trapezoid of height 1 on (-0.75, 0.75].
float colorChannel(float t);

// Red, green and blue are the channel at x - 0.5, x and x + 0.5; alpha is 1.
QColor colorForValue(double x);

// The same colour as colorForValue(x).rgb(), without building a QColor: the
// browser colours up to 160,000 elements on every switch.
QRgb rgbForValue(double x);
