#pragma once

#include "views/circular/circularlayout.h"

#include <QImage>
#include <QRect>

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

// The plot's two pictures of `bounds` (scene pixels) at `ratio` device pixels
// per pixel: ordinary edges at rest and faded, each with the tree on top.
struct Layers
{
    QImage rest;
    QImage faded;
};

// Qt's rasteriser takes 20 to 80 us per antialiased curve across the circle,
// so a dense 400-node plot would take seconds on one core. The edges are cut
// into runs in drawing order, each run painted into its own picture on
// `pool`, and the pictures laid over each other in order, which composes to
// the same picture (source-over is associative).
Layers renderLayers(const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping, const QRect &bounds,
                    qreal ratio, QThreadPool *pool);

} // namespace edgepainter
