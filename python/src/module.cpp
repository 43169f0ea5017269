// weftmap._weftmap: the analysis core and the graph library for Python. The
// package weftmap (python/weftmap) wraps it in the Python conventions.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include <tessela/threads.h>

#include <atomic>

namespace pyweft {
namespace {

// The count given, 0 for every core (None).
std::atomic<int> chosen{0};

void setNumThreads(const py::object &threads)
{
    int count = 0;
    if (!threads.is_none()) {
        const long long n = py::cast<long long>(threads);
        if (n < 0 || n > 4096)
            throw InputError("threads: expected a whole number from 1 (0 or None: every core), got " +
                             std::to_string(n));
        count = int(n);
    }
    chosen = count;
    tessela::set_thread_count(count);
}

py::object numThreads()
{
    return chosen == 0 ? py::object(py::none()) : py::object(py::int_(int(chosen)));
}

} // namespace

int pythonThreadCount()
{
    return chosen;
}

void bindThreads(py::module_ &m)
{
    m.def("set_num_threads", &setNumThreads, py::arg("threads"));
    m.def("num_threads", &numThreads);
}

} // namespace pyweft

PYBIND11_MODULE(_weftmap, m)
{
    m.doc() = "The analysis core of weftmap and its graph library; use the package weftmap.";
    pyweft::registerExceptions(m);
    pyweft::bindThreads(m);
    pyweft::bindEstimators(m);
    pyweft::bindGraph(m);
    pyweft::bindStats(m);
    pyweft::bindModels(m);
    pyweft::bindMaps(m);
    pyweft::bindFiles(m);
    pyweft::bindDenoising(m);
    pyweft::bindStudy(m);
}
