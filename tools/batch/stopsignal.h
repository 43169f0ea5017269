#pragma once

// SIGTERM (what a scheduler sends at the time limit) and SIGINT ask a run to
// stop: no further subject starts, subjects under way give up at their next
// step and remove their staging folders, and the tool exits with 128 + the
// signal. A second signal ends the process at once; the next run then
// removes what it left.
namespace batch {

void installStopHandlers();

// The signal that asked to stop, or 0.
int stopSignal();

// Asks a run to stop as the signal would (a front end that catches signals
// itself, such as an interpreter), and forgets the request before the next run.
void requestStop(int signal);
void clearStopRequest();

inline bool stopRequested()
{
    return stopSignal() != 0;
}

} // namespace batch
