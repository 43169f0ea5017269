#include "tessela/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dlfcn.h>
#if defined(__linux__)
#include <sched.h>
#endif

namespace tessela {
namespace {

// Below this many operations (some 10 ms on one core) a BLAS call is not
// worth waking OpenBLAS's threads for: they split the call evenly and wait
// for the slowest, so on a machine others load they made dpotrf, dsyevd and
// ssyrk slower than one thread up to 1000 nodes.
constexpr double kWideBlasOperations = 5.0e8;

int usableCpus()
{
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
        return CPU_COUNT(&mask);
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// CPUs of this process that nothing else runs on, from the kernel's count of
// runnable threads (/proc/loadavg), read at most every 20 ms: on a machine
// that other programs keep busy, threads woken to help wait for a core and
// then hold up the caller, so work is shared only over cores that are free.
int freeCpus(int usable)
{
    static std::atomic<long long> readAt{-1000000}; // long before any reading
    static std::atomic<int> free{usable};
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (now - readAt.load(std::memory_order_relaxed) < 20)
        return free.load(std::memory_order_relaxed);
    readAt.store(now, std::memory_order_relaxed);
    int runnable = -1;
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        double one, five, fifteen;
        int total = 0;
        if (std::fscanf(file, "%lf %lf %lf %d/%d", &one, &five, &fifteen, &runnable, &total) != 5)
            runnable = -1;
        std::fclose(file);
    }
    // The count includes the thread asking.
    const int found = runnable > 0 ? std::max(0, usable - (runnable - 1)) : usable;
    free.store(found, std::memory_order_relaxed);
    return found;
}

// OpenBLAS's own thread count, when OpenBLAS is the BLAS this process loaded.
void setBlasThreads(int threads)
{
    using Setter = void (*)(int);
    static const Setter setter = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (setter)
        setter(threads);
}

std::once_flag blasHeld;
std::atomic<bool> blasWide{false}; // one widened call at a time
std::atomic<int> activeWork{0};    // parallel_for calls with helpers, and tasks of TaskGroups, running

void holdBlasToOne()
{
    std::call_once(blasHeld, [] { setBlasThreads(1); });
}

thread_local bool onPoolThread = false;

// Counts running parallel work for the duration of a scope.
struct ActiveWork
{
    ActiveWork() { activeWork.fetch_add(1); }
    ~ActiveWork() { activeWork.fetch_sub(1); }
};

// The process's pool. Its threads are started as the setting asks, on first
// use, and never joined: a worker still waiting when the process exits holds
// nothing but this object, which is left for the exit to reclaim so that no
// static destructor runs while a worker might still wake.
class Pool
{
public:
    static Pool &instance()
    {
        static Pool *const pool = new Pool;
        return *pool;
    }

    int size()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return target;
    }

    // How many threads may work now: the setting, less the cores others keep busy.
    int freeWidth()
    {
        return std::max(1, std::min(size(), 1 + freeCpus(cpus)));
    }

    void resize(int threads)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        target = threads > 0 ? threads : usableCpus();
        wake.notify_all(); // workers past the new size leave
    }

    // Queues up to `wanted` copies of `job`, no more than there are workers
    // waiting for work; returns how many were queued.
    int offer(int wanted, const std::function<void()> &job)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        startWorkers();
        const int idle = waiting - int(queue.size());
        const int given = std::max(0, std::min(wanted, idle));
        for (int i = 0; i < given; ++i) {
            queue.push_back(job);
            wake.notify_one();
        }
        return given;
    }

    void post(std::function<void()> job)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        startWorkers();
        queue.push_back(std::move(job));
        wake.notify_one();
    }

private:
    Pool() : cpus(usableCpus()), target(cpus) {}

    void startWorkers() // with the mutex held
    {
        holdBlasToOne();
        if (int(alive.size()) < target)
            alive.resize(size_t(target), 0);
        for (int i = 0; i < target; ++i) {
            if (alive[size_t(i)])
                continue;
            try {
                std::thread(&Pool::work, this, i).detach();
                alive[size_t(i)] = 1;
            } catch (const std::system_error &) {
                break; // no more threads to be had: those running share the work
            }
        }
    }

    void work(int index)
    {
        onPoolThread = true;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (queue.empty() && index < target) {
                ++waiting;
                wake.wait(lock);
                --waiting;
            }
            if (index >= target) {
                alive[size_t(index)] = 0;
                if (!queue.empty())
                    wake.notify_one(); // the work goes to a worker that stays
                return;
            }
            std::function<void()> job = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<char> alive; // per worker index
    const int cpus;
    int target;
    int waiting = 0;
};

// One parallel_for, shared by its caller and the helpers it offered work to.
// A helper may start only after the caller has returned; it then finds no
// index left and touches nothing but this state, which it co-owns.
struct Loop
{
    const std::function<void(int)> *task = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable finished;

    void drain()
    {
        int ran = 0;
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            if (!failed.load()) {
                try {
                    (*task)(i);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!failed.exchange(true))
                        error = std::current_exception();
                }
            }
            ++ran;
        }
        if (ran > 0 && done.fetch_add(ran) + ran == count) {
            const std::lock_guard<std::mutex> lock(mutex);
            finished.notify_all();
        }
    }
};

} // namespace

struct TaskGroup::State
{
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    std::exception_ptr error;
};

void set_thread_count(int threads)
{
    Pool::instance().resize(threads);
}

int thread_count()
{
    return Pool::instance().size();
}

void parallel_for(int count, const std::function<void(int)> &task, int threads)
{
    if (count <= 0)
        return;
    int width = Pool::instance().freeWidth();
    if (threads > 0)
        width = std::min(width, threads);
    width = std::min(width, count);
    if (width <= 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    const ActiveWork active;
    auto loop = std::make_shared<Loop>();
    loop->task = &task;
    loop->count = count;
    Pool::instance().offer(width - 1, [loop] { loop->drain(); });
    loop->drain();
    std::unique_lock<std::mutex> lock(loop->mutex);
    loop->finished.wait(lock, [&] { return loop->done.load() == count; });
    if (loop->error)
        std::rethrow_exception(loop->error);
}

TaskGroup::TaskGroup() : state(std::make_shared<State>()) {}

TaskGroup::~TaskGroup()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->idle.wait(lock, [&] { return state->running == 0; });
}

void TaskGroup::run(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        ++state->running;
    }
    Pool::instance().post([group = state, task = std::move(task)] {
        {
            const ActiveWork active;
            try {
                task();
            } catch (...) {
                const std::lock_guard<std::mutex> lock(group->mutex);
                if (!group->error)
                    group->error = std::current_exception();
            }
        }
        const std::lock_guard<std::mutex> lock(group->mutex);
        if (--group->running == 0)
            group->idle.notify_all();
    });
}

void TaskGroup::wait()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    state->idle.wait(lock, [&] { return state->running == 0; });
    if (state->error) {
        std::exception_ptr error = state->error;
        state->error = nullptr;
        std::rethrow_exception(error);
    }
}

BlasThreads::BlasThreads(double operations)
{
    holdBlasToOne();
    if (onPoolThread || activeWork.load() > 0 || operations < kWideBlasOperations)
        return;
    const int threads = Pool::instance().freeWidth();
    if (threads <= 1 || blasWide.exchange(true))
        return;
    setBlasThreads(threads);
    widened = true;
}

BlasThreads::~BlasThreads()
{
    if (!widened)
        return;
    setBlasThreads(1);
    blasWide.store(false);
}

} // namespace tessela
