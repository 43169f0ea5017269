#include "core/estimators/parallel.h"

#include "tessela/threads.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace estimators {
namespace {

// Shared by the caller and the helpers it started. A helper may start only
// after the caller has returned; it then finds no task left and touches
// nothing but this state, which it co-owns.
struct Work
{
    const std::function<void(int)> *task = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    void drain()
    {
        int ran = 0;
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*task)(i);
            ++ran;
        }
        if (ran > 0 && done.fetch_add(ran) + ran == count) {
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_all();
        }
    }
};

} // namespace

int parallelWidth()
{
    return std::max(1, QThreadPool::globalInstance()->maxThreadCount());
}

void parallelFor(int count, const std::function<void(int)> &task, int threads)
{
    if (count <= 0)
        return;
    if (count == 1) {
        task(0);
        return;
    }
    auto work = std::make_shared<Work>();
    work->task = &task;
    work->count = count;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int width = threads > 0 ? std::min(threads, parallelWidth()) : parallelWidth();
    // Helpers also come out of the process's thread budget, which a program
    // running several computations at once sets (tessela/threads.h).
    const tessela::ExtraThreads extra(unsigned(std::max(0, std::min(count - 1, width - 1))));
    const int helpers = int(extra.granted());
    for (int h = 0; h < helpers; ++h) {
        // tryStart takes an idle (or new) thread or declines at once: the
        // caller never queues behind other work of the pool.
        if (!pool->tryStart([work] { work->drain(); }))
            break;
    }
    work->drain();
    std::unique_lock<std::mutex> lock(work->mutex);
    work->finished.wait(lock, [&] { return work->done.load() == count; });
}

} // namespace estimators
