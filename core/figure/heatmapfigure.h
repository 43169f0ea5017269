#pragma once

#include "core/figure/colours.h"
#include "core/figure/figure.h"
#include "core/figure/nodegroups.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>
#include <vector>

// Values on a grid of coloured cells with a colour bar: connectivity matrices
// (rows and columns the nodes, grouped into network blocks), carpet plots
// (nodes by volumes, the conditions as a band above) and features by segment.
//
// Rows are drawn in group order with a line between groups and a coloured
// strip naming each group on the left (and, for a square matrix, on top).
// Row labels are set when a row is at least 6 pixels high (at up to 10 px);
// otherwise a grouped figure names its groups beside their strips, and an
// ungrouped one labels every k-th row, k the smallest step that leaves 7
// pixels per label. Column labels follow the same rule.
namespace figure {

// A trace drawn above the cells, one value per column (framewise
// displacement over the volumes), with marks under chosen columns.
struct Trace
{
    QString name;
    std::vector<double> values;  // one per column
    double threshold = NAN;      // a dashed line, when finite
    std::vector<bool> marked;    // columns marked (censored), one per column or empty
    QString markName;
};

struct HeatmapContent
{
    QString title;
    int rows = 0, columns = 0;
    std::vector<double> values;  // rows x columns, row by row
    QStringList rowLabels, columnLabels;
    QStringList rowGroups;       // one per row (networks), or empty
    bool square = false;         // a matrix: columns are the rows, grouped and ordered alike
    QStringList columnBands;     // one category per column (conditions), or empty
    ColourScale scale;
    double cellWidth = 4, cellHeight = 4;
    QString xLabel, yLabel;
    std::vector<Trace> traces;   // above the cells
    bool groupLegend = true;     // the groups' names under the grid (small multiples leave it out)
    QStringList notes;
};

struct HeatmapFigure
{
    Figure figure;
    NodeGroups groups;           // of the rows
};

HeatmapFigure heatmapFigure(const HeatmapContent &content);

// The cells as drawn: a header of the column labels, then one row per drawn
// row, its label first; values with 9 significant digits.
QByteArray heatmapCsv(const HeatmapContent &content, const HeatmapFigure &figure);

} // namespace figure
