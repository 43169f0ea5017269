/*
 * Keeps one progress line at the bottom of a terminal. print() and update() erase the line if one
 * is shown, and both end in draw(), which builds it again from the stored counts, the clock and
 * the current width; `shown` records whether there is a line to erase.
 */
#include "tools/batch/progressbar.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace batch {
namespace {

QString clockText(qint64 seconds)
{
    // 3725 seconds give 1:02:05 and 125 give 02:05; hours appear only when there are some.
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

int terminalWidth(std::FILE *stream)
{
    winsize size {};
    if (::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

QString progressLine(const ProgressCounts &counts, qint64 elapsedMs, int width)
{
    const qint64 elapsed = elapsedMs / 1000;
    QString left = QStringLiteral("--:--");
    // Assumes the remaining subjects take as long as the finished ones on average: 2 of 5 done
    // after 60000 ms leaves 60000 * 3 / 2 = 90000 ms, shown as 01:30.
    if (counts.done > 0 && counts.done < counts.total)
        left = clockText(elapsedMs * (counts.total - counts.done) / counts.done / 1000);
    else if (counts.done >= counts.total)
        left = clockText(0);
    const QString text = QStringLiteral(" %1/%2 subjects, %3 failed, %4 elapsed, %5 left")
                             .arg(counts.done)
                             .arg(counts.total)
                             .arg(counts.failed)
                             .arg(clockText(elapsed), left);
    // The 3 covers the two brackets and one free column, so the line does not wrap and a carriage
    // return still reaches its start. With 80 columns and 50 characters of text the bar gets 27.
    const int barWidth = qMax(0, qMin(40, width - text.size() - 3));
    if (barWidth < 5)
        return text.trimmed().left(qMax(1, width - 1));
    const int filled = counts.total > 0 ? int(qint64(barWidth) * counts.done / counts.total) : 0;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'))
           + QLatin1Char(']') + text;
}

TerminalProgress::TerminalProgress(std::FILE *stream)
    : stream(stream)
{
    clock.start();
}

void TerminalProgress::print(const QString &text)
{
    if (shown)
        std::fputs("\r\033[K", stream);
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    draw();
}

void TerminalProgress::update(const ProgressCounts &now)
{
    counts = now;
    if (shown)
        std::fputs("\r\033[K", stream);
    draw();
}

void TerminalProgress::finish()
{
    if (shown)
        std::fputs("\n", stream);
    std::fflush(stream);
    shown = false;
}

void TerminalProgress::draw()
{
    // Until update() brings a total, print() writes plain lines without a bar.
    if (counts.total <= 0) {
        std::fflush(stream);
        return;
    }
    std::fputs(progressLine(counts, clock.elapsed(), terminalWidth(stream)).toLocal8Bit().constData(), stream);
    std::fflush(stream);
    shown = true;
}

} // namespace batch
