// Every graph function at n = 10, 50, 116, 400 on dense and 20%-density graphs,
// and the graph features of one matrix together (tessela::features()).
//
// Names: FUNCTION/DENSITY/N, DENSITY in percent.

#include "bench/tessela/benchinputs.h"
#include "bench/tessela/igraphpeers.h"

#include <tessela/density.h>
#include <tessela/features.h>
#include <tessela/groupstats.h>
#include <tessela/modules.h>
#include <tessela/nullmodels.h>
#include <tessela/richclub.h>
#include <tessela/tessela.h>
#include <tessela/threads.h>

#include <benchmark/benchmark.h>

#include <cmath>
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

// The null-model features have benchmarks of their own, run once: 100
// randomisations per iteration would take minutes in the table's loop.
bool randomises(const tessela::Feature &feature)
{
    return feature.parameters & tessela::UsesRandomisations;
}

bool firstSeven(const tessela::Feature &feature)
{
    for (const char *name : {"degree", "strength", "clustering_coeff", "local_efficiency", "nodal_global_efficiency",
                             "eigenvector_centrality", "global_efficiency"}) {
        if (std::string(feature.name) == name)
            return true;
    }
    return false;
}

// The graph features of the library's table, then the other functions.
std::vector<std::pair<std::string, GraphFunction>> makeFunctions()
{
    std::vector<std::pair<std::string, GraphFunction>> table;
    for (const tessela::Feature &feature : tessela::features()) {
        if (!randomises(feature))
            table.emplace_back(feature.name, nodeWise(feature));
    }
    const std::vector<std::pair<std::string, GraphFunction>> others = {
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
        {"randomised",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             benchmark::DoNotOptimize(tessela::nullmodels::randomised(W, 10, 1).data());
         }},
        {"proportional_threshold",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             benchmark::DoNotOptimize(tessela::density::proportional_threshold(W, 0.2).data());
         }},
        {"modularity_leiden",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             benchmark::DoNotOptimize(tessela::modules::detect(W, tessela::modules::Method::Leiden).modularity);
         }},
        // The seven features of the first four groups, which the numpy/scipy reference computes too.
        {"all_features",
         [](Eigen::MatrixXf &W, const Eigen::MatrixXf &) {
             for (const tessela::Feature &feature : tessela::features()) {
                 if (firstSeven(feature))
                     benchmark::DoNotOptimize(feature(W).data());
             }
         }},
    };
    table.insert(table.end(), others.cbegin(), others.cend());
    return table;
}

