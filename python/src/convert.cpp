/*
 * Carries values across the border between Python and the core, in both directions. Incoming
 * objects pass through realArray, which settles the dtype, and then through the shape and value
 * checks of SeriesArgument, squareMatrix and the list readers. Outgoing matrices hand their
 * storage to numpy or are copied into a stack. Errors leave as InputError or DtypeError, which a
 * registered translator turns into ValueError and TypeError, or as Python exceptions set directly
 * when a file is involved. registerExceptions has to run before the first call of `raise`, because
 * it creates the FileError type used there.
 */
#include "python/src/convert.h"

#include <pybind11/eval.h>

#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <sstream>

namespace pyweft {
namespace {

// numpy's dtype kinds of real numbers: floating, signed, unsigned, bool.
bool holdsRealNumbers(const py::array &array)
{
    // Complex, text and object arrays have other kinds and are refused, among them the object
    // array numpy makes of a list holding None.
    const char kind = array.dtype().kind();
    return kind == 'f' || kind == 'i' || kind == 'u' || kind == 'b';
}

std::string typeName(const py::handle &object)
{
    return py::str(py::type::handle_of(object).attr("__name__"));
}

// weftmap.FileError, made when the module is.
PyObject *fileErrorType = nullptr;

// An exception of `type` with `error` as its only argument and the file in
// `filename` (OSError would show "[Errno None]" for a filename without errno).
[[noreturn]] void raiseWithFile(PyObject *type, const std::string &message, const QString &file)
{
    // The call returns a new reference, which reinterpret_steal takes over without counting it
    // again. The format "s" passes a single argument, the case in which FileError.__str__ shows
    // the message alone.
    py::object error = py::reinterpret_steal<py::object>(PyObject_CallFunction(type, "s", message.c_str()));
    if (!error)
        throw py::error_already_set();
    if (!file.isEmpty())
        error.attr("filename") = toStd(file);
    // PyErr_SetObject takes its own reference, so `error` may go out of scope. error_already_set
    // then picks up the Python error just set and carries it through the C++ frames, so the error
    // must be set before the throw.
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

// FileNotFoundError and its kin as Python makes them: "[Errno 2] bold: no such file: 'x.nii'".
[[noreturn]] void raiseErrno(PyObject *type, int code, const std::string &message, const QString &file)
{
    // Given errno, text and filename, OSError fills its attributes itself, so filename needs no
    // separate assignment here.
    py::object error = py::reinterpret_steal<py::object>(
        PyObject_CallFunction(type, "iss", code, message.c_str(), toStd(file).c_str()));
    if (!error)
        throw py::error_already_set();
    PyErr_SetObject(type, error.ptr());
    throw py::error_already_set();
}

// Takes the matrix by value and moves it to the heap, where it lives as long as the array does.
// Works for vectors too, which come out as n x 1.
template <typename Matrix>
py::array_t<typename Matrix::Scalar> movedToArray(Matrix matrix)
{
    using Scalar = typename Matrix::Scalar;
    // The core's column-major storage becomes the array's own (Fortran order): no copy.
    auto *owned = new Matrix(std::move(matrix));
    // The capsule deletes the matrix when the last array that refers to it is gone. Passed as the
    // array's base below, it also makes pybind11 use the data in place; without a base the
    // constructor would copy it.
    py::capsule keeper(owned, [](void *p) { delete static_cast<Matrix *>(p); });
    const std::vector<py::ssize_t> shape = {py::ssize_t(owned->rows()), py::ssize_t(owned->cols())};
    // Strides are in bytes: a 3 x 4 float matrix has 4 from row to row and 12 from column to
    // column.
    const std::vector<py::ssize_t> strides = {py::ssize_t(sizeof(Scalar)), py::ssize_t(sizeof(Scalar) * owned->rows())};
    return py::array_t<Scalar>(shape, strides, owned->data(), keeper);
}

} // namespace

// Creates FileError and installs the translator for InputError and DtypeError. Call it once, while
// the module is being made.
void registerExceptions(py::module_ &m)
{
    py::dict scope;
    // A class takes its __module__ from the __name__ of the globals it is defined in, so
    // tracebacks show weftmap.FileError.
    scope["__name__"] = "weftmap";
    py::exec(R"(
class FileError(OSError):
    """A file the core cannot read as what it should be: the core's message,
    naming the file (also in ``filename``) and the place in it."""

    def __str__(self):
        return str(self.args[0]) if len(self.args) == 1 else OSError.__str__(self)
)",
             scope, scope);
    py::object type = scope["FileError"];
    // The raw pointer holds a reference of its own that is never given back, so the type stays
    // alive even if the module's attribute is deleted.
    fileErrorType = type.inc_ref().ptr();
    m.attr("FileError") = type;
    // Both structs derive from std::runtime_error, which pybind11 would otherwise report as
    // RuntimeError. An exception that matches neither catch leaves the translator again, and
    // pybind11 offers it to the next one.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const InputError &e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const DtypeError &e) {
            PyErr_SetString(PyExc_TypeError, e.what());
        }
    });
}

