#pragma once

// Work spread over threads; not part of the public interface.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tessela {
namespace detail {

// Calls task(i) for i = 0 .. count - 1 on up to `threads` threads (0: every
// core), handing out one index at a time. Returns when all are done.
template<typename Task>
void parallelFor(int count, int threads, Task task)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::max(1, std::min(threads, count));
    std::atomic<int> next{0};
    auto worker = [&]() {
        for (int i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (...) {
            break; // no more threads to be had: the ones running share the work
        }
    }
    worker();
    for (std::thread &thread : pool)
        thread.join();
}

// A well-mixed 64-bit seed for stream `stream` of a user's seed (splitmix64),
// so that neighbouring seeds give unrelated streams.
inline std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t stream)
{
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (stream + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace detail
} // namespace tessela
