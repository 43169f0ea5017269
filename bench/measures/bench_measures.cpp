// Correlation and partial correlation at n = 10, 116, 400 seeds and
// T = 240, 1200 volumes. Names: MEASURE/N/T.

#include "bench/tessela/benchinputs.h"
#include "core/measures.h"

#include <benchmark/benchmark.h>

#include <string>

// Registers both measures for each pair of seed and volume counts, twelve benchmarks in all, then
// runs them. Each lambda keeps its own copy of X, because the loop's matrix is gone by the time
// RunSpecifiedBenchmarks calls it. The thread setting is applied before anything is measured.
// Without UseRealTime, the library goes by CPU time rather than wall time.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchinputs::applyThreadSetting();
    for (const int n : {10, 116, 400}) {
        for (const int T : {240, 1200}) {
            const Eigen::MatrixXf X = benchinputs::timeSeries(n, T);
            const std::string suffix = "/" + std::to_string(n) + "/" + std::to_string(T);
            benchmark::RegisterBenchmark(("correlation" + suffix).c_str(), [X](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(computeCorrelation(X).data());
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("partial_correlation" + suffix).c_str(), [X](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(computePartialCorrelation(X).data());
            })->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
