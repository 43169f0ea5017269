/*
 * Gathers the denoising arguments of one run into a DenoiseArguments and checks them against each
 * other. The JSON keys are parsed first, then the confounds are read from a file or built from an
 * array, and only then does the core read the keys into options, because an array without names
 * adds a key of its own. The last checks compare the options with what was given: a table, and a
 * repetition time. Problems of the arguments are thrown as InputError under the Python argument's
 * name.
 */
#include "python/src/confounds.h"

#include "python/src/convert.h"

#include "core/denoisekeys.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace pyweft {
namespace {

QJsonObject keysObject(const std::string &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // A parse error leaves the document null, so this one test catches broken JSON as well as
    // valid JSON that is not an object, such as a list.
    if (!document.isObject())
        throw InputError("denoise keys: not a mapping of the study file's keys (" + toStd(error.errorString()) + ")");
    return document.object();
}

// An array of confounds as a table: its columns named by `names`, or
// "column 0", ... when none are given; NaN cells are n/a.
core::denoise::ConfoundTable arrayTable(const py::object &confounds, const py::object &names, int volumes)
{
    const py::array array = realArray(confounds, "confounds");
    if (array.ndim() != 1 && array.ndim() != 2)
        throw InputError("confounds: expected a 2-D array (volumes x confounds), got shape " + shapeText(array));
    // Converts to double but asks for no memory order, so cells are read through data(r, j), which
    // follows the strides. A 1-D array counts as one column.
    const py::array_t<double> c = py::array_t<double, py::array::forcecast>::ensure(array);
    const py::ssize_t k = c.ndim() == 2 ? c.shape(1) : 1;
    core::denoise::ConfoundTable t;
    if (!names.is_none()) {
        for (const py::handle name : names)
            t.columns.append(toQString(py::str(name)));
        if (t.columns.size() != k)
            throw InputError("confounds: " + std::to_string(t.columns.size()) + " column names for " +
                             std::to_string(k) + " columns");
    } else {
        for (py::ssize_t j = 0; j < k; ++j)
            t.columns.append(QStringLiteral("column %1").arg(j));
    }
    t.values.resize(c.shape(0), k);
    for (py::ssize_t j = 0; j < k; ++j) {
        for (py::ssize_t r = 0; r < c.shape(0); ++r) {
            // Each form needs as many indices as the array has dimensions. NaN passes as a missing
            // cell; only infinities are refused.
            const double v = c.ndim() == 2 ? *c.data(r, j) : *c.data(r);
            if (std::isinf(v))
                throw InputError("confounds: the value at [" + std::to_string(r) + ", " + std::to_string(j) +
                                 "] is infinite");
            t.values(r, j) = v;
        }
    }
    for (py::ssize_t r = 0; r < c.shape(0); ++r)
        t.lines.append(int(r) + 2); // as a file's lines under its header
    if (t.values.rows() != volumes)
        throw InputError("confounds: " + std::to_string(t.values.rows()) + " rows, but the time courses have " +
                         std::to_string(volumes) + " volumes; give one row per volume");
    return t;
}

} // namespace

DenoiseArguments denoiseArguments(const py::object &confounds, const py::object &names, const std::string &keysJson,
                                  const py::object &repetitionTimeObject, int volumes)
{
    DenoiseArguments out;
    if (!repetitionTimeObject.is_none()) {
        out.repetitionTime = py::cast<double>(repetitionTimeObject);
        // 0 stands for "not given" in DenoiseArguments, so a given time must be above it.
        if (!std::isfinite(out.repetitionTime) || !(out.repetitionTime > 0))
            throw InputError("repetition_time: expected seconds above 0, got " + std::to_string(out.repetitionTime));
    }
    out.keys = keysObject(keysJson);
    const bool fromFile =
        !confounds.is_none() && (py::isinstance<py::str>(confounds) || py::hasattr(confounds, "__fspath__"));
    if (fromFile) {
        const QString path = pathArgument(confounds, "confounds");
        // Checked before the core reads the file, so that a missing one raises FileNotFoundError
        // and not the core's own error.
        checkReadable(path, "confounds");
        core::Result<core::denoise::ConfoundTable> read = core::denoise::readConfounds(path);
        if (!read)
            raise(read.error());
        out.table = std::move(read).value();
    } else if (!confounds.is_none()) {
        out.table = arrayTable(confounds, names, volumes);
        // An array without names is regressed out whole: its columns have no
        // names a key could choose.
        if (names.is_none()) {
            // Must come before the insert, which would silently replace the caller's choice.
            if (out.keys.contains(QLatin1String("confounds")))
                throw InputError("columns: chooses columns of a confounds file or of named confounds (a DataFrame); "
                                 "an array's columns are all regressed out");
            out.keys.insert(QStringLiteral("confounds"), QJsonArray::fromStringList(out.table->columns));
        }
    }

    // Reads the keys with any "confounds" inserted above. The same out.keys goes back to the
    // caller, so keys and options agree.
    const QVector<core::denoise::KeyProblem> problems = core::denoise::readDenoiseKeys(out.keys, &out.options);
    if (!problems.isEmpty()) {
        // Only the prefix is swapped, whatever follows it stays: "confounds[1]" would become
        // "columns[1]".
        QString key = problems.first().key;
        if (key.startsWith(QLatin1String("confounds")))
            key.replace(0, int(qstrlen("confounds")), QStringLiteral("columns"));
        throw InputError(toStd(key + QStringLiteral(": ") + problems.first().reason));
    }
    // Table and keys must come together: a table that no key reads is an error, and so are keys
    // that read confounds without a table.
    const bool reads = core::denoise::readsConfounds(out.options);
    if (out.table && !reads)
        throw InputError("columns: name the confound columns or patterns to regress out (\"trans_*\", \"csf\"), "
                         "or a strategy, as the study file's \"denoise\": {\"confounds\": [...]}");
    if (!out.table && reads)
        throw InputError("confounds: the keys choose confound columns, a strategy or censoring, but no confounds "
                         "file or table is given");
    // With both cutoffs set, the message names high_pass_hz.
    if (out.options.filters() && !(out.repetitionTime > 0))
        throw InputError(std::string(out.options.highPassHz > 0 ? "high_pass_hz" : "low_pass_hz") +
                         ": the filter needs the run's repetition_time");
    return out;
}

} // namespace pyweft
