// The estimators at n = 10, 116, 400 seeds and T = 240, 1200 volumes
// (names ESTIMATOR/N/T), and dynamic connectivity: 400 windows of 100
// volumes, step 2, over 116 seeds (dynamic/116/TAPER); each also on double
// time courses (ESTIMATOR_f64/N/T, dynamic/116/TAPER/f64), as the pipeline
// gives them.
//
// ESTIMATORS_BENCH_THREADS=K limits the shared pool to K threads (1: the
// calling thread alone), for a comparison with one BLAS thread on a machine
// that others load. With ESTIMATORS_BENCH_RESULTS naming a folder, the results for 116 seeds
// and 1200 volumes are written there first (ESTIMATOR.csv) so that
// bench/compare_estimators.py can check them against numpy and scikit-learn.

#include "bench/tessela/benchinputs.h"
#include "core/estimators/estimators.h"
#include "core/estimators/windows.h"

#include <tessela/tessela.h>

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using estimators::Options;
using estimators::SegmentMeasure;

template <typename Matrix>
struct EstimatorOf
{
    const char *name;
    std::function<Eigen::MatrixXf(const Matrix &)> run;
};
using Estimator = EstimatorOf<Eigen::MatrixXf>;

// Every estimator on float time courses, or on double ones as the pipeline
// hands them over (region means and denoising in double).
template <typename Matrix>
const std::vector<EstimatorOf<Matrix>> &allOf()
{
    static const std::vector<EstimatorOf<Matrix>> list = {
        {"correlation", [](const Matrix &X) { return estimators::correlation(X); }},
        {"partial_correlation",
         [](const Matrix &X) {
             return estimators::estimate(X, Options{SegmentMeasure::PartialCorrelation, false, false}).matrix;
         }},
        {"covariance", [](const Matrix &X) { return estimators::covariance(X); }},
        {"ledoit_wolf", [](const Matrix &X) { return estimators::ledoitWolf(X).covariance; }},
        {"ledoit_wolf_partial_correlation",
         [](const Matrix &X) {
             return estimators::estimate(X, Options{SegmentMeasure::PartialCorrelation, true, false}).matrix;
         }},
    };
    return list;
}

const std::vector<Estimator> &all()
{
    return allOf<Eigen::MatrixXf>();
}

void writeResults(const char *folder)
{
    const Eigen::MatrixXf X = benchinputs::timeSeries(116, 1200);
    for (const Estimator &e : all())
        tessela::to_csv(e.run(X), std::string(folder) + "/" + e.name + ".csv");
    const Eigen::MatrixXf windowed = benchinputs::timeSeries(116, 898);
    const auto windows = estimators::slidingWindows(int(windowed.cols()), 100, 2);
    for (const auto taper : {estimators::Taper::None, estimators::Taper::Hamming}) {
        const auto results = estimators::estimateRanges(windowed, windows, Options(), taper);
        const std::string name = taper == estimators::Taper::None ? "dynamic_none_" : "dynamic_hamming_";
        // The first and the last window are enough to check the taper and the order.
        tessela::to_csv(results.front().matrix, std::string(folder) + "/" + name + "first.csv");
        tessela::to_csv(results.back().matrix, std::string(folder) + "/" + name + "last.csv");
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char *threads = std::getenv("ESTIMATORS_BENCH_THREADS"))
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, std::atoi(threads)));
    if (const char *folder = std::getenv("ESTIMATORS_BENCH_RESULTS"))
        writeResults(folder);
    for (const int n : {10, 116, 400}) {
        for (const int T : {240, 1200}) {
            const Eigen::MatrixXf X = benchinputs::timeSeries(n, T);
            const std::string suffix = "/" + std::to_string(n) + "/" + std::to_string(T);
            for (const Estimator &e : all()) {
                benchmark::RegisterBenchmark((e.name + suffix).c_str(), [X, run = e.run](benchmark::State &state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(run(X).data());
                })->Unit(benchmark::kMicrosecond)->UseRealTime();
            }
            const Eigen::MatrixXd D = X.cast<double>();
            for (const EstimatorOf<Eigen::MatrixXd> &e : allOf<Eigen::MatrixXd>()) {
                benchmark::RegisterBenchmark((e.name + std::string("_f64") + suffix).c_str(),
                                             [D, run = e.run](benchmark::State &state) {
                                                 for (auto _ : state)
                                                     benchmark::DoNotOptimize(run(D).data());
                                             })
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
            }
        }
    }
    // 400 windows: 100 volumes every 2 volumes over 898 volumes.
    const Eigen::MatrixXf windowed = benchinputs::timeSeries(116, 898);
    const auto windows = estimators::slidingWindows(int(windowed.cols()), 100, 2);
    for (const auto taper : {estimators::Taper::None, estimators::Taper::Hamming}) {
        const std::string name = taper == estimators::Taper::None ? "dynamic/116/none" : "dynamic/116/hamming";
        benchmark::RegisterBenchmark(name.c_str(), [windowed, windows, taper](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(estimators::estimateRanges(windowed, windows, Options(), taper).data());
        })->Unit(benchmark::kMicrosecond)->UseRealTime();
        const Eigen::MatrixXd wide = windowed.cast<double>();
        benchmark::RegisterBenchmark((name + "/f64").c_str(), [wide, windows, taper](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(estimators::estimateRanges(wide, windows, Options(), taper).data());
        })->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
