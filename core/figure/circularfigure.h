#pragma once

#include "core/figure/colours.h"
#include "core/figure/figure.h"
#include "core/figure/nodegroups.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>
#include <vector>

// The circular figure for papers: nodes on a circle grouped and coloured by
// network, the strongest edges (or those above a threshold) as curves
// coloured by value with a colour bar.
//
// Curves: an edge within a network is a quadratic curve whose control point
// moves from the chord's middle towards the centre as the angular distance
// grows (share d / pi of the way), so neighbours are joined by short, nearly
// straight chords and never by loops. An edge between two networks is bundled:
// a cubic curve through the two networks' hubs (points at 0.45 of the radius
// in the direction of each network's middle), drawn in by a share that grows
// with the angular distance (0.9 at a quarter circle and beyond).
//
// Labels: each takes the arc its node has on the circle, at 0.8 of it as font
// size, from 7 to 11 pixels. Where even 7 pixels do not fit (some 250 nodes
// and more at the default radius), labels are thinned: the nodes with drawn
// edges come first (strongest first), then the others in circle order, and a
// label is set only where it keeps 8.75 pixels of arc from every label set.
// Labels longer than 20 characters are cut to 19 and end in "…"; the full
// names are in the nodes table (circularNodesCsv) and in each label's hover text.
namespace figure {

struct Edge
{
    int i = 0, j = 0;
    double value = 0;
};

struct CircularContent
{
    QString title;
    QStringList labels;        // one per node
    QStringList networks;      // one per node, or empty (no groups)
    std::vector<Edge> edges;   // the candidates; NaN and 0 are never drawn
    int strongest = 0;         // keep the N largest |value|; 0: no limit
    double threshold = NAN;    // keep |value| >= threshold; NaN: no limit
    QString valueName = QStringLiteral("value");
    bool hasScale = false;     // use `scale`; else ColourScale::forValues of the kept edges
    ColourScale scale;
    double radius = 300;
    QStringList notes;         // lines under the legend
};

struct CircularFigure
{
    Figure figure;
    NodeGroups groups;
    std::vector<Edge> drawn;        // weakest first, as drawn
    std::vector<bool> labelShown;   // per node
    std::vector<double> angles;     // per node, radians from 3 o'clock, clockwise
    ColourScale scale;
};

// The edges a content keeps: finite, non-zero, within the limits, strongest
// first (ties by i, then j); each edge once (i < j after the swap).
std::vector<Edge> keptEdges(const CircularContent &content);

CircularFigure circularFigure(const CircularContent &content);

// The figure's data: one row per drawn edge, `i,j,node_i,node_j,network_i,network_j,<valueName>`,
// strongest first, values with 9 significant digits.
QByteArray circularEdgesCsv(const CircularContent &content, const CircularFigure &figure);

// The nodes as drawn: `node,index,label,network,angle_degrees,label_shown`, in circle order.
QByteArray circularNodesCsv(const CircularContent &content, const CircularFigure &figure);

} // namespace figure
