#pragma once

// The one way the library, the core and the tools run work in parallel: one
// pool of threads for the whole process, sized by one setting.
//
// A parallel_for runs on its caller and on the pool's threads that are idle
// at that moment, no more of them than the machine has cores that nothing
// else runs on (a helper woken onto a busy core holds up the caller: then the
// caller does the work alone); it never waits for a busy one, so a call from inside a task
// (a measure inside a subject's task, a feature inside a density sweep) runs
// on what is free, never deadlocks and never starts more threads than the
// setting allows. Which thread ran which index never changes a result: tasks
// write their own slots and the callers combine them in index order.
//
// OpenBLAS (Debian's LAPACK and BLAS) is held to one thread while the pool
// runs, so that a BLAS call inside a task does not start threads of its own
// on cores the pool already keeps busy; a single call made outside any
// parallel work may use the free cores (blas_threads.h).

#include "tessela/tessela.h"

#include <functional>
#include <memory>

namespace tessela {

// How many threads may compute at once: the pool's threads, and the caller of
// a parallel_for counted among them. 0 or negative: the CPUs this process may
// use (its affinity mask). Front ends set it once from their CPU budget.
TESSELA_EXPORT void set_thread_count(int threads);
TESSELA_EXPORT int thread_count();

// Calls task(i) for i = 0 .. count - 1, each exactly once, on the calling
// thread and on idle pool threads, at most `threads` in all (0: thread_count());
// returns when all have finished. An exception thrown by a task is rethrown
// here once the others have finished.
TESSELA_EXPORT void parallel_for(int count, const std::function<void(int)> &task, int threads = 0);

// Tasks started in the background on the pool, for a front end's own units
// of work (a study's subjects); wait() returns when all have finished and
// rethrows the first exception a task threw. The destructor waits too.
class TESSELA_EXPORT TaskGroup
{
public:
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;

    void run(std::function<void()> task);
    void wait();

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace tessela

namespace tessela {

// Held around one BLAS or LAPACK call of about `operations` floating-point
// operations. Outside any parallel work, from a thread of no pool, a call
// large enough to share gets as many OpenBLAS threads as there are free
// cores, up to thread_count(); every other call runs on its own thread.
// Without OpenBLAS it does nothing.
class TESSELA_EXPORT BlasThreads
{
public:
    explicit BlasThreads(double operations);
    ~BlasThreads();
    BlasThreads(const BlasThreads &) = delete;
    BlasThreads &operator=(const BlasThreads &) = delete;

    // Whether this call was given more than one thread.
    bool wide() const { return widened; }

private:
    bool widened = false;
};

} // namespace tessela
