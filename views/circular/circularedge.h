#pragma once

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QVariant>

class EdgeStyle;

// One edge of the circular plot. It holds what the matrix gave it (value,
// nodes, curve, colour-map colour); everything that follows from the plot's
// settings and state (width, pen, visibility) is read through the style it
// belongs to, so restyling, fading and filtering a plot of 80,000 edges touch
// no edge at all.
//
// The edge's named attributes read as they always did:
//   "value", "pen-width", "cmap-color", "default-color", "pen", "fadein-pen",
//   "emitting-from", "emitting-to", "mst_sig" (tree edges only) and
//   "filtered-out" (once a display range was applied).
class CircularEdge
{
public:
    CircularEdge(const EdgeStyle *style, double value, int from, int to, bool onTree, const QColor &cmapColor, QPointF from_,
                 QPointF middle, QPointF to_);

    // The named attribute `key`; an invalid variant for one the edge does not carry.
    QVariant property(const char *key) const;

    double value() const { return edgeValue; }
    int from() const { return fromNode; }
    int to() const { return toNode; }
    bool isOnTree() const { return onTree; }
    // Place among the plot's ordinary edges by |value|, 0 for the strongest; NaN last.
    int rank() const { return strengthRank; }
    void setRank(int rank) { strengthRank = rank; }
    bool touches(int node) const { return fromNode == node || toNode == node; }
    const QColor &cmapColor() const { return cmap; }

    // The curve's three points in plot coordinates: node `from`, the middle
    // (which the curve passes through), node `to`.
    int count() const { return 3; }
    QPointF at(int i) const;

    // Width before rounding, as the settings give it.
    double penWidth() const;
    // The pen stored for the edge outside a hover, and the faded one during it.
    QPen storedPen() const;
    // The pen the edge is drawn with now (blue while it is the hovered one).
    QPen pen() const;
    // A tree edge's core and its dark rim around it, in whole pixels.
    int treeCoreWidth() const;
    int treeRimWidth() const;
    bool hasThinTree() const;
    // The pen a hover's end restores, and its colour.
    QPen restPen() const;
    QColor restColor() const;
    bool isFilteredOut() const;
    bool isVisible() const;

private:
    const EdgeStyle *style;
    QPointF points[3];
    double edgeValue;
    int fromNode;
    int toNode;
    QColor cmap;
    bool onTree;
    int strengthRank = 0;
};

// The settings and the transient state shared by all edges of one plot.
class EdgeStyle
{
public:
    static QColor defaultColor() { return QColor(0, 0, 0, 30); }
    static QColor fadedColor() { return QColor(0, 0, 0, 10); }
    static QColor treeColor() { return QColor(Qt::red); }
    static QColor highlightColor() { return QColor(Qt::blue); }

    bool useWeights = true;
    float thicknessMultiplier = 5.0f;
    float fixedThickness = 1.0f;
    bool colorizeEdges = false;
    // Weighted widths are multiplied by this (circularplot::widthScale of the node count).
    double widthScale = 1.0;
    // Opacity of the edges coloured by value (circularplot::edgeAlpha).
    int colouredAlpha = 255;
    // Only the strongest this many ordinary edges are drawn; 0 draws all. The
    // tree is drawn whole.
    int strongest = 0;
    // Many nodes: the tree thin (1 pixel in a light halo), so that it
    // marks its edges without covering the others.
    bool thinTree = false;

    // During the hover of an edge every ordinary edge is faded.
    bool faded = false;
    const CircularEdge *highlighted = nullptr;

    // The display range; edges outside it (bounds excluded) are hidden, NaN never.
    bool rangeApplied = false;
    double lower = 0.0;
    double upper = 0.0;

    // While a node's label is hovered only that node's edges show; -1 for none.
    int isolatedNode = -1;

    double widthFor(double value) const;
    bool withinStrongest(const CircularEdge &edge) const;
    QColor restColorFor(const CircularEdge &edge) const;
    bool inRange(double value) const;
};

// Pen widths are whole pixels; a NaN, negative or absurd width must not reach
// the integer conversion, so it is clamped first (0 draws a cosmetic line).
int penWidthFor(double width);
