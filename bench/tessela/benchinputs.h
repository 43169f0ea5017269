#pragma once

// Benchmark inputs: random by default. With TESSELA_BENCH_INPUTS naming a
// folder, the matrices are read from the CSV files there instead (written by
// bench/compare_numpy.py), so that the library and the Python reference time
// the very same numbers.

#include <tessela/csv.h>
#include <tessela/threads.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace benchinputs {

// TESSELA_BENCH_THREADS=K runs the library on K threads (1: the calling
// thread alone), so that a peer held to K threads is compared like with like.
inline void applyThreadSetting()
{
    if (const char *threads = std::getenv("TESSELA_BENCH_THREADS"))
        tessela::set_thread_count(std::max(1, std::atoi(threads)));
}

inline const char *inputFolder()
{
    const char *folder = std::getenv("TESSELA_BENCH_INPUTS");
    return folder && *folder ? folder : nullptr;
}

// Reads NAME.csv from the input folder; false when there is none or it is unreadable.
inline bool load(const std::string &name, Eigen::MatrixXf &out)
{
    const char *folder = inputFolder();
    if (!folder)
        return false;
    std::ifstream file(std::string(folder) + "/" + name + ".csv", std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    int line = 0;
    std::string error;
    if (!tessela::csv::parse(text.str(), out, line, error)) {
        std::fprintf(stderr, "%s.csv:%d: %s\n", name.c_str(), line, error.c_str());
        return false;
    }
    return true;
}

// A connectivity-like graph: symmetric weights in (0, 1), zero diagonal; with
// density below 1 only that share of the pairs (the strongest) is kept.
inline Eigen::MatrixXf graph(int n, double density, unsigned seed = 1)
{
    Eigen::MatrixXf W;
    const std::string name = "graph_" + std::to_string(int(density * 100 + 0.5)) + "_" + std::to_string(n) + "_s"
                             + std::to_string(seed);
    if (load(name, W))
        return W;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    W = Eigen::MatrixXf::Zero(n, n);
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            W(i, j) = W(j, i) = weight(rng) < density ? weight(rng) * 0.98f + 0.01f : 0.0f;
    return W;
}

// Seed time courses, n regions x T volumes, with a shared slow component.
inline Eigen::MatrixXf timeSeries(int n, int T, unsigned seed = 2, const std::string &suffix = std::string())
{
    Eigen::MatrixXf X;
    if (load("ts_" + std::to_string(n) + "_" + std::to_string(T) + suffix, X))
        return X;
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    X.resize(n, T);
    for (int t = 0; t < T; ++t) {
        const float common = normal(rng);
        for (int r = 0; r < n; ++r)
            X(r, t) = 500.0f + 0.5f * common + normal(rng);
    }
    return X;
}

} // namespace benchinputs
