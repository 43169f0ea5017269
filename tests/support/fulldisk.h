#pragma once

// Full disks for tests. A child process gets one through its environment
// (the preloaded library of support/fulldisk): every write after the first
// `bytes` bytes fails with ENOSPC. The test's own process gets one for a
// while from FileSizeLimit: a write beyond `bytes` bytes into any one file
// fails with EFBIG. Tests that start a tool with it name the library in
// WEFTMAP_FULL_DISK_LIBRARY.

#include <QProcessEnvironment>
#include <QString>

#include <csignal>

#include <sys/resource.h>

#if defined(WEFTMAP_FULL_DISK_LIBRARY)
inline QProcessEnvironment fullDiskEnvironment(qint64 bytes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(WEFTMAP_FULL_DISK_LIBRARY));
    environment.insert(QStringLiteral("WEFTMAP_FULL_DISK_AFTER"), QString::number(bytes));
    // A sanitized tool would otherwise refuse a library loaded before its runtime.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}
#endif

// While it lives, this process writes at most `bytes` bytes into any file:
// beyond, write() fails with EFBIG (the signal the kernel sends is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return active; }

private:
    rlimit saved {};
    void (*previous)(int) = SIG_DFL;
    bool active = false;
};