// A core error without a file has nothing to put into `filename` and takes the InputError route to
// ValueError.
void raise(const core::Error &error)
{
    const std::string message = toStd(error.toString());
    if (!error.file.isEmpty())
        raiseWithFile(fileErrorType, message, error.file);
    throw InputError(message);
}

void checkReadable(const QString &path, const char *what)
{
    // Existence is tested first, because a missing path is also not readable and would otherwise
    // be reported as a permission problem.
    const QFileInfo info(path);
    if (!info.exists())
        raiseErrno(PyExc_FileNotFoundError, ENOENT, std::string(what) + ": no such file", path);
    if (info.isDir())
        raiseErrno(PyExc_IsADirectoryError, EISDIR, std::string(what) + ": a folder, not a file", path);
    if (!info.isReadable())
        raiseErrno(PyExc_PermissionError, EACCES, std::string(what) + ": cannot be read", path);
}

QString pathArgument(const py::handle &object, const char *what)
{
    // Imported outside the try, so that a failing import is not reported as a wrong argument.
    const py::module_ os = py::module_::import("os");
    try {
        // os.fsdecode takes str and os.PathLike, and bytes as well, which it decodes with the file
        // system's encoding. For anything else it raises, and the catch turns that into a
        // TypeError naming the argument.
        return toQString(py::str(os.attr("fsdecode")(object)));
    } catch (const py::error_already_set &) {
        throw DtypeError(std::string(what) + ": expected a path (str or os.PathLike), got " + typeName(object));
    }
}

