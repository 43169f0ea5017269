/*
 * Keeps one process-wide stop request as a signal number, 0 for none, which the handler or
 * requestStop sets and clearStopRequest resets.
 */
#include "tools/batch/stopsignal.h"

#include <atomic>
#include <csignal>

namespace batch {
namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void onSignal(int signal)
{
    requested.store(signal);
    // The next one ends the process with the default action.
    std::signal(signal, SIG_DFL);
}

} // namespace

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Many blocking calls, such as read, resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void requestStop(int signal)
{
    requested.store(signal);
}

void clearStopRequest()
{
    requested.store(0);
}

int stopSignal()
{
    return requested.load();
}

} // namespace batch
