// The linear model with five covariates and 5000 Freedman-Lane permutations
// over every edge of 116 regions in 100 subjects: the edge-wise p values, and
// the network-based statistic on top, on every core and on one thread
// (bench/compare_glm.py times numpy on the same numbers).
//
// With GLM_BENCH_INPUTS naming a folder, design.csv (subjects x columns,
// the tested column second) and values.csv (subjects x edges, column by
// column) are read from it; otherwise the inputs are random.

#include <tessela/glm.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times one edge-wise test and one network-based test on the same subjects. The values table goes
// to the first as it is and to the second as one symmetric matrix per subject, both made from the
// same numbers by inputs(). The tests are registered once per thread setting and run only when
// RunSpecifiedBenchmarks is called at the end of main. Their counters report p values and
// component sizes, so that a change in the results shows beside the time.
constexpr int Nodes = 116;
constexpr int Subjects = 100;
constexpr int Permutations = 5000;

// Gathers the rows first, because the matrix can be sized only once their number is known; the
// first row sets the number of columns. Returns false, with out untouched, when the file can't be
// opened. The file should hold numbers only, as strtod turns a text cell into 0.
bool readCsv(const std::string &path, Eigen::MatrixXd &out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::vector<std::vector<double>> rows;
    std::string line, cell;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        rows.emplace_back();
        std::stringstream cells(line);
        while (std::getline(cells, cell, ','))
            rows.back().push_back(std::strtod(cell.c_str(), nullptr));
    }
    out.resize(Eigen::Index(rows.size()), rows.empty() ? 0 : Eigen::Index(rows.front().size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            out(Eigen::Index(r), Eigen::Index(c)) = rows[r][c];
    return true;
}

struct Inputs
{
    Eigen::MatrixXd design, values;
    std::vector<Eigen::MatrixXf> matrices;
};

Inputs inputs()
{
    Inputs in;
    const char *folder = std::getenv("GLM_BENCH_INPUTS");
    // Both files must load: if either fails, the random design and values replace whatever was
    // read. The fixed seed draws the same numbers on every run.
    if (!folder || !readCsv(std::string(folder) + "/design.csv", in.design)
        || !readCsv(std::string(folder) + "/values.csv", in.values)) {
        std::mt19937_64 rng(29);
        std::normal_distribution<double> normal(0.0, 1.0);
        const int edges = Nodes * (Nodes - 1) / 2;
        in.design.resize(Subjects, 7);
        in.values.resize(Subjects, edges);
        for (int s = 0; s < Subjects; ++s) {
            // Seven columns: the intercept, the tested 0/1 column that alternates between subjects
            // (50 of each), then the five covariates.
            in.design.row(s) << 1.0, s % 2, 40 + 10 * normal(rng), double(s % 3 == 0), normal(rng), normal(rng),
                0.2 + 0.05 * normal(rng);
            for (int e = 0; e < edges; ++e)
                in.values(s, e) = 0.3 + 0.1 * normal(rng);
        }
    }
    const Eigen::Index edges = in.values.cols();
    // Solves edges = n(n - 1)/2 for n. With 6670 edges, the root of 13340.25 is 115.5, and adding
    // 0.5 gives 116.
    const int n = int(0.5 + std::sqrt(0.25 + 2.0 * double(edges)));
    for (Eigen::Index s = 0; s < in.values.rows(); ++s) {
        Eigen::MatrixXf M = Eigen::MatrixXf::Zero(n, n);
        Eigen::Index e = 0;
        // Edges run down the columns of the upper triangle: (0,1), (0,2), (1,2), (0,3) and so on.
        // The values table must use this order.
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i, ++e)
                M(i, j) = M(j, i) = float(in.values(s, e));
        in.matrices.push_back(M);
        // The test of the edges alone reads the very floats the matrices hold.
        for (e = 0; e < edges; ++e)
            in.values(s, e) = double(float(in.values(s, e)));
    }
    return in;
}

// A single-row contrast with weight 1 on the second column, so the design needs at least two
// columns.
tessela::glm::Contrast tested(Eigen::Index columns)
{
    tessela::glm::Contrast contrast;
    contrast.weights = Eigen::MatrixXd::Zero(1, columns);
    contrast.weights(0, 1) = 1.0;
    return contrast;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The benchmarks hold a reference to these inputs, so they must outlive RunSpecifiedBenchmarks
    // below.
    const Inputs in = inputs();
    const tessela::glm::Contrast contrast = tested(in.design.cols());
    for (const int threads : {0, 1}) {
        const std::string suffix = threads == 1 ? "/1_thread" : "/all_cores";
        // One iteration is enough, since a single call already covers all 5000 permutations.
        benchmark::RegisterBenchmark(("glm_edges_5000" + suffix).c_str(), [&in, contrast, threads](benchmark::State &state) {
            tessela::glm::Options options;
            options.permutations = Permutations;
            options.threads = threads;
            tessela::glm::Test result;
            for (auto _ : state)
                benchmark::DoNotOptimize(result = tessela::glm::test(in.design, contrast, in.values, options));
            // Found after the timed loop, so the search adds nothing to the measured time. It
            // starts at 1, the highest value a p can have.
            double smallest = 1;
            for (const double p : result.p)
                smallest = std::min(smallest, p);
            state.counters["smallest_p"] = smallest;
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(("glm_nbs_5000" + suffix).c_str(), [&in, contrast, threads](benchmark::State &state) {
            tessela::glm::Options options;
            options.permutations = Permutations;
            options.threads = threads;
            tessela::glm::NbsResult result;
            for (auto _ : state)
                benchmark::DoNotOptimize(result = tessela::glm::nbs(in.matrices, in.design, contrast, options));
            // With no component found, the counters show 0 edges and a p of 1.
            state.counters["components"] = double(result.components.size());
            state.counters["largest_edges"] = result.components.empty() ? 0.0 : double(result.components[0].edges.size());
            state.counters["largest_p"] = result.components.empty() ? 1.0 : result.components[0].p;
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
