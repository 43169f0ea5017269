#include "core/estimators/parallel.h"

#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <vector>

class TestParallel : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskOnce_data();
    void everyTaskOnce();
    void nestedAndConcurrentCallsFinish();
};

void TestParallel::everyTaskOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("fewer than threads") << 3;
    QTest::newRow("many") << 5000;
}

void TestParallel::everyTaskOnce()
{
    QFETCH(int, count);
    std::vector<std::atomic<int>> runs(std::size_t(count > 0 ? count : 1));
    for (auto &r : runs)
        r = 0;
    estimators::parallelFor(count, [&](int i) { ++runs[std::size_t(i)]; });
    for (int i = 0; i < count; ++i)
        QCOMPARE(runs[std::size_t(i)].load(), 1);
}

void TestParallel::nestedAndConcurrentCallsFinish()
{
    // Callers that are themselves pool threads, more of them than the pool
    // has threads, each sharing out nested work: all must finish, none may
    // wait for a thread that will not come.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int callers = 2 * pool->maxThreadCount() + 1;
    std::atomic<long> total{0};
    QVector<QFuture<void>> futures;
    for (int c = 0; c < callers; ++c) {
        futures.append(QtConcurrent::run(pool, [&total] {
            estimators::parallelFor(8, [&total](int) {
                estimators::parallelFor(50, [&total](int i) { total += i; });
            });
        }));
    }
    for (QFuture<void> &f : futures)
        f.waitForFinished();
    QCOMPARE(total.load(), long(callers) * 8 * (49 * 50 / 2));
}

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