const std::vector<std::pair<std::string, GraphFunction>> &functions()
{
    static const std::vector<std::pair<std::string, GraphFunction>> table = makeFunctions();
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
    benchinputs::applyThreadSetting();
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
            // Node roles of a given partition, as the reference gets it too.
            // Leiden's partition once, with its Q, for bench/compare_leiden.py.
            benchmark::RegisterBenchmark(("leiden_partition" + suffix).c_str(), [W](benchmark::State &state) {
                tessela::modules::Partition partition;
                for (auto _ : state)
                    partition = tessela::modules::detect(W, tessela::modules::Method::Leiden);
                state.counters["Q"] = partition.modularity;
            })->Iterations(1);
            const Eigen::VectorXi module = tessela::modules::detect(W).module;
            // Given the modules, as the numpy reference is; the table's entries include finding them.
            benchmark::RegisterBenchmark(("participation_given_modules" + suffix).c_str(), [W, module](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(tessela::modules::participation_coefficient(W, module).data());
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("within_module_z_given_modules" + suffix).c_str(), [W, module](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(tessela::modules::within_module_degree_z(W, module).data());
            })->Unit(benchmark::kMicrosecond);
            // Betweenness on one thread too, as networkx and igraph compute it.
            benchmark::RegisterBenchmark(("betweenness_centrality_1_thread" + suffix).c_str(), [W](benchmark::State &state) {
                tessela::set_thread_count(1);
                for (auto _ : state)
                    benchmark::DoNotOptimize(tessela::betweenness_centrality(W).data());
                tessela::set_thread_count(0);
            })->Unit(benchmark::kMicrosecond);
            // igraph's, from the same matrix; "difference" is the largest from the library's values.
            benchmark::RegisterBenchmark(("igraph_betweenness" + suffix).c_str(), [W](benchmark::State &state) {
                Eigen::VectorXd b;
                for (auto _ : state)
                    benchmark::DoNotOptimize((b = igraphpeers::betweenness(W)).data());
                state.counters["difference"] = (b - tessela::betweenness_centrality(W).cast<double>()).cwiseAbs().maxCoeff();
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("igraph_coreness" + suffix).c_str(), [W](benchmark::State &state) {
                Eigen::VectorXd k;
                for (auto _ : state)
                    benchmark::DoNotOptimize((k = igraphpeers::coreness(W)).data());
                state.counters["difference"] = (k - tessela::k_core(W).cast<double>()).cwiseAbs().maxCoeff();
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("igraph_assortativity" + suffix).c_str(), [W](benchmark::State &state) {
                double r = 0.0;
                for (auto _ : state)
                    benchmark::DoNotOptimize(r = igraphpeers::assortativity(W));
                state.counters["difference"] = std::abs(r - double(tessela::assortativity(W)));
            })->Unit(benchmark::kMicrosecond);
            // 100 randomisations (and as many latticisations) on every core.
            if (n >= 116) {
                benchmark::RegisterBenchmark(("small_world_100" + suffix).c_str(), [W](benchmark::State &state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(tessela::nullmodels::small_world(W).sigma);
                })->Unit(benchmark::kMillisecond)->Iterations(1);
                benchmark::RegisterBenchmark(("rich_club_normalised_100" + suffix).c_str(), [W](benchmark::State &state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(tessela::rich_club_normalised(W, false, 100, 0).data());
                })->Unit(benchmark::kMillisecond)->Iterations(1);
            }
            if (percent == 100) {
                const std::string path = "bench_to_csv_" + std::to_string(n) + ".csv";
                benchmark::RegisterBenchmark(("to_csv" + suffix).c_str(), toCsv, W, path)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    // A complete graph admits no swap, so the null models of half-dense graphs
    // show what 100 randomisations cost where swaps do happen.
    for (const int n : {116, 400}) {
        const Eigen::MatrixXf W = benchinputs::graph(n, 0.5, 1);
        benchmark::RegisterBenchmark(("small_world_100/50/" + std::to_string(n)).c_str(), [W](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(tessela::nullmodels::small_world(W).sigma);
        })->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("rich_club_normalised_100/50/" + std::to_string(n)).c_str(), [W](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(tessela::rich_club_normalised(W, false, 100, 0).data());
        })->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    // Every feature of the table at 10 to 2000 dense nodes, once each
    // (cost/KEY/N; bench/feature_costs.py runs them one at a time under a time
    // limit and writes docs/feature-costs.md). Randomising features with 10
    // randomisations (cost/KEY/N/r10): their time grows in proportion; on
    // half of the pairs, since a complete graph allows no swap at all.
    for (const int n : {10, 50, 116, 400, 1000, 2000}) {
        for (const tessela::Feature &feature : tessela::features()) {
            const bool randomising = feature.parameters & tessela::UsesRandomisations;
            const std::string name = std::string("cost/") + feature.key + "/" + std::to_string(n) + (randomising ? "/r10" : "");
            benchmark::RegisterBenchmark(name.c_str(), [n, &feature, randomising](benchmark::State &state) {
                // Made when run, not at start: the other benchmarks need not wait for it.
                const Eigen::MatrixXf input = benchinputs::graph(n, randomising ? 0.5 : 1.0, 5);
                tessela::FeatureParameters parameters;
                if (randomising)
                    parameters.randomisations = 10;
                for (auto _ : state)
                    benchmark::DoNotOptimize(feature.compute(input, parameters).data());
            })->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        }
    }
    // Clustering of 1000 dense nodes, beside numpy's cbrt and one product.
    {
        const Eigen::MatrixXf W = benchinputs::graph(1000, 1.0, 1);
        benchmark::RegisterBenchmark("clustering_coeff/100/1000", [W](benchmark::State &state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(tessela::clustering_coeff(W).data());
        })->Unit(benchmark::kMicrosecond);
    }
    // The network-based statistic of 20 + 20 subjects, 1000 permutations, every core.
    for (const int n : {116, 400}) {
        std::vector<Eigen::MatrixXf> subjects;
        std::vector<bool> first;
        for (unsigned s = 0; s < 40; ++s) {
            subjects.push_back(benchinputs::graph(n, 1.0, 100 + s));
            first.push_back(s < 20);
        }
        benchmark::RegisterBenchmark(("nbs_1000/100/" + std::to_string(n)).c_str(), [subjects, first](benchmark::State &state) {
            tessela::groupstats::NbsOptions options;
            options.permutations = 1000;
            for (auto _ : state)
                benchmark::DoNotOptimize(tessela::groupstats::nbs(subjects, first, options).components.size());
        })->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    // The default 5000 permutations at 116 nodes, on every core and on one
    // (bench/compare_nbs.py times numpy and scipy on the same subjects).
    {
        std::vector<Eigen::MatrixXf> subjects;
        std::vector<bool> first;
        for (unsigned s = 0; s < 40; ++s) {
            subjects.push_back(benchinputs::graph(116, 1.0, 100 + s));
            first.push_back(s < 20);
        }
        for (const int threads : {0, 1}) {
            const std::string name = std::string("nbs_5000/100/116") + (threads == 1 ? "/1_thread" : "/all_cores");
            benchmark::RegisterBenchmark(name.c_str(), [subjects, first, threads](benchmark::State &state) {
                tessela::groupstats::NbsOptions options;
                options.permutations = 5000;
                options.threads = threads;
                tessela::groupstats::NbsResult result;
                for (auto _ : state)
                    benchmark::DoNotOptimize(result = tessela::groupstats::nbs(subjects, first, options));
                // For the comparison with numpy: what was found.
                state.counters["components"] = double(result.components.size());
                state.counters["largest_edges"] = result.components.empty() ? 0.0 : double(result.components[0].edges.size());
                state.counters["largest_p"] = result.components.empty() ? 1.0 : result.components[0].p;
            })->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
