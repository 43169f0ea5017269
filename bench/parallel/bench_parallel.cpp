// What one parallel loop costs, the library's pool beside a std::thread per
// call and OpenMP: 15 tasks of W microseconds of arithmetic each
// (names WAY/W), and the same loop called from 8 threads at once, as a
// study's subjects call it (WAY/W/nested): the pool and the threads per call
// share the cores, OpenMP starts a team per calling thread.

#include "tessela/threads.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTasks = 15;

// About `micros` microseconds of arithmetic.
double spin(int micros, int seed)
{
    double x = seed;
    for (int i = 0; i < micros * 300; ++i)
        x = std::sqrt(x + 1.5);
    return x;
}

template <typename Loop>
void byThreads(int count, int threads, Loop task)
{
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &thread : pool)
        thread.join();
}

enum class Way { Pool, ThreadPerCall, OpenMp };

void oneLoop(Way way, int micros, double *out)
{
    const int threads = tessela::thread_count();
    switch (way) {
    case Way::Pool:
        tessela::parallel_for(kTasks, [&](int i) { out[i] = spin(micros, i); });
        break;
    case Way::ThreadPerCall:
        byThreads(kTasks, threads, [&](int i) { out[i] = spin(micros, i); });
        break;
    case Way::OpenMp:
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int i = 0; i < kTasks; ++i)
            out[i] = spin(micros, i);
        break;
    }
}

void run(benchmark::State &state, Way way, int micros, bool nested)
{
    std::vector<double> out(kTasks * 8);
    for (auto _ : state) {
        if (!nested) {
            oneLoop(way, micros, out.data());
            continue;
        }
        // Eight callers at once, as eight subjects of a study.
        std::vector<std::thread> callers;
        for (int c = 0; c < 8; ++c)
            callers.emplace_back([&, c] { oneLoop(way, micros, out.data() + kTasks * c); });
        for (std::thread &caller : callers)
            caller.join();
    }
    benchmark::DoNotOptimize(out.data());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const struct
    {
        const char *name;
        Way way;
    } ways[] = {{"pool", Way::Pool}, {"thread_per_call", Way::ThreadPerCall}, {"openmp", Way::OpenMp}};
    for (const int micros : {1, 20, 200}) {
        for (const bool nested : {false, true}) {
            for (const auto &way : ways) {
                const std::string name =
                    std::string(way.name) + "/" + std::to_string(micros) + (nested ? "/nested" : "");
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
                    run(state, way.way, micros, nested);
                })->Unit(benchmark::kMicrosecond)->UseRealTime();
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
