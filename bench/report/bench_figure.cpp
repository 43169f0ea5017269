// The figure layer at 400 nodes: the circular figure of the strongest 200 of
// 79,800 edges with eight networks, built and written as SVG (what the report
// does for every figure), and rendered by cairo as PDF and as PNG at 300 dpi;
// the matrix figure of the same 400 nodes.

#include "core/figure/cairowriter.h"
#include "core/figure/circularfigure.h"
#include "core/figure/heatmapfigure.h"
#include "core/figure/svgwriter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int Nodes = 400;

figure::CircularSpec spec400()
{
    figure::CircularSpec spec;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int k = 0; k < Nodes; ++k) {
        spec.labels.append(QStringLiteral("%1_Network%2_%3").arg(k % 2 ? "LH" : "RH").arg(k * 8 / Nodes).arg(k));
        spec.networks.append(QStringLiteral("network %1").arg(k * 8 / Nodes));
    }
    for (int j = 1; j < Nodes; ++j)
        for (int i = 0; i < j; ++i)
            spec.edges.push_back({i, j, noise(rng) + (i * 8 / Nodes == j * 8 / Nodes ? 0.4 : 0.0)});
    spec.strongest = 200;
    spec.valueName = QStringLiteral("r");
    spec.title = QStringLiteral("400 regions: the strongest 200 edges");
    return spec;
}

void BM_CircularFigureSvg(benchmark::State &state)
{
    const figure::CircularSpec spec = spec400();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray svg = figure::toSvg(figure::circularFigure(spec).figure);
        bytes = size_t(svg.size());
        benchmark::DoNotOptimize(svg.constData());
    }
    state.counters["svg_kB"] = double(bytes) / 1024.0;
}

void BM_CircularFigurePdf(benchmark::State &state)
{
    const figure::Figure drawn = figure::circularFigure(spec400()).figure;
    for (auto _ : state)
        benchmark::DoNotOptimize(figure::toPdf(drawn).bytes.size());
}

void BM_CircularFigurePng300(benchmark::State &state)
{
    const figure::Figure drawn = figure::circularFigure(spec400()).figure;
    for (auto _ : state)
        benchmark::DoNotOptimize(figure::toPng(drawn, 300).bytes.size());
}

void BM_MatrixFigureSvg(benchmark::State &state)
{
    const figure::CircularSpec circular = spec400();
    figure::HeatmapSpec spec;
    spec.rows = spec.columns = Nodes;
    spec.values.assign(size_t(Nodes) * Nodes, 0.0);
    for (const figure::Edge &e : circular.edges)
        spec.values[size_t(e.i) * Nodes + size_t(e.j)] = spec.values[size_t(e.j) * Nodes + size_t(e.i)] = e.value;
    spec.rowLabels = spec.columnLabels = circular.labels;
    spec.rowGroups = circular.networks;
    spec.square = true;
    spec.scale = figure::ColourScale::forValues(spec.values, QStringLiteral("r"));
    spec.cellWidth = spec.cellHeight = 1.5;
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray svg = figure::toSvg(figure::heatmapFigure(spec).figure);
        bytes = size_t(svg.size());
    }
    state.counters["svg_kB"] = double(bytes) / 1024.0;
}

} // namespace

BENCHMARK(BM_CircularFigureSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircularFigurePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircularFigurePng300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixFigureSvg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
