// The process's one pool: every index once, nested and concurrent callers
// that finish, the thread count as a bound, errors handed back, and which
// BLAS calls may use more than one thread, OpenBLAS on one inside the work.

#include "tessela/threads.h"

#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The most tasks that ran at the same time.
struct Overlap
{
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    void during(const std::function<void()> &work)
    {
        const int running = ++now;
        int seen = most.load();
        while (running > seen && !most.compare_exchange_weak(seen, running)) {
        }
        work();
        --now;
    }
};

void briefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace

class TestTesselaThreads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { tessela::set_thread_count(0); }

    void everyIndexOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        for (const int threads : {1, 4}) {
            for (const int count : {0, 1, 3, 5000})
                QTest::addRow("%d threads, %d tasks", threads, count) << threads << count;
        }
    }

    void everyIndexOnce()
    {
        QFETCH(int, threads);
        QFETCH(int, count);
        tessela::set_thread_count(threads);
        QCOMPARE(tessela::thread_count(), threads);
        std::vector<std::atomic<int>> runs(size_t(std::max(count, 1)));
        tessela::parallel_for(count, [&](int i) { ++runs[size_t(i)]; });
        for (int i = 0; i < count; ++i)
            QCOMPARE(runs[size_t(i)].load(), 1);
    }

    void nestedAndConcurrentCallsFinish()
    {
        // More callers than the pool has threads, each a pool task sharing
        // out nested work: all must finish, none may wait for a thread that
        // will not come.
        tessela::set_thread_count(3);
        std::atomic<long> total{0};
        tessela::TaskGroup callers;
        for (int c = 0; c < 7; ++c) {
            callers.run([&total] {
                tessela::parallel_for(8, [&total](int) {
                    tessela::parallel_for(50, [&total](int i) { total += i; });
                });
            });
        }
        callers.wait();
        QCOMPARE(total.load(), 7L * 8 * (49 * 50 / 2));
    }

    void theThreadCountBoundsTheThreadsAtWork()
    {
        tessela::set_thread_count(3);
        Overlap flat;
        tessela::parallel_for(60, [&](int) { flat.during(briefly); });
        QVERIFY(flat.most.load() <= 3); // fewer when other programs keep the cores busy

        // Subjects on the pool, each sharing out its own work: still three.
        Overlap nested;
        tessela::TaskGroup subjects;
        for (int s = 0; s < 6; ++s)
            subjects.run([&] { tessela::parallel_for(10, [&](int) { nested.during(briefly); }); });
        subjects.wait();
        QVERIFY(nested.most.load() <= 3);

        // A smaller limit of one call is kept too.
        Overlap limited;
        tessela::parallel_for(30, [&](int) { limited.during(briefly); }, 2);
        QVERIFY(limited.most.load() <= 2);
    }

    void aTaskThatThrowsIsReported()
    {
        tessela::set_thread_count(4);
        std::atomic<int> ran{0};
        bool caught = false;
        try {
            tessela::parallel_for(100, [&](int i) {
                ++ran;
                if (i == 7)
                    throw std::runtime_error("task 7");
            });
        } catch (const std::runtime_error &error) {
            caught = QByteArray(error.what()) == "task 7";
        }
        QVERIFY(caught);
        QVERIFY(ran.load() >= 1);

        tessela::TaskGroup group;
        group.run([] { throw std::runtime_error("subject"); });
        group.run([] {});
        QVERIFY_EXCEPTION_THROWN(group.wait(), std::runtime_error);
        group.wait(); // reported once
    }

    void blasCallsShareOnlyFreeCores()
    {
        tessela::set_thread_count(4);
        {
            // Wide only where the machine has a core free at the moment.
            const tessela::BlasThreads large(1e9);
            const tessela::BlasThreads second(1e9); // one widened call at a time
            QVERIFY(!second.wide());
        }
        QVERIFY(!tessela::BlasThreads(10).wide());
        std::atomic<int> wideInside{0};
        tessela::parallel_for(8, [&](int) {
            if (tessela::BlasThreads(1e9).wide())
                ++wideInside;
        });
        QCOMPARE(wideInside.load(), 0);
        tessela::set_thread_count(1);
        QVERIFY(!tessela::BlasThreads(1e9).wide());
    }

    // What OpenBLAS itself is set to, inside a loop's tasks and a group's.
    void openBlasOnOneThreadInsideTheWork()
    {
        using Getter = int (*)();
        const auto blasThreads = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
        if (!blasThreads)
            QSKIP("the BLAS loaded is not OpenBLAS");
        tessela::set_thread_count(4);
        std::atomic<int> most{0};
        const auto record = [&] {
            const tessela::BlasThreads one(0);
            int seen = most.load();
            const int now = blasThreads();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
        };
        tessela::parallel_for(16, [&](int) {
            record();
            briefly();
        });
        {
            tessela::TaskGroup group;
            for (int i = 0; i < 8; ++i)
                group.run([&] {
                    record();
                    tessela::parallel_for(4, [&](int) { record(); });
                });
            group.wait();
        }
        QCOMPARE(most.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTesselaThreads)
#include "tst_tessela_threads.moc"
