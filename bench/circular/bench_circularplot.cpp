// Plotting dense slices in the circular plot (one chart series per edge) and
// hovering one edge, at the sizes the seed dialog allows (10) and beyond.

#include "views/circular/circularplotwidget.h"

#include <benchmark/benchmark.h>

#include <QtCharts/QSplineSeries>

#include <QApplication>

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

QVariant info()
{
    QVariantHash hash;
    hash.insert(QStringLiteral("slice"), 0u);
    hash.insert(QStringLiteral("mst"), QVariant::fromValue(QVector<int>()));
    return QVariant(hash);
}

QStringList names(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QStringLiteral("Region %1").arg(i));
    return list;
}

// One plot call: the whole picture is discarded and rebuilt.
void BM_PlotSlice(benchmark::State &state)
{
    const int n = int(state.range(0));
    CircularPlotWidget widget;
    widget.setLabels(names(n));
    const Eigen::MatrixXf a = denseSlice(n, 1), b = denseSlice(n, 2);
    bool flip = false;
    for (auto _ : state) {
        widget.plot(flip ? a : b, 0, info());
        flip = !flip;
    }
    state.counters["edges"] = double(widget.edges().size());
}

// The plot call and the first picture of it, as the user waits for both.
void BM_PlotAndRender(benchmark::State &state)
{
    const int n = int(state.range(0));
    CircularPlotWidget widget;
    widget.resize(660, 660);
    widget.setLabels(names(n));
    const Eigen::MatrixXf a = denseSlice(n, 1), b = denseSlice(n, 2);
    bool flip = false;
    for (auto _ : state) {
        widget.plot(flip ? a : b, 0, info());
        benchmark::DoNotOptimize(widget.grab());
        flip = !flip;
    }
}

// A hover start and end on one edge: every other edge is faded and restored.
void BM_HoverEdge(benchmark::State &state)
{
    const int n = int(state.range(0));
    CircularPlotWidget widget;
    widget.setLabels(names(n));
    widget.plot(denseSlice(n, 3), 0, info());
    QtCharts::QSplineSeries *edge = widget.edges().at(widget.edges().size() / 2);
    for (auto _ : state) {
        emit edge->hovered(QPointF(), true);
        emit edge->hovered(QPointF(), false);
    }
}

BENCHMARK(BM_PlotSlice)->Arg(10)->Arg(50)->Arg(116)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotAndRender)->Arg(10)->Arg(50)->Arg(116)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverEdge)->Arg(10)->Arg(50)->Arg(116)->Unit(benchmark::kMillisecond);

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
