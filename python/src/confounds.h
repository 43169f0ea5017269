#pragma once

// Python.h before Qt's headers, whose "slots" keyword it uses as a name.
#include <pybind11/pybind11.h>

#include "core/denoise/confounds.h"
#include "core/denoise/options.h"

#include <QJsonObject>

#include <optional>
#include <string>

// The denoising arguments of weftmap.denoise and weftmap.seed_maps: the
// study file's "denoise" keys (as JSON, the Python layer's dict) and the
// run's confounds, a file, a table of named columns or an array whose
// columns are all regressed out.
namespace pyweft {

namespace py = pybind11;

struct DenoiseArguments
{
    QJsonObject keys;                               // as the core reads them
    core::denoise::DenoiseOptions options;          // read from `keys`
    std::optional<core::denoise::ConfoundTable> table;
    double repetitionTime = 0;                      // 0: not given
};

// Checks the arguments for a run of `volumes` volumes: `confounds` None, a
// path, or an array (volumes x columns) with `names` (None: all its columns
// regressed out); a key's problem is a ValueError naming the Python
// argument ("columns" for the study file's "confounds").
DenoiseArguments denoiseArguments(const py::object &confounds, const py::object &names, const std::string &keysJson,
                                  const py::object &repetitionTime, int volumes);

} // namespace pyweft
