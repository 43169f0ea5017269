#pragma once

#include <pybind11/pybind11.h>

// The parts of the extension module, one function each that adds its own.
namespace pyweft {

namespace py = pybind11;

void bindThreads(py::module_ &m);
void bindEstimators(py::module_ &m);
void bindGraph(py::module_ &m);
void bindStats(py::module_ &m);
void bindModels(py::module_ &m);
void bindMaps(py::module_ &m);
void bindFiles(py::module_ &m);
void bindDenoising(py::module_ &m);
void bindStudy(py::module_ &m);

// The thread count the Python calls set (weftmap.set_num_threads, the
// library's one setting tessela::set_thread_count), which a study run
// restores after it has set its own; 0: every core.
int pythonThreadCount();

} // namespace pyweft
