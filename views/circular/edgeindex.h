#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

class CircularEdge;

// The curve of an edge as the plot draws it: the quadratic through its three
// points, which passes through the middle one halfway.
struct EdgeCurve
{
    QPointF from, control, to;

    explicit EdgeCurve(const CircularEdge &edge);
    QPointF pointAt(double t) const;
};

// A uniform grid over the plot that lists, per cell, the edges whose curve
// crosses it, so that finding the edge under the pointer looks at the few
// hundred edges near it instead of all of them.
class EdgeIndex
{
public:
    // Points per curve for the index and the distance test.
    static constexpr int Segments = 16;

    void build(const std::vector<CircularEdge> &edges, const QRectF &bounds);
    void clear();

    // The edge drawn topmost (tree edges above the rest, then the later one)
    // among those for which `accept` holds and whose curve passes within
    // `tolerance(edge)` of `point` (plot units; at most `maxTolerance`); -1 for none.
    int hit(const std::vector<CircularEdge> &edges, QPointF point, double maxTolerance,
            const std::function<bool(const CircularEdge &)> &accept,
            const std::function<double(const CircularEdge &)> &tolerance) const;

private:
    int cellOf(double x, double y, int *cx, int *cy) const;
    template <typename Visit>
    void forEachCell(const CircularEdge &edge, Visit visit) const;

    QRectF area;
    int grid = 0;
    double cellWidth = 1.0;
    double cellHeight = 1.0;
    std::vector<int> cellStart; // grid * grid + 1 offsets into cellEdges
    std::vector<int> cellEdges;
};
