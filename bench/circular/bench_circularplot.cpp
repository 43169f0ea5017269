// The circular plot of dense slices as the user waits for it: the first plot
// of a window (plot and first picture), a step to another interval (re-plot
// and picture), and the hover of an edge (pointer on, picture, pointer off,
// picture), at 10, 50, 116 and 400 nodes; and the first hover right after a
// plot, with the time its faded picture takes in the background.
// compare_mne.py runs this side by side with the field's circle plot.

#include "views/circular/circularedge.h"
#include "views/circular/circularplotwidget.h"
#include "views/circular/edgesitem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>

#include <memory>
#include <random>

namespace {

Eigen::MatrixXf denseSlice(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.01f, 1.0f);
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            m(i, j) = m(j, i) = d(rng);
    return m;
}

// The slice info of an interval with its spanning tree, a path through all nodes.
QVariant info(int n)
{
    Eigen::MatrixXi tree = Eigen::MatrixXi::Zero(n, n);
    for (int i = 0; i + 1 < n; ++i)
        tree(i, i + 1) = tree(i + 1, i) = 1;
    QVariantHash hash;
    hash.insert(QStringLiteral("slice"), 0u);
    hash.insert(QStringLiteral("mst"), QVariant::fromValue(QVector<int>(tree.data(), tree.data() + tree.size())));
    return QVariant(hash);
}

QStringList names(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("Region_%1_L").arg(i));
    return list;
}

std::unique_ptr<CircularPlotWidget> shownWidget(int n)
{
    auto widget = std::make_unique<CircularPlotWidget>();
    widget->resize(646, 620);
    widget->setLabels(names(n));
    widget->show();
    QApplication::processEvents();
    return widget;
}

// Paints the view now, as the next frame would.
void paintNow(CircularPlotWidget &widget)
{
    widget.viewport()->repaint();
}

void moveTo(CircularPlotWidget &widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget.viewport(), &move);
}

// A new window's first plot: the edges, labels and markers, and the first picture.
void BM_FirstPlot(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Eigen::MatrixXf slice = denseSlice(n, 1);
    const QVariant sliceInfo = info(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto widget = shownWidget(n);
        state.ResumeTiming();
        widget->plot(slice, 0, sliceInfo);
        paintNow(*widget);
        state.PauseTiming();
        widget.reset();
        state.ResumeTiming();
    }
    state.counters["edges"] = double(n) * (n - 1) / 2;
}

// A step to another interval: the previous picture is replaced.
void BM_Step(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto widget = shownWidget(n);
    const Eigen::MatrixXf a = denseSlice(n, 1), b = denseSlice(n, 2);
    const QVariant sliceInfo = info(n);
    widget->plot(a, 0, sliceInfo);
    paintNow(*widget);
    bool flip = false;
    for (auto _ : state) {
        widget->plot(flip ? a : b, 0, sliceInfo);
        paintNow(*widget);
        flip = !flip;
    }
}

// The pointer moves onto an edge (its value shows, the others fade) and off it again.
void BM_Hover(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto widget = shownWidget(n);
    widget->plot(denseSlice(n, 3), 0, info(n));
    paintNow(*widget);
    const QVector<const CircularEdge *> edges = widget->edges();
    const CircularEdge *edge = edges.at(edges.size() / 2);
    const QPoint on = widget->mapFromScene(widget->toScene(edge->at(1)));
    const QPoint off(2, 2);
    // The first hover draws the faded picture once; the user's next ones reuse it.
    moveTo(*widget, on);
    paintNow(*widget);
    moveTo(*widget, off);
    paintNow(*widget);
    for (auto _ : state) {
        moveTo(*widget, on);
        paintNow(*widget);
        moveTo(*widget, off);
        paintNow(*widget);
    }
    if (!widget->valueLabel()->text().isEmpty())
        state.counters["hit"] = 1;
}

EdgesItem *edgesOf(CircularPlotWidget &widget)
{
    for (QGraphicsItem *item : widget.scene()->items()) {
        QGraphicsObject *object = item->toGraphicsObject();
        if (object && object->objectName() == QLatin1String("circularEdges"))
            return static_cast<EdgesItem *>(object);
    }
    return nullptr;
}

// A new plot with its first picture, and the point of an edge to hover.
QPoint plotAndPaint(CircularPlotWidget &widget, const Eigen::MatrixXf &slice, const QVariant &sliceInfo)
{
    widget.plot(slice, 0, sliceInfo);
    paintNow(widget);
    const QVector<const CircularEdge *> edges = widget.edges();
    return widget.mapFromScene(widget.toScene(edges.at(edges.size() / 2)->at(1)));
}

// The first hover right after a plot, on and off: it once waited for the
// faded picture drawn in the background, and now shows the hovered edge over
// the picture at rest. faded_at_once: the share of first hovers whose frame
// had the faded picture ready.
void BM_FirstHover(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto widget = shownWidget(n);
    EdgesItem *edges = edgesOf(*widget);
    const Eigen::MatrixXf a = denseSlice(n, 1), b = denseSlice(n, 2);
    const QVariant sliceInfo = info(n);
    bool flip = false;
    double fadedAtOnce = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const QPoint on = plotAndPaint(*widget, flip ? a : b, sliceInfo);
        flip = !flip;
        state.ResumeTiming();
        moveTo(*widget, on);
        paintNow(*widget);
        state.PauseTiming();
        fadedAtOnce += edges->fadedPictureReady() ? 1.0 : 0.0;
        state.ResumeTiming();
        moveTo(*widget, QPoint(2, 2));
        paintNow(*widget);
    }
    state.counters["faded_at_once"] = benchmark::Counter(fadedAtOnce, benchmark::Counter::kAvgIterations);
}

// From the first hover after a plot until the other edges show faded: the
// background job, which the hover no longer waits for.
void BM_FadedAfterFirstHover(benchmark::State &state)
{
    const int n = int(state.range(0));
    auto widget = shownWidget(n);
    EdgesItem *edges = edgesOf(*widget);
    const Eigen::MatrixXf a = denseSlice(n, 1), b = denseSlice(n, 2);
    const QVariant sliceInfo = info(n);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        const QPoint on = plotAndPaint(*widget, flip ? a : b, sliceInfo);
        flip = !flip;
        state.ResumeTiming();
        moveTo(*widget, on);
        paintNow(*widget);
        while (!edges->fadedPictureReady())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        paintNow(*widget);
        state.PauseTiming();
        moveTo(*widget, QPoint(2, 2));
        paintNow(*widget);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FirstPlot)->Arg(10)->Arg(50)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Arg(10)->Arg(50)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hover)->Arg(10)->Arg(50)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
// Each iteration plots anew untimed (about a tenth of a second at 400 nodes),
// so a fixed count keeps the run short when the hover itself is quick.
BENCHMARK(BM_FirstHover)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FadedAfterFirstHover)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
