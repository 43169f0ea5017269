#pragma once

#include <functional>

namespace estimators {

// Runs task(0) to task(count - 1), each exactly once, and returns when all
// have finished. The calling thread works through the tasks itself and idle
// threads of the program's shared pool (QThreadPool::globalInstance()) join
// in; a busy pool, or a call from inside a task, never waits for a thread, so
// nested and concurrent calls cannot deadlock. At most `threads` threads take
// part (the calling one included; 0: as many as the pool has), so that small
// work does not wake the whole pool. Tasks must not throw.
void parallelFor(int count, const std::function<void(int)> &task, int threads = 0);

// The number of threads parallelFor can use at most (the calling one included).
int parallelWidth();

} // namespace estimators
