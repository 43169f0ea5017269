/*
 * Works out on request how one edge of the plot looks and whether it shows, from the edge's own
 * value and the EdgeStyle it points to. A width runs from the value through EdgeStyle::widthFor to
 * penWidthFor. Pens are layered: restPen gives the look the settings ask for, storedPen puts the
 * fading over it, and pen puts the highlight over that. The edge keeps only a pointer to its
 * style, so the style must outlive it, and a change there shows at the next call.
 */
#include "views/circular/circularedge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int penWidthFor(double width)
{
    // Written as a negated test so that NaN, which fails every comparison, gives 0 as well; 4.25
    // becomes 4 and 0.73 becomes 0.
    if (!(width > 0.0))
        return 0;
    return width >= 32767.0 ? 32767 : static_cast<int>(width); // QPen takes no wider
}

double EdgeStyle::widthFor(double value) const
{
    return useWeights ? static_cast<double>(thicknessMultiplier) * widthScale * value
                      : static_cast<double>(fixedThickness);
}

QColor EdgeStyle::restColorFor(const CircularEdge &edge) const
{
    if (edge.isOnTree())
        return treeColor();
    if (!colorizeEdges)
        return defaultColor();
    QColor colour = edge.cmapColor();
    colour.setAlpha(colouredAlpha);
    return colour;
}

bool EdgeStyle::withinStrongest(const CircularEdge &edge) const
{
    // Ranks start at 0, so strongest = 3 keeps the ranks 0, 1 and 2.
    return strongest <= 0 || edge.isOnTree() || edge.rank() < strongest;
}

bool EdgeStyle::inRange(double value) const
{
    return !rangeApplied || std::isnan(value) || (lower < value && value < upper);
}

CircularEdge::CircularEdge(const EdgeStyle *style, double value, int from, int to, bool onTree, const QColor &cmapColor,
                           QPointF from_, QPointF middle, QPointF to_)
    : style(style)
    , points{from_, middle, to_}
    , edgeValue(value)
    , fromNode(from)
    , toNode(to)
    , cmap(cmapColor)
    , onTree(onTree)
{
}

QPointF CircularEdge::at(int i) const
{
    return i >= 0 && i < 3 ? points[i] : QPointF();
}

double CircularEdge::penWidth() const
{
    return style->widthFor(edgeValue);
}

int CircularEdge::treeCoreWidth() const
{
    return std::max(style->thinTree ? 1 : 2, penWidthFor(penWidth()));
}

int CircularEdge::treeRimWidth() const
{
    return treeCoreWidth() + 2;
}

bool CircularEdge::hasThinTree() const
{
    return style->thinTree;
}

QColor CircularEdge::restColor() const
{
    return style->restColorFor(*this);
}

QPen CircularEdge::restPen() const
{
    return QPen(QBrush(restColor()), penWidthFor(penWidth()), Qt::SolidLine);
}

QPen CircularEdge::storedPen() const
{
    if (style->faded && !onTree)
        return QPen(QBrush(EdgeStyle::fadedColor()), penWidthFor(penWidth()), Qt::SolidLine);
    return restPen();
}

QPen CircularEdge::pen() const
{
    // Compares addresses, so a copy of the hovered edge is not the highlighted one; a tree edge
    // keeps its stored pen.
    if (style->highlighted == this && !onTree)
        return QPen(QBrush(EdgeStyle::highlightColor()), penWidthFor(penWidth()), Qt::SolidLine);
    return storedPen();
}

bool CircularEdge::isFilteredOut() const
{
    return !style->inRange(edgeValue);
}

bool CircularEdge::isVisible() const
{
    return !isFilteredOut() && style->withinStrongest(*this)
        && (style->isolatedNode < 0 || touches(style->isolatedNode));
}

// Compares the key's text, not its address, so key must be a terminated string and not null. "pen"
// answers with storedPen, so the hover's blue does not appear here.
QVariant CircularEdge::property(const char *key) const
{
    const auto is = [key](const char *name) { return std::strcmp(key, name) == 0; };
    if (is("value"))
        return edgeValue;
    if (is("pen-width"))
        return penWidth();
    if (is("cmap-color"))
        return cmapColor();
    if (is("default-color"))
        return EdgeStyle::defaultColor();
    if (is("pen"))
        return storedPen();
    if (is("fadein-pen"))
        return restPen();
    if (is("emitting-from"))
        return fromNode;
    if (is("emitting-to"))
        return toNode;
    if (is("mst_sig"))
        return onTree ? QVariant(true) : QVariant();
    if (is("filtered-out"))
        return style->rangeApplied ? QVariant(isFilteredOut()) : QVariant();
    return {};
}
