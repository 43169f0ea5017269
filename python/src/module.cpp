// weftmap._weftmap: the analysis core and the graph library for Python. The
// package weftmap (python/weftmap) wraps it in the Python conventions.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include <tessela/threads.h>

#include <atomic>

namespace pyweft {
namespace {

std::atomic<int> budget{-1};

void setNumThreads(const py::object &threads)
{
    if (threads.is_none()) {
        budget = -1;
    } else {
        const long long n = py::cast<long long>(threads);
        if (n < 0 || n > 4096)
            throw InputError("threads: expected a whole number from 1 (0 or None: every core), got " +
                             std::to_string(n));
        budget = n == 0 ? -1 : int(n - 1);
    }
    tessela::setExtraThreadBudget(budget);
}

py::object numThreads()
{
    return budget < 0 ? py::object(py::none()) : py::object(py::int_(budget + 1));
}

} // namespace

int pythonThreadBudget()
{
    return budget;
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
