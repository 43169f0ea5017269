// The process-wide budget of extra threads: what several workers get when
// they ask at once, and that a thread given back can be taken again.

#include "tessela/threads.h"

#include <QtTest>

#include <optional>

class TestTesselaThreads : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { tessela::setExtraThreadBudget(-1); }

    void sharedByConcurrentCalls()
    {
        tessela::setExtraThreadBudget(3);
        std::optional<tessela::ExtraThreads> first(2);
        const tessela::ExtraThreads second(5);
        const tessela::ExtraThreads third(1);
        QCOMPARE(first->granted(), 2u);
        QCOMPARE(second.granted(), 1u); // what is left
        QCOMPARE(third.granted(), 0u);  // the caller's own thread only
        first.reset();
        const tessela::ExtraThreads fourth(4);
        QCOMPARE(fourth.granted(), 2u);
    }

    void withoutBudgetEveryCallGetsWhatItAsks()
    {
        const tessela::ExtraThreads a(15);
        const tessela::ExtraThreads b(15);
        QCOMPARE(a.granted() + b.granted(), 30u);
    }
};

QTEST_GUILESS_MAIN(TestTesselaThreads)
#include "tst_tessela_threads.moc"