QString toQString(const std::string &text)
{
    // QString reads and writes std::string as UTF-8, the encoding pybind11 uses for str, so text
    // survives the round trip.
    return QString::fromStdString(text);
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

py::list toList(const QStringList &texts)
{
    py::list list;
    for (const QString &text : texts)
        list.append(toStd(text));
    return list;
}

std::string shapeText(const py::array &array)
{
    std::ostringstream out;
    out << '(';
    for (py::ssize_t d = 0; d < array.ndim(); ++d)
        out << (d ? ", " : "") << array.shape(d);
    // One dimension gets Python's trailing comma: "(5,)".
    out << (array.ndim() == 1 ? ",)" : ")");
    return out.str();
}

py::array realArray(const py::handle &object, const std::string &what)
{
    // `ensure` gives an empty handle and clears the Python error when numpy cannot convert the
    // object, so the DtypeError can be thrown in its place.
    py::array array = py::array::ensure(object);
    if (!array)
        throw DtypeError(what + ": expected an array of numbers, got " + typeName(object));
    if (!holdsRealNumbers(array))
        throw DtypeError(what + ": expected real numbers (float32 or float64), got an array of "
                         + std::string(py::str(array.dtype())));
    return array;
}

// Reads the object once as any real array, then fixes precision and order in `array`, on whose C
// order and dtype `apply` relies when it casts the pointer.
SeriesArgument::SeriesArgument(const py::handle &object, const std::string &what)
{
    const py::array given = realArray(object, what);
    if (given.ndim() != 2)
        throw InputError(what + ": expected a 2-D array (volumes x regions), got a " + std::to_string(given.ndim())
                         + "-D array of shape " + shapeText(given));
    // Only the regions are checked; an array of 0 volumes passes.
    if (given.shape(1) < 1)
        throw InputError(what + ": the array of shape " + shapeText(given) + " has no regions");
    // Compares the dtype object itself. numpy has a single one for native float32, so a
    // byte-swapped float32 counts as another type and becomes float64.
    const bool single = given.dtype().is(py::dtype::of<float>());
    doubles = !single;
    // Foretells whether the `ensure` below returns the caller's array itself or a converted copy.
    // A C-ordered float32 array of 200 x 90 is borrowed; the transpose of a 90 x 200 one is in
    // Fortran order and gets copied.
    borrowed = (single || given.dtype().is(py::dtype::of<double>())) && (given.flags() & py::array::c_style);
    if (single)
        array = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(given);
    else
        array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
    if (!array)
        throw py::error_already_set();
}

bool SeriesArgument::finite() const
{
    // The generic lambda is compiled for both precisions; `apply` picks the one the array holds.
    return apply([](const auto &view) { return view.allFinite(); });
}

// Accepts a 3-D array or a sequence of 2-D ones, and numbers the subjects from 0 in messages, as
// Python indexes them.
std::vector<SeriesArgument> seriesList(const py::handle &object, const char *what)
{
    std::vector<SeriesArgument> list;
    if (py::isinstance<py::array>(object) && py::reinterpret_borrow<py::array>(object).ndim() == 3) {
        const py::array stack = py::reinterpret_borrow<py::array>(object);
        // Each slice is a view, so the slices of a C-ordered float stack are read in place too.
        for (py::ssize_t s = 0; s < stack.shape(0); ++s)
            list.emplace_back(stack[py::int_(s)], std::string(what) + " " + std::to_string(s));
    } else if (py::isinstance<py::array>(object) || !py::isinstance<py::sequence>(object)
               || py::isinstance<py::str>(object)) {
        // numpy arrays and str are sequences to Python as well, so the condition above names them.
        // Otherwise a single 2-D array would be taken apart into 1-D rows, and the error would
        // speak of subject 0 instead of the argument.
        const std::string shape = py::isinstance<py::array>(object)
                                      ? "a " + std::to_string(py::reinterpret_borrow<py::array>(object).ndim())
                                            + "-D array of shape " + shapeText(py::reinterpret_borrow<py::array>(object))
                                      : typeName(object);
        throw InputError(std::string(what) + ": expected a list of 2-D arrays (volumes x regions, one per subject) "
                         "or a 3-D array (subjects x volumes x regions), got " + shape);
    } else {
        const py::sequence sequence = py::reinterpret_borrow<py::sequence>(object);
        list.reserve(std::size_t(sequence.size()));
        for (std::size_t s = 0; s < sequence.size(); ++s)
            list.emplace_back(sequence[s], std::string(what) + " " + std::to_string(s));
    }
    if (list.empty())
        throw InputError(std::string(what) + ": no time courses given");
    // Only the regions must agree; subjects may have different numbers of volumes.
    for (std::size_t s = 1; s < list.size(); ++s) {
        if (list[s].regions() != list.front().regions())
            throw InputError(std::string(what) + " " + std::to_string(s) + ": " + std::to_string(list[s].regions())
                             + " regions, but " + what + " 0 has " + std::to_string(list.front().regions()));
    }
    return list;
}

// Copies the values into a float matrix of its own, so later changes to the caller's array do not
// reach it.
Eigen::MatrixXf squareMatrix(const py::handle &object, const std::string &what, bool allowNaN)
{
    const py::array given = realArray(object, what);
    if (given.ndim() != 2 || given.shape(0) != given.shape(1))
        throw InputError(what + ": expected a square matrix (n x n), got " + (given.ndim() == 2 ? "an" : "a "
                         + std::to_string(given.ndim()) + "-D") + " array of shape " + shapeText(given));
    const Eigen::Index n = given.shape(0);
    if (n == 0)
        throw InputError(what + ": the matrix is empty");
    // No memory order is requested, so a float32 array is not rearranged here; the branches below
    // deal with each layout.
    py::array_t<float> values = py::array_t<float, py::array::forcecast>::ensure(given);
    if (!values)
        throw py::error_already_set();
    Eigen::MatrixXf W(n, n);
    // Mapped as row-major, so that the assignment reorders the values and W(i, j) equals a[i, j].
    // Read as column-major, an asymmetric matrix would come out transposed.
    if (values.flags() & py::array::c_style) {
        W = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(values.data(), n, n);
    } else if (values.flags() & py::array::f_style) {
        W = Eigen::Map<const Eigen::MatrixXf>(values.data(), n, n);
    } else {
        // Neither order, as for the slice a[::2, ::2]: element access follows the strides.
        const auto a = values.unchecked<2>();
        for (Eigen::Index j = 0; j < n; ++j)
            for (Eigen::Index i = 0; i < n; ++i)
                W(i, j) = a(i, j);
    }
    // Tested after the conversion to float, so a float64 value beyond float's range, such as 1e39,
    // has become infinite and is refused as well.
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i) {
            const float v = W(i, j);
            if (std::isinf(v) || (!allowNaN && std::isnan(v)))
                throw InputError(what + ": the value at [" + std::to_string(i) + ", " + std::to_string(j) + "] is "
                                 + (std::isnan(v) ? "NaN" : "infinite") + "; expected finite numbers"
                                 + (allowNaN ? " (NaN is no edge)" : ""));
        }
    }
    return W;
}

