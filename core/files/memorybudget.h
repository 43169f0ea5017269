#pragma once

#include <cstdint>
#include <string>

namespace files {

// The most memory one reading may ask for on this machine, and what sets it.
struct MemoryBudget
{
    std::int64_t bytes = -1; // -1 when nothing bounds it
    std::string limit;       // what sets it, to follow the size: "of physical memory", ...
};

// The smallest of the physical memory, the memory limit of the process's
// control group (which a cluster's scheduler sets for a job), and what the
// address-space limit leaves beside what the process maps already. Looked up
// anew on each call: limits can change while a long study runs.
MemoryBudget memoryBudget();

} // namespace files
