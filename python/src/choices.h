#pragma once

#include "core/choices.h"
#include "core/estimators/estimators.h"
#include "core/estimators/windows.h"

#include <pybind11/pybind11.h>

#include <string>

// The analysis choices of the Python calls, read into the core's types and
// checked by the core's rules; a bad choice is a ValueError naming the argument.
namespace pyweft {

namespace py = pybind11;

struct EstimatorChoice
{
    core::Measure measure = core::Measure::Correlation;
    estimators::Options options; // Tangent: the covariance it starts from
};

// kind: "correlation", "partial correlation", "covariance" or "tangent"
// (the study file's names with "_" are taken too); shrinkage: None,
// "ledoit_wolf" or "none"; Fisher's z only for correlation and partial correlation.
EstimatorChoice estimatorChoice(const std::string &kind, const py::object &shrinkage, bool fisherZ);

// taper: None, "none" or "hamming".
estimators::Taper taperChoice(const py::object &taper);

// The window's length and step within the core's limits and the run.
void checkWindows(int window, int step, int volumes);

} // namespace pyweft