// Unlike seriesList, an empty sequence or stack is no error here and gives an empty list, which
// callers must expect.
std::vector<Eigen::MatrixXf> matrixList(const py::handle &object, const std::string &what, bool allowNaN)
{
    std::vector<Eigen::MatrixXf> list;
    if (py::isinstance<py::array>(object)) {
        const py::array stack = py::reinterpret_borrow<py::array>(object);
        if (stack.ndim() != 3)
            throw InputError(what + ": expected a 3-D array (subjects x n x n) or a list of square matrices, got a "
                             + std::to_string(stack.ndim()) + "-D array of shape " + shapeText(stack));
        for (py::ssize_t s = 0; s < stack.shape(0); ++s)
            list.push_back(squareMatrix(stack[py::int_(s)], what + " " + std::to_string(s), allowNaN));
    } else if (py::isinstance<py::sequence>(object) && !py::isinstance<py::str>(object)) {
        const py::sequence sequence = py::reinterpret_borrow<py::sequence>(object);
        for (std::size_t s = 0; s < sequence.size(); ++s)
            list.push_back(squareMatrix(sequence[s], what + " " + std::to_string(s), allowNaN));
    } else {
        throw InputError(what + ": expected a 3-D array (subjects x n x n) or a list of square matrices, got "
                         + typeName(object));
    }
    for (std::size_t s = 1; s < list.size(); ++s) {
        // squareMatrix has made sure that each matrix is square, so comparing the rows is enough.
        if (list[s].rows() != list.front().rows())
            throw InputError(what + " " + std::to_string(s) + ": " + std::to_string(list[s].rows()) + " x "
                             + std::to_string(list[s].rows()) + ", but " + what + " 0 is "
                             + std::to_string(list.front().rows()) + " x " + std::to_string(list.front().rows()));
    }
    return list;
}

// Taken by value: a caller that passes a temporary or uses std::move avoids the copy, one that
// passes a named matrix keeps its own.
py::array_t<float> toArray(Eigen::MatrixXf matrix)
{
    return movedToArray(std::move(matrix));
}

py::array_t<double> toArray(Eigen::MatrixXd matrix)
{
    return movedToArray(std::move(matrix));
}

py::array_t<float> toArray(Eigen::VectorXf vector)
{
    // The moved vector is an n x 1 array; reshape(-1) makes it 1-D as a view, which keeps the
    // storage alive through its base.
    return py::array_t<float>(movedToArray(std::move(vector)).attr("reshape")(-1));
}

py::array_t<double> toArray(Eigen::VectorXd vector)
{
    return py::array_t<double>(movedToArray(std::move(vector)).attr("reshape")(-1));
}

// `n` is passed separately so that an empty list still gives an array of shape (0, n, n). Each
// matrix must be n x n, since a Map cannot be resized to fit.
py::array_t<float> stacked(const std::vector<Eigen::MatrixXf> &matrices, int n)
{
    py::array_t<float> out({py::ssize_t(matrices.size()), py::ssize_t(n), py::ssize_t(n)});
    float *data = out.mutable_data();
    // Matrix s starts at element s * n * n: for n = 3, matrix 2 starts at 18. The product is
    // formed in std::size_t, because n * n alone leaves the range of int from n = 46341 on.
    for (std::size_t s = 0; s < matrices.size(); ++s) {
        // Row-major slices: transposed from the core's column-major (the same for a symmetric matrix).
        Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(data + s * std::size_t(n) * n,
                                                                                       n, n) = matrices[s];
    }
    return out;
}

} // namespace pyweft
