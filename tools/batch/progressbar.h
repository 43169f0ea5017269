#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// The run's progress on a terminal: one line, redrawn in place, with the
// subjects done of all, the failures, the time taken and the time left.
// Other lines are printed above it. (Without a terminal, as in a cluster
// job's log, the tool prints a plain line per subject instead.)
namespace batch {

struct ProgressCounts
{
    int done = 0;      // finished, failed or skipped
    int failed = 0;
    int total = 0;
};

// The bar's text for `width` columns, without the line's start and end.
QString progressLine(const ProgressCounts &counts, qint64 elapsedMs, int width);

class TerminalProgress
{
public:
    explicit TerminalProgress(std::FILE *stream);

    // Prints `text` (one line) above the bar.
    void print(const QString &text);
    void update(const ProgressCounts &counts);
    // Leaves the last bar on its line.
    void finish();

private:
    void draw();

    std::FILE *stream;
    QElapsedTimer clock;
    ProgressCounts counts;
    bool shown = false;
};

} // namespace batch
