#pragma once

#include "views/circular/circularlayout.h"

#include <QImage>
#include <QRect>

#include <atomic>

#include <vector>

class CircularEdge;
class QPainter;
class QThreadPool;

// Drawing the circular plot's edges: ordinary edges in ascending order, the
// spanning tree above them over a dark rim, so that it stands out also among
// edges coloured by value.
namespace edgepainter {

// The visible ordinary edges, in list order; faded ones all in the faded colour.
void drawOrdinary(QPainter *painter, const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping,
                  bool faded);
void drawTree(QPainter *painter, const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping);
void drawEdge(QPainter *painter, const CircularEdge &edge, const circularplot::Mapping &mapping);

// The edges at rest as the screen shows them, in pictures of `bounds` (scene
// pixels) at `ratio` device pixels per pixel: the ordinary edges, and the
// tree to lay over them.
struct Pictures
{
    QImage ordinary;
    QImage tree;
};

// Qt's rasteriser takes 20 to 80 us per antialiased curve across the circle,
// so a dense 400-node plot would take seconds on one core. The edges are cut
// into runs in drawing order, each run painted into its own picture on
// `pool`, and the pictures laid over each other in order, which composes to
// the same picture (source-over is associative).
Pictures renderAtRest(const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping,
                      const QRect &bounds, qreal ratio, QThreadPool *pool);

// The visible ordinary edges of `order` faded, on the calling thread; stops
// early, with a partial picture, once `cancel` is set.
QImage renderFaded(const std::vector<CircularEdge> &edges, const std::vector<int> &order,
                   const circularplot::Mapping &mapping, const QRect &bounds, qreal ratio,
                   const std::atomic<bool> *cancel);

// Indices of the visible edges, ordinary ones or the tree's, in drawing order.
std::vector<int> visibleEdges(const std::vector<CircularEdge> &edges, bool tree);

} // namespace edgepainter
