#include "dialog/worker.h"

#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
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
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), work));
    progress.exec();
    watcher.waitForFinished();
    return !watcher.isCanceled();
}
