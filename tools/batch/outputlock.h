#pragma once

#include "core/base/error.h"

#include <QString>

// A lock on the output folder for the length of a run, so that two runs
// cannot mix their results. Runs of single subjects (one cluster job each)
// share it; a whole-study run and `group` hold it alone. Taking it is also
// the first write into OUT, so a folder that cannot be written is found
// before anything is computed. The lock file (.weftmap-batch.lock) stays;
// the lock ends with the process, however it ends.
namespace batch {

// Whether flock() failed because the file system gives no locks.
bool withoutLocks(int code);

class OutputLock
{
public:
    enum class Mode { Shared, Exclusive };

    OutputLock() = default;
    ~OutputLock();
    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;

    // An error naming the folder when another run holds the lock in a way
    // that excludes this one, or when OUT cannot be written. None, with a
    // warning, when the file system has no locks at all.
    core::Error acquire(const QString &outDir, Mode mode, QString *warning);

private:
    int descriptor = -1;
};

} // namespace batch
