#pragma once

#include "core/denoise/confounds.h"
#include "core/denoise/regression.h"

#include <pybind11/pybind11.h>

#include <optional>

// The denoising arguments of the study file's "denoise" keys, as
// weftmap.denoise and weftmap.seed_maps take them: a confounds file with
// the columns (names or patterns) to regress out, or an array whose columns
// all are; a linear trend; a discrete-cosine high-pass, which needs the
// repetition time.
namespace pyweft {

namespace py = pybind11;

struct ConfoundArguments
{
    core::denoise::DenoiseOptions options;
    std::optional<core::denoise::ConfoundTable> table;
    double repetitionTime = 0; // 0: not given
};

// Checks the arguments for a run of `volumes` volumes (an array of confounds
// needs a row per volume); `seriesFromArray` words the messages for time
// courses given as an array rather than a run.
ConfoundArguments confoundArguments(const py::object &confounds, const py::object &columns, bool detrend,
                                    double highPassHz, const py::object &repetitionTime, int volumes,
                                    bool seriesFromArray);

} // namespace pyweft
