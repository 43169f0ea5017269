// A study file through the batch tool's pipeline, from Python.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include "tools/batch/stopsignal.h"
#include "tools/batch/studyrun.h"

#include <tessela/threads.h>


#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace pyweft {
namespace {

// Shared by the worker, which fills it, and the calling thread, which empties it. The mutex guards
// lines, done and status while the worker runs; `changed` signals a new line or the end.
struct RunState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QString> lines;
    bool done = false;
    int status = 0;
};

// A Python exception put aside while the run winds down.
struct PendingError
{
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    bool set() const { return type != nullptr; }
    // Keeps the first error and clears later ones; either way the interpreter's error indicator
    // ends up empty, so Python calls can go on.
    void take()
    {
        if (!set())
            PyErr_Fetch(&type, &value, &trace);
        else
            PyErr_Clear();
    }
    // PyErr_Restore takes over the three references, and error_already_set then picks the error up
    // from the indicator. The fields keep their old pointers, so this may run only once.
    [[noreturn]] void raise()
    {
        PyErr_Restore(type, value, trace);
        throw py::error_already_set();
    }
};

// The run goes on a thread of its own; this thread hands its lines to
// `onLine` and watches for Ctrl-C, which stops the run as SIGINT stops the
// tool: subjects not finished are not written, nothing finished is lost.
py::tuple runStudy(const py::object &studyObject, const py::object &outObject, const py::object &subject,
                   long long subjectIndex, long long jobs, bool skipExisting, bool failFast, const py::object &onLine)
{
    batch::RunOptions options;
    options.study = pathArgument(studyObject, "study");
    options.outDir = pathArgument(outObject, "out");
    checkReadable(options.study, "study");
    if (!subject.is_none())
        options.subject = toQString(py::str(subject));
    if (subjectIndex < -1)
        throw InputError("subject_index: expected a whole number from 0, got " + std::to_string(subjectIndex));
    if (subjectIndex >= 0 && !options.subject.isEmpty())
        throw InputError("give subject or subject_index, not both");
    if (jobs < 0)
        throw InputError("jobs: expected a whole number from 1 (0: one per usable CPU), got " + std::to_string(jobs));
    options.subjectIndex = int(subjectIndex);
    options.jobs = int(jobs);
    options.skipExisting = skipExisting;
    options.failFast = failFast;

    auto state = std::make_shared<RunState>();
    // Done before the worker starts, so a request left from earlier cannot stop this run.
    batch::clearStopRequest();
    std::thread worker([state, options] {
        const int status = batch::runStudy(options, [state](const QString &line) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->lines.push_back(line);
            state->changed.notify_all();
        });
        // Status and done change under one lock, so whoever sees done also sees the final status.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->status = status;
        state->done = true;
        state->changed.notify_all();
    });

    PendingError pending;
    py::list lines;
    // `done` is read under the same lock as the last swap, so the final lines are still handled
    // before the loop ends.
    for (bool done = false; !done;) {
        std::deque<QString> arrived;
        {
            // Declared before the lock, so on leaving the block the mutex is released first and
            // the GIL taken back after; the worker is not held up by a wait for the GIL.
            py::gil_scoped_release release;
            std::unique_lock<std::mutex> lock(state->mutex);
            // The 100 ms limit lets the signal check below run even when the study prints nothing.
            state->changed.wait_for(lock, std::chrono::milliseconds(100),
                                    [&] { return state->done || !state->lines.empty(); });
            arrived.swap(state->lines);
            done = state->done;
        }
        for (const QString &line : arrived) {
            lines.append(toStd(line));
            if (onLine.is_none() || pending.set())
                continue;
            try {
                onLine(toStd(line));
            } catch (py::error_already_set &e) {
                // Puts the exception back into the error indicator, where take() fetches it.
                e.restore();
                pending.take();
                batch::requestStop(SIGINT);
            }
        }
        // Runs Python's signal handlers; non-zero means one raised, as Ctrl-C does with
        // KeyboardInterrupt by default. The loop goes on until the worker reports done.
        if (!pending.set() && PyErr_CheckSignals() != 0) {
            pending.take();
            batch::requestStop(SIGINT);
        }
    }
    {
        py::gil_scoped_release release;
        worker.join();
    }
    // The run sets the thread count from its CPU budget; the Python calls get theirs back.
    tessela::set_thread_count(pythonThreadCount());
    batch::clearStopRequest();
    // Raised only after the join, so the worker is gone before the caller sees the exception.
    if (pending.set())
        pending.raise();
    return py::make_tuple(state->status, lines);
}

} // namespace

void bindStudy(py::module_ &m)
{
    m.def("run_study", &runStudy, py::arg("study"), py::arg("out"), py::arg("subject"), py::arg("subject_index"),
          py::arg("jobs"), py::arg("skip_existing"), py::arg("fail_fast"), py::arg("on_line"),
          "(exit status as the tool's, every line it printed).");
}

} // namespace pyweft
