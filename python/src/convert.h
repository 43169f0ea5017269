#pragma once

#include "core/base/error.h"
#include "core/estimators/estimators.h"

#include <Eigen/Dense>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Between numpy and the core: arrays in (the dtype rule and the checks of
// their shapes), arrays out, and the core's errors as Python exceptions.
namespace pyweft {

namespace py = pybind11;

// Bad input to a function: raised as ValueError with this text.
struct InputError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// An array of a type that holds no real numbers: raised as TypeError.
struct DtypeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Registers the translations of the two above.
void registerExceptions(py::module_ &m);

// Raises a core error: OSError (with its filename) when it names a file,
// ValueError otherwise; the text is the core's.
[[noreturn]] void raise(const core::Error &error);

// FileNotFoundError, IsADirectoryError or PermissionError before a reader
// opens the path, so that a missing file gets the exception Python programs
// expect; `what` names the argument ("bold").
void checkReadable(const QString &path, const char *what);

// A path argument (str or os.PathLike) as the core takes it.
QString pathArgument(const py::handle &object, const char *what);

QString toQString(const std::string &text);
std::string toStd(const QString &text);
py::list toList(const QStringList &texts);

// numpy's name for the shape: "(3, 4, 5)".
std::string shapeText(const py::array &array);

// The array behind any object numpy takes (lists too), without changing its
// type; TypeError unless it holds real numbers (floating, integer or bool).
py::array realArray(const py::handle &object, const std::string &what);

// Time courses, volumes x regions, as the estimators read them (seeds x
// volumes, column-major): a float32 or float64 array in C order is exactly
// that and is read where it lies; any other layout is converted once, in its
// own precision (float32 stays float32, every other type becomes float64).
// Checks that the array is 2-D; the numbers are checked by `finite`.
class SeriesArgument
{
public:
    SeriesArgument(const py::handle &object, const std::string &what);

    int volumes() const { return int(array.shape(0)); }
    int regions() const { return int(array.shape(1)); }
    bool isDouble() const { return doubles; }
    // Whether the caller's array is read in place.
    bool inPlace() const { return borrowed; }
    // f(estimators::SeriesF) or f(estimators::SeriesD), as the array holds.
    template <typename F>
    decltype(auto) apply(F &&f) const
    {
        if (doubles)
            return f(estimators::SeriesD(Eigen::Map<const Eigen::MatrixXd>(static_cast<const double *>(array.data()),
                                                                          regions(), volumes())));
        return f(estimators::SeriesF(
            Eigen::Map<const Eigen::MatrixXf>(static_cast<const float *>(array.data()), regions(), volumes())));
    }
    // True when every value is a finite number.
    bool finite() const;

private:
    py::array array; // C order, float32 or float64
    bool doubles = false;
    bool borrowed = false;
};

// The arguments of one estimator call: every subject's series, one size of region.
std::vector<SeriesArgument> seriesList(const py::handle &object, const char *what);

// A square matrix (n x n) read by numpy's indices: W(i, j) = a[i, j]. Values
// may be any real numbers; `allowNaN` false refuses NaN, infinities are always refused.
Eigen::MatrixXf squareMatrix(const py::handle &object, const std::string &what, bool allowNaN = true);

// Matrices of one size: a 3-D array (k x n x n) or a sequence of 2-D ones.
std::vector<Eigen::MatrixXf> matrixList(const py::handle &object, const std::string &what, bool allowNaN = true);

// The matrix or vector as an array indexed as the core indexes it, a[i, j] =
// M(i, j), owning the core's storage (Fortran order): moved, not copied.
py::array_t<float> toArray(Eigen::MatrixXf matrix);
py::array_t<double> toArray(Eigen::MatrixXd matrix);
py::array_t<float> toArray(Eigen::VectorXf vector);
py::array_t<double> toArray(Eigen::VectorXd vector);
// k x n x n, matrix s at [s].
py::array_t<float> stacked(const std::vector<Eigen::MatrixXf> &matrices, int n);

} // namespace pyweft
