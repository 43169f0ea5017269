// A disk that fills up, for a test's child process: preloaded, this lets
// write() put WEFTMAP_FULL_DISK_AFTER bytes in all into regular files, cuts
// short the write that reaches the limit and fails every later one with
// ENOSPC, as a file system that has run out of space does. Other descriptors
// (pipes, terminals) are not counted.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void *, size_t);

// Bytes the disk still takes; negative: no limit.
std::atomic<long long> room{-1};

__attribute__((constructor)) void readLimit()
{
    if (const char *limit = std::getenv("WEFTMAP_FULL_DISK_AFTER"))
        room = std::max(0LL, std::atoll(limit));
}

size_t granted(int descriptor, size_t wanted)
{
    struct stat info {};
    if (room.load() < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return wanted;
    long long left = room.load();
    long long take = 0;
    do {
        take = std::min(left, static_cast<long long>(wanted));
    } while (!room.compare_exchange_weak(left, left - take));
    return size_t(take);
}

} // namespace

extern "C" ssize_t write(int descriptor, const void *data, size_t size)
{
    static const auto next = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
    const size_t take = granted(descriptor, size);
    if (size > 0 && take == 0) {
        errno = ENOSPC;
        return -1;
    }
    return next(descriptor, data, take);
}
