/*
 * Runs work on the global thread pool while the calling GUI thread sits in a modal dialog's event
 * loop. The finished signal closes the dialog, and a cancel closes it sooner, possibly with the
 * worker still busy. The step runner shares two atomics with its worker: the count goes out, the
 * cancel goes in.
 */
#include "dialog/worker.h"

#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

bool runOnWorker(QWidget *parent, const QString &label, const std::function<void()> &work,
                 std::atomic<bool> *cancelled)
{
    QProgressDialog progress(parent);
    progress.setLabelText(label);
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &progress, &QProgressDialog::reset);
    QObject::connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcherBase::cancel);
    if (cancelled)
        QObject::connect(&progress, &QProgressDialog::canceled, &progress, [cancelled] { *cancelled = true; });
    QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged, &progress, &QProgressDialog::setRange);
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &progress, &QProgressDialog::setValue);
    // Set after the connections, so that even work that ends at once cannot finish unheard.
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), work));
    progress.exec();
    watcher.waitForFinished();
    return !watcher.isCanceled();
}

int runStepsOnWorker(QWidget *parent, const std::function<QString(int)> &label, int count,
                     const std::function<void(int, const std::atomic<bool> &)> &step)
{
    if (count <= 0)
        return 0;
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    QProgressDialog progress(parent);
    // With these on, reaching the maximum would close the dialog; here that is left to the
    // finished signal or a cancel.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setRange(0, count);
    progress.setValue(0);
    progress.setLabelText(label(0));
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &progress, &QDialog::accept);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancelled] { cancelled = true; });
    // The worker only counts; the dialog reads the count on the GUI thread.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        const int finished = done.load();
        // The last count is skipped, since label takes 0 to count - 1: with count 3, done 1 shows
        // label(1), while done 3 changes nothing.
        if (finished < count && progress.value() != finished) {
            progress.setValue(finished);
            progress.setLabelText(label(finished));
        }
    });
    poll.start();
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [&] {
        for (int i = 0; i < count && !cancelled.load(); ++i) {
            step(i, cancelled);
            // Counted once step returns, even if it stopped early: a cancel during step(2) still
            // gives 3.
            done = i + 1;
        }
    }));
    progress.exec();
    // After a cancel the lambda may still run, and it holds done, cancelled and step by reference,
    // so they must not go out of scope yet.
    watcher.waitForFinished();
    return done.load();
}
