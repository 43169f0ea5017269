// Denoising of 400 regions x 1200 volumes (36 regressors, Butterworth
// band-pass of order 5, 5 % of the volumes censored and interpolated) and
// QC-FC over 400 regions and 200 subjects, on one thread. compare_denoise.py
// times the same steps in numpy + scipy.
#include "core/denoise/denoiser.h"
#include "core/denoise/quality.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int Volumes = 1200;
constexpr int Regions = 400;

core::denoise::ConfoundTable table()
{
    // The fixed seed gives the same table in every run.
    std::mt19937 random(28);
    std::normal_distribution<double> noise;
    core::denoise::ConfoundTable t;
    t.file = QStringLiteral("bench.tsv");
    t.values.resize(Volumes, 37);
    for (int c = 0; c < 36; ++c)
        t.columns.append(QStringLiteral("c%1").arg(c));
    // This name does not begin with c, so the "c*" pattern in options() leaves the column out of
    // the 36 regressors; it serves the censoring threshold instead.
    t.columns.append(QStringLiteral("framewise_displacement"));
    for (int r = 0; r < Volumes; ++r) {
        for (int c = 0; c < 36; ++c)
            t.values(r, c) = noise(random);
        // Volumes 7, 27 and so on up to 1187 exceed the threshold of 0.5. Each stands alone with
        // kept volumes on both sides, so no gap to interpolate is longer than one volume.
        t.values(r, 36) = r % 20 == 7 ? 1.0 : 0.05; // 60 volumes above 0.5 mm
    }
    return t;
}

core::denoise::DenoiseOptions options()
{
    core::denoise::DenoiseOptions o;
    o.confounds = QStringList{QStringLiteral("c*")};
    o.highPassHz = 0.01;
    o.lowPassHz = 0.1;
    o.filter = core::denoise::FilterKind::Butterworth;
    o.filterOrder = 5;
    o.censoring.fdThreshold = 0.5;
    return o;
}

void BM_DenoisePlanAndApply(benchmark::State &state)
{
    const core::denoise::ConfoundTable confounds = table();
    std::mt19937 random(1);
    std::normal_distribution<double> noise;
    Eigen::MatrixXd series(Volumes, Regions);
    for (Eigen::Index i = 0; i < series.size(); ++i)
        series.data()[i] = 100 + noise(random);
    for (auto _ : state) {
        // The plan is made inside the loop, so its cost counts together with applying it, while
        // the table and the series are made once beforehand. value() relies on the planning having
        // succeeded.
        auto plan = core::denoise::planDenoising(&confounds, options(), Volumes, 0.72);
        benchmark::DoNotOptimize(core::denoise::applyPlan(plan.value(), series).data());
    }
}
BENCHMARK(BM_DenoisePlanAndApply)->Unit(benchmark::kMillisecond);

void BM_QcFc(benchmark::State &state)
{
    std::mt19937 random(2);
    std::normal_distribution<double> noise;
    const int subjects = 200;
    // Each pair of regions is counted once: 400 x 399 / 2 = 79,800 edges, one column each, so
    // `values` holds 15,960,000 doubles, about 128 MB.
    const int edges = Regions * (Regions - 1) / 2;
    Eigen::MatrixXd values(subjects, edges);
    for (Eigen::Index i = 0; i < values.size(); ++i)
        values.data()[i] = noise(random);
    Eigen::VectorXd fd(subjects), distances(edges);
    for (int s = 0; s < subjects; ++s)
        fd(s) = 0.2 + 0.05 * noise(random);
    for (int e = 0; e < edges; ++e)
        distances(e) = 50 + 20 * noise(random);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::denoise::qcFc(values, fd, distances).r.data());
}
BENCHMARK(BM_QcFc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
