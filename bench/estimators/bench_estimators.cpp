// The estimators at n = 10, 116, 400, 1000 seeds and T = 240, 1200 volumes
// (names ESTIMATOR/N/T), dynamic connectivity: 400 windows of 100 volumes,
// step 2, over 116 and 400 seeds (dynamic/N/TAPER), and the tangent space of
// 30 subjects' covariances (tangent/30/N); the estimators also on double
// time courses (ESTIMATOR_f64/N/T, dynamic/116/TAPER/f64), as the pipeline
// gives them.
//
// TESSELA_BENCH_THREADS=K runs the library on K threads (1: the calling
// thread alone), for a comparison with the peer on as many. With
// ESTIMATORS_BENCH_RESULTS naming a folder, the results for 116 seeds and
// 1200 volumes are written there first (ESTIMATOR.csv, tangent_S.csv) so
// that bench/compare_estimators.py can check them against numpy and
// scikit-learn.

#include "bench/tessela/benchinputs.h"
#include "core/estimators/estimators.h"
#include "core/estimators/products.h"
#include "core/estimators/tangent.h"
#include "core/estimators/windows.h"

#include <tessela/tessela.h>
#include <tessela/threads.h>

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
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

// Thirty subjects' covariances of n seeds (cov_N_sS.csv, or of 1200 random volumes each).
std::vector<Eigen::MatrixXf> tangentInputs(int n)
{
    std::vector<Eigen::MatrixXf> covariances;
    for (unsigned s = 0; s < 30; ++s) {
        Eigen::MatrixXf C;
        if (!benchinputs::load("cov_" + std::to_string(n) + "_s" + std::to_string(s), C))
            C = estimators::covariance(benchinputs::timeSeries(n, 1200, 100 + s));
        covariances.push_back(C);
    }
    return covariances;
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
    const auto space = estimators::tangentSpace(tangentInputs(116)).value();
    for (const int s : {0, 29})
        tessela::to_csv(space.vectors[size_t(s)], std::string(folder) + "/tangent_" + std::to_string(s) + ".csv");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchinputs::applyThreadSetting();
    if (const char *folder = std::getenv("ESTIMATORS_BENCH_RESULTS"))
        writeResults(folder);
    for (const int n : {10, 116, 400, 1000}) {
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
    for (const int n : {116, 400}) {
    const Eigen::MatrixXf windowed = benchinputs::timeSeries(n, 898);
    const auto windows = estimators::slidingWindows(int(windowed.cols()), 100, 2);
    for (const auto taper : {estimators::Taper::None, estimators::Taper::Hamming}) {
        const std::string name =
            "dynamic/" + std::to_string(n) + (taper == estimators::Taper::None ? "/none" : "/hamming");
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
    }
    // The products alone by each kernel, where the BLAS takes over (products.cpp).
    for (const auto &[n, T] : {std::pair{16, 1200}, std::pair{48, 1200}, std::pair{64, 1200}, std::pair{96, 1200},
                               std::pair{116, 1200}, std::pair{200, 1200}, std::pair{400, 1200}, std::pair{1000, 1200},
                               std::pair{200, 100}, std::pair{400, 100}, std::pair{1000, 100}}) {
        const Eigen::MatrixXf X = benchinputs::timeSeries(n, T);
        const auto centred = std::make_shared<estimators::CentredSeries>(X, Eigen::VectorXd());
        for (const auto &[name, kernel] : {std::pair{"hand", estimators::Kernel::Hand}, std::pair{"blas", estimators::Kernel::Blas}}) {
            benchmark::RegisterBenchmark(
                ("products/" + std::string(name) + "/" + std::to_string(n) + "/" + std::to_string(T)).c_str(),
                                         [centred, kernel = kernel](benchmark::State &state) {
                                             Eigen::MatrixXf G;
                                             for (auto _ : state) {
                                                 estimators::symmetricProducts(centred->samples, estimators::Finish(), G,
                                                                               false, kernel);
                                                 benchmark::DoNotOptimize(G.data());
                                             }
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    // The tangent space of 30 subjects: their covariances of 240 volumes.
    for (const int n : {116, 400}) {
        const std::vector<Eigen::MatrixXf> covariances = tangentInputs(n);
        benchmark::RegisterBenchmark(("tangent/30/" + std::to_string(n)).c_str(), [covariances](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(estimators::tangentSpace(covariances).value().vectors.data());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
