#include "terminalprogress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// Often enough to look alive, seldom enough that a hundred thousand quick
// steps do not flood the terminal.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string clockText(long long seconds)
{
    char text[32];
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", m, s);
    return text;
}

int terminalWidth(std::FILE *stream)
{
    winsize size {};
    if (::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

std::string progressLine(int done, int total, const std::string &steps, double elapsedSeconds, int width)
{
    std::string left = "--:--";
    if (done > 0 && done < total)
        left = clockText((long long)(elapsedSeconds * (total - done) / done));
    else if (done >= total)
        left = clockText(0);
    // The count padded to the total's width, so that the bar keeps its length.
    const std::string all = std::to_string(total);
    std::string count = std::to_string(done);
    count.insert(0, all.size() > count.size() ? all.size() - count.size() : 0, ' ');
    const std::string text = " " + count + "/" + all + " " + steps + ", "
                             + clockText((long long)elapsedSeconds) + " elapsed, " + left + " left";
    const int barWidth = std::max(0, std::min(40, width - int(text.size()) - 3));
    if (barWidth < 5)
        return text.substr(1, std::size_t(std::max(1, width - 1)));
    const int filled = total > 0 ? int((long long)barWidth * done / total) : 0;
    return "[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(barWidth - filled), '.') + "]" + text;
}

TerminalProgress::TerminalProgress(std::FILE *stream, std::string steps)
    : stream(stream), steps(std::move(steps))
{
}

TerminalProgress::~TerminalProgress()
{
    finish();
}

void TerminalProgress::update(int done, int total)
{
    const auto now = std::chrono::steady_clock::now();
    // The first and the last state always show.
    if (shown && done < total && now - drawn < kRedrawEvery)
        return;
    drawn = now;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    std::fprintf(stream, "\r\033[K%s", progressLine(done, total, steps, elapsed, terminalWidth(stream)).c_str());
    std::fflush(stream);
    shown = true;
}

void TerminalProgress::finish()
{
    if (!shown)
        return;
    std::fputs("\r\033[K", stream);
    std::fflush(stream);
    shown = false;
}
