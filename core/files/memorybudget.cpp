/*
 * Works out how much memory a reading may take by offering each limit the system reports to one
 * running minimum, which also keeps the wording for the limit that won. Physical memory comes
 * first, then the control groups, then the address space left to the process. Throughout, -1
 * stands for no limit, so a source that cannot be read drops out instead of counting as zero.
 */
#include "core/files/memorybudget.h"

#include <cstdlib>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace files {
namespace {

void takeSmaller(MemoryBudget &budget, std::int64_t bytes, const char *limit)
{
    // On a tie the earlier limit keeps its wording, as only a strictly smaller one replaces it.
    if (bytes < 0)
        return;
    if (budget.bytes < 0 || bytes < budget.bytes) {
        budget.bytes = bytes;
        budget.limit = limit;
    }
}

// A limit file of the control groups: a number, or "max" for none.
std::int64_t limitIn(const std::string &path)
{
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text == "max")
        return -1;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Version 1 writes "no limit" as a number near 2^63.
    return end && *end == '\0' && value > 0 && value < (1LL << 60) ? value : -1;
}

// The smallest memory limit on the way from the process's control group up
// to the root, in either version of control groups.
std::int64_t controlGroupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::int64_t smallest = -1;
    while (std::getline(groups, line)) {
        // "0::/path" (version 2) or "N:memory:/path" (version 1).
        const size_t first = line.find(':');
        // "5:memory:/job" splits into the controllers "memory" and the path "/job"; "0::/job" has
        // no controllers, which marks version 2.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        std::string root, file;
        if (controllers.empty()) {
            root = "/sys/fs/cgroup";
            file = "/memory.max";
        } else if (controllers.find("memory") != std::string::npos) {
            root = "/sys/fs/cgroup/memory";
            file = "/memory.limit_in_bytes";
        } else {
            continue;
        }
        // A parent group's limit binds its children too, so each level is read: "/a/b", then "/a",
        // then "/". The root's path is left out of the file name to avoid a double slash.
        for (;;) {
            const std::int64_t limit = limitIn(root + (path == "/" ? std::string() : path) + file);
            if (limit > 0 && (smallest < 0 || limit < smallest))
                smallest = limit;
            const size_t slash = path.rfind('/');
            if (path.empty() || path == "/" || slash == std::string::npos)
                break;
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
        }
    }
    return smallest;
}

// Bytes the process maps now (its virtual size).
std::int64_t mappedNow()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    if (!(statm >> pages))
        return 0;
    // The first field of statm counts pages, not bytes. If it cannot be read, 0 is returned and
    // the whole address-space limit counts as left.
    return std::int64_t(pages) * std::int64_t(::sysconf(_SC_PAGESIZE));
}

} // namespace

MemoryBudget memoryBudget()
{
    MemoryBudget budget;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        takeSmaller(budget, std::int64_t(pages) * pageSize, "of physical memory");
    takeSmaller(budget, controlGroupLimit(), "the memory limit of the process's control group allows");
    struct rlimit space {};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // Clamped to 0 when the process already maps more than the limit: a negative number would
        // be ignored by takeSmaller as no limit.
        const std::int64_t left = std::int64_t(space.rlim_cur) - mappedNow();
        takeSmaller(budget, left > 0 ? left : 0, "the address-space limit (ulimit -v) leaves");
    }
    return budget;
}

} // namespace files
