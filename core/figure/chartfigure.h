#pragma once

#include "core/figure/figure.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>
#include <vector>

// Values over an axis: features over the segments, a value per subject or per
// region, one quantity against another. Axes get "nice" ticks (1, 2 or 5
// times a power of ten).
namespace figure {

struct Series
{
    enum class Kind { Line, Points, Bars };
    QString name;
    Kind kind = Kind::Line;
    std::vector<double> x, y; // x: positions; with categories, the category index
    int colour = 0;           // groupColour(colour)
};

struct ChartContent
{
    QString title;
    QString xLabel, yLabel;
    QStringList categories;   // x as named categories (segments, subjects), or empty for numbers
    std::vector<Series> series;
    double plotWidth = 480, plotHeight = 200;
    double referenceY = NAN;  // a dashed line (a threshold), when finite
    bool zeroLine = false;    // a line at y = 0
    QStringList notes;
};

Figure chartFigure(const ChartContent &content);

// The data: `x,<series>...` one row per x (the categories by name), or for
// number axes `series,x,y` one row per point.
QByteArray chartCsv(const ChartContent &content);

// Ticks from low to high at a step of 1, 2 or 5 times a power of ten, about
// `count` of them; the range widened to whole steps.
std::vector<double> niceTicks(double low, double high, int count = 5);

} // namespace figure
