/*
 * Answers which edge lies under a point without testing the whole list. build() treats each curve
 * as a chain of straight segments and files the edge's position in the list under the grid cells
 * around them; hit() looks through the cells near the point and measures the distance to the same
 * segments. Since only positions are stored, hit() must be given the list that build() saw, and
 * any change to it calls for a new build().
 */
#include "views/circular/edgeindex.h"

#include "views/circular/circularedge.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int GridCells = 64;

// Projects p onto the line and clamps to the segment's ends. For p = (5, 3) and a segment from (0,
// 0) to (4, 0), t is 20 / 16, clamped to 1, and the result is 1 + 9 = 10. A segment of zero length
// counts as the point a. Staying with squares saves a root per test.
double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0.0 ? QPointF::dotProduct(p - a, ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return QPointF::dotProduct(d, d);
}

} // namespace

// Solves the quadratic at t = 0.5 for its control point. In one dimension, ends 0 and 10 with
// middle 8 give 16 - 5 = 11, and halfway the curve is 0.25 * 0 + 0.5 * 11 + 0.25 * 10 = 8 again.
EdgeCurve::EdgeCurve(const CircularEdge &edge)
    : from(edge.at(0))
    , control(edge.at(1) * 2.0 - (edge.at(0) + edge.at(2)) * 0.5)
    , to(edge.at(2))
{
}

QPointF EdgeCurve::pointAt(double t) const
{
    const double s = 1.0 - t;
    return from * (s * s) + control * (2.0 * s * t) + to * (t * t);
}

void EdgeIndex::clear()
{
    // A grid of 0 marks the index as empty; hit() checks it before touching the cell lists.
    grid = 0;
    cellStart.clear();
    cellEdges.clear();
}

// Needs a grid above 0, or the clamp's limits would be reversed. Points outside the area count for
// the nearest border cell.
int EdgeIndex::cellOf(double x, double y, int *cx, int *cy) const
{
    // Clamped before the conversion: a point far outside must not overflow it.
    const double last = grid - 1;
    *cx = static_cast<int>(std::clamp(std::floor((x - area.left()) / cellWidth), 0.0, last));
    *cy = static_cast<int>(std::clamp(std::floor((y - area.top()) / cellHeight), 0.0, last));
    return *cy * grid + *cx;
}

// Visits all cells in the bounding box of each segment, which can include some the curve misses
// but none that it crosses is left out. Neighbouring segments share cells, so the same cell may be
// visited repeatedly for one edge.
template <typename Visit>
void EdgeIndex::forEachCell(const CircularEdge &edge, Visit visit) const
{
    const EdgeCurve curve(edge);
    QPointF a = curve.from;
    for (int s = 1; s <= Segments; ++s) {
        const QPointF b = curve.pointAt(double(s) / Segments);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cellOf(std::min(a.x(), b.x()), std::min(a.y(), b.y()), &x0, &y0);
        cellOf(std::max(a.x(), b.x()), std::max(a.y(), b.y()), &x1, &y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                visit(y * grid + x);
        a = b;
    }
}

void EdgeIndex::build(const std::vector<CircularEdge> &edges, const QRectF &bounds)
{
    clear();
    // Valid bounds have a positive width and height, so the cell sizes computed below are never
    // zero divisors.
    if (edges.empty() || !bounds.isValid())
        return;
    area = bounds;
    grid = GridCells;
    cellWidth = area.width() / grid;
    cellHeight = area.height() / grid;
    const int cells = grid * grid;

    // Two passes over the curves (count, then fill) keep the lists in one array.
    std::vector<int> lastEdge(size_t(cells), -1);
    std::vector<int> counts(size_t(cells) + 1, 0);
    for (int e = 0; e < int(edges.size()); ++e)
        forEachCell(edges[size_t(e)], [&](int cell) {
            // Counts an edge once per cell, however many of its segments visit that cell.
            if (lastEdge[size_t(cell)] != e) {
                lastEdge[size_t(cell)] = e;
                ++counts[size_t(cell)];
            }
        });
    // Running sums turn the counts into offsets: counts 2, 0, 3 give starts 0, 2, 2, 5. An empty
    // cell has the same start as the next one.
    cellStart.assign(size_t(cells) + 1, 0);
    for (int c = 0; c < cells; ++c)
        cellStart[size_t(c) + 1] = cellStart[size_t(c)] + counts[size_t(c)];
    cellEdges.assign(size_t(cellStart.back()), 0);
    // One write position per cell, advanced while filling; cellStart itself must keep the starts.
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    // Without this reset, a cell whose only edge is 7 would still hold 7 from the first pass, skip
    // it and leave its slot at 0.
    std::fill(lastEdge.begin(), lastEdge.end(), -1);
    for (int e = 0; e < int(edges.size()); ++e)
        forEachCell(edges[size_t(e)], [&](int cell) {
            if (lastEdge[size_t(cell)] != e) {
                lastEdge[size_t(cell)] = e;
                cellEdges[size_t(fill[size_t(cell)]++)] = e;
            }
        });
}

int EdgeIndex::hit(const std::vector<CircularEdge> &edges, QPointF point, double maxTolerance,
                   const std::function<bool(const CircularEdge &)> &accept,
                   const std::function<double(const CircularEdge &)> &tolerance) const
{
    // Written as a negation so that a NaN tolerance is turned away as well.
    if (grid == 0 || !(maxTolerance >= 0.0))
        return -1;
    const QRectF reach(point.x() - maxTolerance, point.y() - maxTolerance, 2 * maxTolerance, 2 * maxTolerance);
    if (!reach.intersects(area))
        return -1;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cellOf(reach.left(), reach.top(), &x0, &y0);
    cellOf(reach.right(), reach.bottom(), &x1, &y1);

    const long long count = static_cast<long long>(edges.size());
    long long best = -1; // tree edges rank above all others
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const int cell = y * grid + x;
            for (int k = cellStart[size_t(cell)]; k < cellStart[size_t(cell) + 1]; ++k) {
                const int e = cellEdges[size_t(k)];
                const CircularEdge &edge = edges[size_t(e)];
                // With 100 edges, ordinary edge 99 ranks 99 and tree edge 3 ranks 103, so the tree
                // edge wins. The sum can reach twice the count, hence the wider type.
                const long long rank = e + (edge.isOnTree() ? count : 0);
                // Skips anything that cannot beat the best so far, including that edge itself when
                // met again in another cell, before the costlier distance test.
                if (rank <= best || !accept(edge))
                    continue;
                // Only cells within maxTolerance are searched, so a larger reach would find an
                // edge or not depending on where the cell borders fall.
                const double reachOfEdge = std::min(tolerance(edge), maxTolerance);
                const double limit = reachOfEdge * reachOfEdge;
                const EdgeCurve curve(edge);
                QPointF a = curve.from;
                for (int s = 1; s <= Segments; ++s) {
                    const QPointF b = curve.pointAt(double(s) / Segments);
                    if (squaredDistanceToSegment(point, a, b) <= limit) {
                        best = rank;
                        break;
                    }
                    a = b;
                }
            }
        }
    }
    if (best < 0)
        return -1;
    // Takes the tree's bonus off again: 103 of 100 edges becomes index 3.
    return static_cast<int>(best >= count ? best - count : best);
}
