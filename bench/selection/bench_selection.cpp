// A change on the filter or nodes tab, from the control to every open view
// and computed feature: the filtered matrices of every interval, the filter
// tab's count, the matrix browser (table, overview, histogram) and the seven
// graph features computed again on the filtered matrices.

#include "results/resultfixture.h"

#include "core/connectionfilter.h"
#include "plugin/prompts/prompts.h"
#include "results/connectivityobjectui.h"
#include "results/graphfeatures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <cmath>

namespace {

// Correlation-like weights in [0, 1): every pair a connection.
QVector<Eigen::MatrixXf> intervals(int n, int count)
{
    QVector<Eigen::MatrixXf> matrices;
    for (int k = 0; k < count; ++k) {
        Eigen::MatrixXf m = Eigen::MatrixXf::Zero(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                m(i, j) = m(j, i) = float(std::abs(std::sin(0.37 * i * j + 1.3 * k + 0.1 * i)));
        matrices << m;
    }
    return matrices;
}

QStringList conditions(int count)
{
    QStringList names;
    for (int k = 0; k < count; ++k)
        names << (k % 2 ? QStringLiteral("Task") : QStringLiteral("Rest"));
    return names;
}

void BM_FilterOneMatrix(benchmark::State &state)
{
    const Eigen::MatrixXf m = intervals(int(state.range(0)), 1).first();
    core::ConnectionFilter filter;
    filter.withinRange = true;
    filter.lowBound = 0.1;
    filter.upperBound = 0.9;
    filter.strongest = true;
    for (auto _ : state) {
        filter.percent = filter.percent == 30 ? 40 : 30;
        benchmark::DoNotOptimize(core::filterConnections(m, filter));
    }
}

struct OpenResult
{
    std::unique_ptr<ConnectivityObject> result;
    std::unique_ptr<ConnectivityObjectUI> dialog;

    OpenResult(int n, int count, bool browser = true, bool features = true, bool circular = true)
    {
        const bool perInterval = count > 1;
        result = fixture::result(fixture::subject(n, fixture::sequence(perInterval ? conditions(count) : QStringList()),
                                                  perInterval),
                                 intervals(n, count));
        dialog = std::make_unique<ConnectivityObjectUI>(result.get());
        dialog->show();
        if (browser)
            dialog->findChild<QPushButton *>(QStringLiteral("btn_PlotConnMtx"))->click();
        if (circular)
            dialog->findChild<QPushButton *>(QStringLiteral("btn_CircularPlotConnMtx"))->click();
        dialog->findChild<QCheckBox *>(QStringLiteral("ckBox_UseFilteredMatrix"))->setChecked(true);
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("tblView_GraphFeatures"));
        for (int row = 0; features && row < table->model()->rowCount(); ++row) {
            if (auto *compute = qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(row, 3))))
                compute->click();
        }
        dialog->findChild<QGroupBox *>(QStringLiteral("groupBox_2"))->setChecked(true);
        QApplication::processEvents();
    }
};

// The percentage spin box steps between two values; the views repaint.
void BM_PercentageChange(benchmark::State &state)
{
    OpenResult open(int(state.range(0)), int(state.range(1)));
    auto *percent = open.dialog->findChild<QSpinBox *>(QStringLiteral("sBox_FilterPerc_Perc"));
    for (auto _ : state) {
        percent->setValue(percent->value() == 30 ? 40 : 30);
        QApplication::processEvents();
    }
}

// The same with only the browser open, only the features computed, or only
// the circular plot open.
void BM_PercentageChangeCircularOnly(benchmark::State &state)
{
    OpenResult open(int(state.range(0)), int(state.range(1)), false, false, true);
    auto *percent = open.dialog->findChild<QSpinBox *>(QStringLiteral("sBox_FilterPerc_Perc"));
    for (auto _ : state) {
        percent->setValue(percent->value() == 30 ? 40 : 30);
        QApplication::processEvents();
    }
}

void BM_PercentageChangeBrowserOnly(benchmark::State &state)
{
    OpenResult open(int(state.range(0)), int(state.range(1)), true, false, false);
    auto *percent = open.dialog->findChild<QSpinBox *>(QStringLiteral("sBox_FilterPerc_Perc"));
    for (auto _ : state) {
        percent->setValue(percent->value() == 30 ? 40 : 30);
        QApplication::processEvents();
    }
}

void BM_PercentageChangeFeaturesOnly(benchmark::State &state)
{
    OpenResult open(int(state.range(0)), int(state.range(1)), false, true, false);
    auto *percent = open.dialog->findChild<QSpinBox *>(QStringLiteral("sBox_FilterPerc_Perc"));
    for (auto _ : state) {
        percent->setValue(percent->value() == 30 ? 40 : 30);
        QApplication::processEvents();
    }
}

// One node's check box on the nodes tab, off and on, with the matrix browser
// and the features.
void BM_NodeToggle(benchmark::State &state)
{
    OpenResult open(int(state.range(0)), int(state.range(1)), true, true, false);
    auto *nodes = open.dialog->findChild<QTableView *>(QStringLiteral("tblView_Nodes"));
    auto *box = qobject_cast<QCheckBox *>(nodes->indexWidget(nodes->model()->index(3, 1)));
    for (auto _ : state) {
        box->setChecked(!box->isChecked());
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_FilterOneMatrix)->Arg(116)->Arg(400)->Unit(benchmark::kMicrosecond);
// Every view open: a change redraws the circular plot too, slow until it
// draws without one chart series per edge; a few iterations are enough.
BENCHMARK(BM_PercentageChange)->Args({116, 1})->Args({116, 3})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercentageChangeCircularOnly)->Args({116, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercentageChangeBrowserOnly)->Args({116, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercentageChangeFeaturesOnly)->Args({116, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeToggle)->Args({116, 1})->Args({116, 3})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The size warning of the path-based features is answered "Yes".
    prompts::setHandler([](QDialog &) { return int(QMessageBox::Yes); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
