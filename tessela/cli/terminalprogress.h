#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// How far a long computation has come, on a terminal: one line on `stream`,
// redrawn in place, with the steps done of all, the time taken and the time
// left; erased at the end, so that the terminal shows only the results. The
// batch tool draws its subjects' line alike (tessela has no Qt to share it).
class TerminalProgress
{
public:
    // `steps` names what is counted ("randomisations").
    TerminalProgress(std::FILE *stream, std::string steps);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    void update(int done, int total);
    void finish();

private:
    std::FILE *stream;
    std::string steps;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn;
    bool shown = false;
};

// The line's text for `width` columns.
std::string progressLine(int done, int total, const std::string &steps, double elapsedSeconds, int width);
