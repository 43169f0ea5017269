// Switching the matrix browser from one interval to another: the table's
// model gets the new colours, the overview one new picture.

#include "matrixview/browserfixture.h"

#include "widgets/mylabel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>

#include <cmath>

namespace {

// Makes two n x n matrices of values from -1 to 1 for the browser to switch between. The interval
// number shifts the sine's phase by 1, so the matrices differ and a switch really changes colours:
// cell (0, 0) is 0 in the first and about 0.84 in the second.
QVector<Eigen::MatrixXf> twoIntervals(int n)
{
    QVector<Eigen::MatrixXf> matrices;
    for (int k = 0; k < 2; ++k) {
        Eigen::MatrixXf m(n, n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                m(r, c) = float(std::sin(0.37 * r * c + k));
        matrices << m;
    }
    return matrices;
}

// Two conditions with one range each, to give the browser the two interval rows that
// BM_SwitchInterval clicks.
Protocol restTask()
{
    return makeProtocol({{QStringLiteral("Rest"), {{1, 10}}}, {QStringLiteral("Task"), {{11, 20}}}});
}

// Finds the caption by the grid's object name and column 1. It depends on the browser's layout:
// the grid must keep that name and have an item in the given row.
MyLabel *intervalCaption(const ViewMatrix *browser, int row)
{
    auto *grid = browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    return qobject_cast<MyLabel *>(grid->itemAtPosition(row, 1)->widget());
}

// The whole switch as the user gets it: a click on an interval, then the
// repaint of the shown window.
void BM_SwitchInterval(benchmark::State &state)
{
    const int n = int(state.range(0));
    // Passed to the fixture by address, so it is declared first and outlives it.
    const Protocol protocol = restTask();
    BrowserFixture f(twoIntervals(n), &protocol);
    f.open(nodeNames(n));
    f.browser->show();
    // Handles the first paint before timing starts.
    QApplication::processEvents();
    MyLabel *rows[2] = {intervalCaption(f.browser, 0), intervalCaption(f.browser, 1)};

    // Starting with row 1 and alternating means that no click repeats the interval before it.
    int next = 1;
    for (auto _ : state) {
        emit rows[next]->clicked();
        // Part of the measured time, since the repaint waits in the event queue.
        QApplication::processEvents();
        next = 1 - next;
    }
}

// Clears before each fill, so the fill starts from an emptied table; both steps are timed.
void BM_FillTable(benchmark::State &state)
{
    const int n = int(state.range(0));
    BrowserFixture f(twoIntervals(n));
    f.open(nodeNames(n));
    for (auto _ : state) {
        f.browser->clearMatrix();
        f.browser->fillTable();
    }
}

// No events are processed in the loop, so this times the call alone, without a repaint that it may
// queue.
void BM_ApplyCellColors(benchmark::State &state)
{
    const int n = int(state.range(0));
    BrowserFixture f(twoIntervals(n));
    f.open(nodeNames(n));
    for (auto _ : state)
        f.browser->applyCellColors();
}

void BM_DrawOverview(benchmark::State &state)
{
    const int n = int(state.range(0));
    BrowserFixture f(twoIntervals(n));
    f.open(nodeNames(n));
    // Works off events left from opening, so that they do not count in the first iteration.
    QApplication::processEvents();
    for (auto _ : state) {
        f.browser->drawOverview();
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_SwitchInterval)->Arg(10)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTable)->Arg(10)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyCellColors)->Arg(10)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOverview)->Arg(10)->Arg(116)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // QApplication picks its platform when it is constructed, so the default must be set before
    // that. A value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
