// Every graph function at n = 10, 50, 116, 400 on dense and 20%-density graphs,
// and the seven graph features of one matrix together.
//
// Names: FUNCTION/DENSITY/N, DENSITY in percent.

#include "bench/tessela/benchinputs.h"

#include <tessela/tessela.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first matrix is not const only for treatment, which works in place.
using GraphFunction = std::function<void(Eigen::MatrixXf &, const Eigen::MatrixXf &)>;

template<typename F>
GraphFunction nodeWise(F f)
{
    return [f](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
        Eigen::VectorXf v = f(W);
        benchmark::DoNotOptimize(v.data());
    };
}

const std::vector<std::pair<std::string, GraphFunction>> &functions()
{
    static const std::vector<std::pair<std::string, GraphFunction>> table = {
        {"degree", nodeWise(tessela::degree)},
        {"strength", nodeWise(tessela::strength)},
        {"clustering_coeff", nodeWise(tessela::clustering_coeff)},
        {"local_efficiency", nodeWise(tessela::local_efficiency)},
        {"nodal_global_efficiency", nodeWise(tessela::nodal_global_efficiency)},
        {"eigenvector_centrality", nodeWise(tessela::eigenvector_centrality)},
        {"global_efficiency",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) { benchmark::DoNotOptimize(tessela::global_efficiency(W)); }},
        {"treatment",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             // In place and idempotent: the same matrix serves every iteration.
             tessela::treatment(W);
             benchmark::DoNotOptimize(W.data());
         }},
        {"mst",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             auto tree = tessela::mst::minimum_spanning_tree(W, false, true);
             benchmark::DoNotOptimize(tree.second.data());
         }},
        {"spectral_euclidean",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &other) {
             benchmark::DoNotOptimize(tessela::distances::spectral_euclidean(W, other, int(W.rows())));
         }},
        {"all_features",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             benchmark::DoNotOptimize(tessela::global_efficiency(W));
             benchmark::DoNotOptimize(tessela::degree(W).data());
             benchmark::DoNotOptimize(tessela::strength(W).data());
             benchmark::DoNotOptimize(tessela::clustering_coeff(W).data());
             benchmark::DoNotOptimize(tessela::local_efficiency(W).data());
             benchmark::DoNotOptimize(tessela::nodal_global_efficiency(W).data());
             benchmark::DoNotOptimize(tessela::eigenvector_centrality(W).data());
         }},
    };
    return table;
}

void toCsv(benchmark::State &state, const Eigen::MatrixXf &W, const std::string &path)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tessela::to_csv(W, path));
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (const int percent : {100, 20}) {
        for (const int n : {10, 50, 116, 400}) {
            const Eigen::MatrixXf W = benchinputs::graph(n, percent / 100.0, 1);
            const Eigen::MatrixXf other = benchinputs::graph(n, percent / 100.0, 3);
            const std::string suffix = "/" + std::to_string(percent) + "/" + std::to_string(n);
            for (const auto &[name, function] : functions()) {
                benchmark::RegisterBenchmark((name + suffix).c_str(), [W = Eigen::MatrixXf(W), other, f = function](benchmark::State &state) mutable {
                    for (auto _ : state)
                        f(W, other);
                })->Unit(benchmark::kMicrosecond);
            }
            if (percent == 100) {
                const std::string path = "bench_to_csv_" + std::to_string(n) + ".csv";
                benchmark::RegisterBenchmark(("to_csv" + suffix).c_str(), toCsv, W, path)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
