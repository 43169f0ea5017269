#pragma once

// Seeds of parallel streams; not part of the public interface.

#include <cstdint>

namespace tessela {
namespace detail {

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
