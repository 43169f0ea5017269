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

// Builds one synthetic set of labelled nodes and weighted edges and times how it becomes a
// circular figure or a matrix figure. The SVG benchmarks build the figure inside the timed loop,
// so layout and writing count together, while the PDF and PNG ones build it once beforehand and
// time the rendering alone. The BENCHMARK lines at the end register the functions, and
// BENCHMARK_MAIN supplies the main that runs them.
constexpr int Nodes = 400;

// The seed is fixed, so each benchmark that calls this draws the same edges.
figure::CircularContent content400()
{
    figure::CircularContent content;
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int k = 0; k < Nodes; ++k) {
        // k * 8 / Nodes is an integer division that puts 50 consecutive nodes in each network:
        // node 49 falls in network 0, node 50 in network 1.
        content.labels.append(QStringLiteral("%1_Network%2_%3").arg(k % 2 ? "LH" : "RH").arg(k * 8 / Nodes).arg(k));
        content.networks.append(QStringLiteral("network %1").arg(k * 8 / Nodes));
    }
    // Each pair appears once, with i < j. Edges within a network centre on 0.4 and the others on
    // 0, so the strongest ones lie mostly inside networks.
    for (int j = 1; j < Nodes; ++j)
        for (int i = 0; i < j; ++i)
            content.edges.push_back({i, j, noise(rng) + (i * 8 / Nodes == j * 8 / Nodes ? 0.4 : 0.0)});
    content.strongest = 200;
    content.valueName = QStringLiteral("r");
    content.title = QStringLiteral("400 regions: the strongest 200 edges");
    return content;
}

void BM_CircularFigureSvg(benchmark::State &state)
{
    const figure::CircularContent content = content400();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray svg = figure::toSvg(figure::circularFigure(content).figure);
        bytes = size_t(svg.size());
        benchmark::DoNotOptimize(svg.constData());
    }
    state.counters["svg_kB"] = double(bytes) / 1024.0;
}

void BM_CircularFigurePdf(benchmark::State &state)
{
    // Built outside the loop, so only the PDF rendering is timed.
    const figure::Figure drawn = figure::circularFigure(content400()).figure;
    for (auto _ : state)
        benchmark::DoNotOptimize(figure::toPdf(drawn).bytes.size());
}

void BM_CircularFigurePng300(benchmark::State &state)
{
    const figure::Figure drawn = figure::circularFigure(content400()).figure;
    for (auto _ : state)
        benchmark::DoNotOptimize(figure::toPng(drawn, 300).bytes.size());
}

void BM_MatrixFigureSvg(benchmark::State &state)
{
    const figure::CircularContent circular = content400();
    figure::HeatmapContent content;
    content.rows = content.columns = Nodes;
    // The diagonal has no edge and stays 0.
    content.values.assign(size_t(Nodes) * Nodes, 0.0);
    // Each edge fills both triangles of the flat array: edge (1, 2) goes to 1 * 400 + 2 = 402 and
    // to 2 * 400 + 1 = 801.
    for (const figure::Edge &e : circular.edges)
        content.values[size_t(e.i) * Nodes + size_t(e.j)] = content.values[size_t(e.j) * Nodes + size_t(e.i)] = e.value;
    content.rowLabels = content.columnLabels = circular.labels;
    content.rowGroups = circular.networks;
    content.square = true;
    // The scale is derived from the values, so they must be filled in first.
    content.scale = figure::ColourScale::forValues(content.values, QStringLiteral("r"));
    content.cellWidth = content.cellHeight = 1.5;
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray svg = figure::toSvg(figure::heatmapFigure(content).figure);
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
