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

// Runs count steps of work, one after the other, on the shared pool behind
// one modal progress dialog of parent that names the step under way
// (label(i)) and counts the steps done. Once the user cancels, no further
// step starts; the one under way reads the cancel from its second argument
// to stop early, or runs to its end. Returns the number of steps finished.
int runStepsOnWorker(QWidget *parent, const std::function<QString(int)> &label, int count,
                     const std::function<void(int, const std::atomic<bool> &)> &step);
