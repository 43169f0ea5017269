#pragma once

#include <QColor>
#include <QString>

// What the browser knows about one element of the matrix on show.
struct MatrixCell
{
    double value = 0.0;
    QString text;   // the value as the status bar shows it
    QColor colour;  // colorForValue(value)
};
