/*
 * Strokes edges as curves, either straight onto a given painter or into transparent images that
 * can be laid over each other. Each drawing routine works through a list of indices in drawing
 * order and maps plot points to the scene in one shared helper. Ordinary edges and tree edges take
 * separate paths, since a tree edge is stroked twice, as rim and core. The picture at rest can be
 * spread over a thread pool; the faded one is drawn in one go and can be cancelled.
 */
#include "views/circular/edgepainter.h"

#include "views/circular/circularedge.h"
#include "views/circular/edgeindex.h"

#include <QPainter>
#include <QPainterPath>
#include <QRunnable>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>

namespace edgepainter {

namespace {

const QColor TreeRim(30, 30, 30);
// A thin tree's rim is a light halo: it parts the tree from the edges below
// without darkening a plot of a hundred tree edges.
const QColor ThinTreeRim(255, 255, 255, 200);
// Fewer edges than this in a run are not worth a thread of their own.
constexpr size_t EdgesPerRun = 300;

// Uses the pen and brush already set on the painter. The path is the caller's scratch object,
// reused so that not every edge allocates a new one.
void strokeCurve(QPainter *painter, const CircularEdge &edge, const circularplot::Mapping &mapping,
                 QPainterPath &path)
{
    const EdgeCurve curve(edge);
    path.clear();
    path.moveTo(mapping.toScene(curve.from));
    path.quadTo(mapping.toScene(curve.control), mapping.toScene(curve.to));
    painter->drawPath(path);
}

// Edges `order[begin, end)` of the list, ordinary ones.
void drawRun(QPainter *painter, const std::vector<CircularEdge> &edges, const std::vector<int> &order, size_t begin,
             size_t end, const circularplot::Mapping &mapping, bool faded, const std::atomic<bool> *cancel = nullptr)
{
    // A leftover brush would fill the area between each curve and its chord.
    painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    // An invalid colour differs from every valid one, so the first edge sets the pen whatever the
    // painter had before.
    QColor lastColor;
    int lastWidth = -1;
    for (size_t k = begin; k < end; ++k) {
        // Looks at the flag once every 64 edges, at k = 0, 64, 128 and so on. Relaxed order is
        // enough, as the flag only asks to stop and passes no other data.
        if (cancel && (k & 63) == 0 && cancel->load(std::memory_order_relaxed))
            return;
        const CircularEdge &edge = edges[size_t(order[k])];
        const QColor color = faded ? EdgeStyle::fadedColor() : edge.restColor();
        const int width = penWidthFor(edge.penWidth());
        // Sorted by value, neighbours mostly share a pen: set it only on a change.
        if (width != lastWidth || color != lastColor) {
            painter->setPen(QPen(QBrush(color), width, Qt::SolidLine));
            lastWidth = width;
            lastColor = color;
        }
        strokeCurve(painter, edge, mapping, path);
    }
}

void drawTreeEdges(QPainter *painter, const std::vector<CircularEdge> &edges, const std::vector<int> &order,
                   const circularplot::Mapping &mapping)
{
    painter->setBrush(Qt::NoBrush);
    QPainterPath path;
    for (int i : order) {
        const CircularEdge &edge = edges[size_t(i)];
        // Rim and core are finished edge by edge, so where two tree edges cross, the later rim
        // parts the later core from the earlier one.
        painter->setPen(QPen(QBrush(edge.hasThinTree() ? ThinTreeRim : TreeRim), edge.treeRimWidth(), Qt::SolidLine,
                             Qt::RoundCap));
        strokeCurve(painter, edge, mapping, path);
        painter->setPen(QPen(QBrush(edge.pen().color()), edge.treeCoreWidth(), Qt::SolidLine, Qt::RoundCap));
        strokeCurve(painter, edge, mapping, path);
    }
}

QImage blank(QSize pixels, qreal ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels; the layers need a transparent ground to be stacked.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Returns indices in list order, which keeps the drawing order. They hold only as long as the list
// is unchanged.
std::vector<int> visibleEdges(const std::vector<CircularEdge> &edges, bool tree)
{
    std::vector<int> order;
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].isOnTree() == tree && edges[i].isVisible())
            order.push_back(int(i));
    return order;
}

void drawEdge(QPainter *painter, const CircularEdge &edge, const circularplot::Mapping &mapping)
{
    QPainterPath path;
    strokeCurve(painter, edge, mapping, path);
}

void drawOrdinary(QPainter *painter, const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping,
                  bool faded)
{
    const std::vector<int> order = visibleEdges(edges, false);
    drawRun(painter, edges, order, 0, order.size(), mapping, faded);
}

void drawTree(QPainter *painter, const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping)
{
    drawTreeEdges(painter, edges, visibleEdges(edges, true), mapping);
}

Pictures renderAtRest(const std::vector<CircularEdge> &edges, const circularplot::Mapping &mapping,
                      const QRect &bounds, qreal ratio, QThreadPool *pool)
{
    const std::vector<int> ordinary = visibleEdges(edges, false);
    const std::vector<int> tree = visibleEdges(edges, true);
    // Rounded up so that the last partial pixel is kept: 101 units at ratio 1.5 need 152 pixels.
    const QSize pixels(qCeil(bounds.width() * ratio), qCeil(bounds.height() * ratio));

    struct Job
    {
        size_t begin, end;
        bool tree;
        QImage image;
    };
    // The runs and the tree, as many jobs as the pool has threads.
    const size_t threads = size_t(std::max(1, pool ? pool->maxThreadCount() : 1));
    // 2000 edges would fill 6 runs, but a pool of 4 threads gets 3, leaving one job for the tree.
    // There is at least one run, even without edges.
    const size_t runs = std::clamp(ordinary.size() / EdgesPerRun, size_t(1), std::max(size_t(1), threads - 1));
    std::vector<Job> jobs;
    // The runs meet without gap or overlap: 1000 edges in 3 runs give 0 to 333, 333 to 666 and 666
    // to 1000.
    for (size_t r = 0; r < runs; ++r)
        jobs.push_back({ordinary.size() * r / runs, ordinary.size() * (r + 1) / runs, false, QImage()});
    // The tree job stays last; the code below takes it from the back and the first run from the
    // front.
    jobs.push_back({0, tree.size(), true, QImage()});

    const auto paint = [&](Job &job) {
        job.image = blank(pixels, ratio);
        QPainter painter(&job.image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the top left corner of the bounds to the image's origin.
        painter.translate(-bounds.topLeft());
        if (job.tree)
            drawTreeEdges(&painter, edges, tree, mapping);
        else
            drawRun(&painter, edges, ordinary, job.begin, job.end, mapping, false);
    };
    if (pool && runs > 1) {
        for (size_t k = 1; k < jobs.size(); ++k) {
            // The pointers stay valid because the list of jobs no longer grows. Each job writes
            // only its own image and reads the shared edges.
            Job *job = &jobs[k];
            pool->start(QRunnable::create([&paint, job] { paint(*job); }));
        }
        paint(jobs.front());
        // The jobs refer to local variables, so they must end before this function does. This
        // waits for everything in the pool, so the function must not itself run on one of the
        // pool's threads.
        pool->waitForDone();
    } else {
        for (Job &job : jobs)
            paint(job);
    }

    Pictures pictures;
    pictures.ordinary = jobs.front().image;
    QPainter painter(&pictures.ordinary);
    // Stacked in run order, so that later edges still lie above earlier ones.
    for (size_t r = 1; r < runs; ++r)
        painter.drawImage(QPoint(0, 0), jobs[r].image);
    painter.end();
    pictures.tree = jobs.back().image;
    return pictures;
}

// The caller chooses the edges through `order`. After a cancel the image comes back partly drawn,
// and only the flag tells; a null flag means the drawing runs to its end.
QImage renderFaded(const std::vector<CircularEdge> &edges, const std::vector<int> &order,
                   const circularplot::Mapping &mapping, const QRect &bounds, qreal ratio,
                   const std::atomic<bool> *cancel)
{
    QImage image = blank(QSize(qCeil(bounds.width() * ratio), qCeil(bounds.height() * ratio)), ratio);
    QPainter painter(&image);
    // Faded edges are barely there; they need no smoothing, which would triple their cost.
    painter.translate(-bounds.topLeft());
    drawRun(&painter, edges, order, 0, order.size(), mapping, true, cancel);
    return image;
}

} // namespace edgepainter
