#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// Runs work on the shared pool while a modal progress dialog of parent
// waits; false when the user cancelled (the work still ran to its end).
// *cancelled, when given, turns true at the cancel, for work that can stop
// early.
bool runOnWorker(QWidget *parent, const QString &label, const std::function<void()> &work,
                 std::atomic<bool> *cancelled = nullptr);
