// The graph library's feature table and its few functions outside it.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include "core/validation.h"

#include <tessela/density.h>
#include <tessela/features.h>
#include <tessela/tessela.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pyweft {
namespace {

// Gives the word for a feature's kind that table() shows to Python. A value outside the three
// cases falls through to the empty string.
const char *kindName(tessela::FeatureKind kind)
{
    switch (kind) {
    case tessela::FeatureKind::PerNode:
        return "node";
    case tessela::FeatureKind::Global:
        return "graph";
    case tessela::FeatureKind::PerLevel:
        return "level";
    }
    return "";
}

// Turns the bit flags into argument names, always in the order resolution, seed, randomisations. A
// feature with the seed and randomisations bits gives ["seed", "randomisations"]; no bits give an
// empty list.
py::list parameterNames(unsigned bits)
{
    py::list names;
    if (bits & tessela::UsesResolution)
        names.append("resolution");
    if (bits & tessela::UsesSeed)
        names.append("seed");
    if (bits & tessela::UsesRandomisations)
        names.append("randomisations");
    return names;
}

// Copies the library's table into new Python dicts, so changes made in Python do not reach the
// library.
py::list table()
{
    py::list list;
    for (const tessela::Feature &f : tessela::features()) {
        py::dict entry;
        entry["name"] = f.name;
        entry["key"] = f.key;
        entry["title"] = f.title;
        entry["summary"] = f.summary;
        entry["description"] = f.description;
        // The definition may be a null pointer, which is shown as None; a string must not be built
        // from it.
        entry["definition"] = f.definition ? py::object(py::str(f.definition)) : py::object(py::none());
        entry["group"] = f.group;
        entry["kind"] = kindName(f.kind);
        entry["costly"] = f.costly;
        entry["parameters"] = parameterNames(f.parameters);
        py::list values;
        for (const char *v : f.valueNames)
            values.append(v);
        entry["value_names"] = values;
        list.append(entry);
    }
    return list;
}

// Returns a reference to the entry that findFeature() points at, so callers hold no copy. An
// unknown name raises an error that lists the names there are.
const tessela::Feature &featureNamed(const std::string &name)
{
    const tessela::Feature *feature = tessela::findFeature(name);
    if (!feature) {
        std::string known;
        // The separator is left out before the first name, giving "a, b, c".
        for (const tessela::Feature &f : tessela::features())
            known += (known.empty() ? "" : ", ") + std::string(f.name);
        throw InputError("no graph feature \"" + name + "\"; the features are " + known);
    }
    return *feature;
}

// The feature parameters, checked by the core's rules (core/validation.h).
tessela::FeatureParameters parameters(double resolution, long long seed, long long randomisations)
{
    core::FeatureChoice choice;
    choice.parameters.resolution = resolution;
    // Clamping keeps the narrowing cast in range but hides a bad seed: -5 would become 0 and look
    // valid. The test on the original seed below makes up for that.
    choice.parameters.seed = unsigned(std::clamp<long long>(seed, 0, std::numeric_limits<unsigned>::max()));
    // The lower limit is -1, not 0, so that a negative count is still negative when
    // core::validate() sees it: -7 becomes -1.
    choice.parameters.randomisations = int(std::clamp<long long>(randomisations, -1, std::numeric_limits<int>::max()));
    QVector<core::ChoiceProblem> problems = core::validate(choice);
    // Checks the seed as it was given, before clamping. Being put first, this problem is the one
    // reported even if others were found.
    if (seed < 0 || seed > (long long)std::numeric_limits<unsigned>::max())
        problems.prepend({core::ChoiceField::FeatureSeed, core::expectation(core::ChoiceField::FeatureSeed)});
    if (!problems.isEmpty()) {
        const core::ChoiceProblem &problem = problems.first();
        // Names the Python argument at fault. Any field other than the resolution and the seed is
        // reported as randomisations.
        const char *argument = problem.field == core::ChoiceField::Resolution  ? "resolution"
                               : problem.field == core::ChoiceField::FeatureSeed ? "seed"
                                                                                 : "randomisations";
        throw InputError(std::string(argument) + ": " + toStd(problem.reason));
    }
    return choice.parameters;
}

py::array_t<float> feature(const std::string &name, const py::object &matrix, double resolution, long long seed,
                           long long randomisations)
{
    // Name and parameters are checked before the matrix is converted, so a wrong one is reported
    // without that work.
    const tessela::Feature &f = featureNamed(name);
    const tessela::FeatureParameters p = parameters(resolution, seed, randomisations);
    const Eigen::MatrixXf W = squareMatrix(matrix, "W");
    Eigen::VectorXf values;
    {
        py::gil_scoped_release release;
        values = f.compute(W, p);
    }
    return toArray(std::move(values));
}

py::dict features(const py::object &matrix, const std::vector<std::string> &names, double resolution, long long seed,
                  long long randomisations)
{
    std::vector<const tessela::Feature *> chosen;
    // All names are looked up before anything is computed, so one unknown name fails the call at
    // once. The pointers keep the order of names.
    for (const std::string &name : names)
        chosen.push_back(&featureNamed(name));
    const tessela::FeatureParameters p = parameters(resolution, seed, randomisations);
    const Eigen::MatrixXf W = squareMatrix(matrix, "W");
    std::vector<Eigen::VectorXf> values(chosen.size());
    {
        py::gil_scoped_release release;
        for (std::size_t k = 0; k < chosen.size(); ++k)
            values[k] = chosen[k]->compute(W, p);
    }
    py::dict out;
    for (std::size_t k = 0; k < chosen.size(); ++k)
        out[py::str(names[k])] = toArray(std::move(values[k]));
    return out;
}

// Returns the tree's matrix together with a boolean matrix that marks its edges.
py::tuple spanningTree(const py::object &matrix)
{
    const Eigen::MatrixXf W = squareMatrix(matrix, "W");
    std::pair<Eigen::MatrixXf, Eigen::MatrixXi> tree;
    {
        py::gil_scoped_release release;
        tree = tessela::mst::minimum_spanning_tree(W, false, true);
    }
    const Eigen::Index n = W.rows();
    py::array_t<bool> edges({py::ssize_t(n), py::ssize_t(n)});
    // Unchecked access skips the bounds test on each element, so the loops must stay within the n
    // x n shape allocated above.
    auto e = edges.mutable_unchecked<2>();
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j)
            e(i, j) = tree.second(i, j) != 0;
    return py::make_tuple(toArray(std::move(tree.first)), edges);
}

py::array_t<float> proportionalThreshold(const py::object &matrix, double density)
{
    // NaN needs the isfinite() test, since it would pass both comparisons. Both ends are allowed;
    // a percentage such as 5 is refused.
    if (!std::isfinite(density) || density < 0 || density > 1)
        throw InputError("density: expected a fraction of the possible connections from 0 to 1 (0.05 is 5 %), got "
                         + std::to_string(density));
    const Eigen::MatrixXf W = squareMatrix(matrix, "W");
    Eigen::MatrixXf kept;
    {
        py::gil_scoped_release release;
        kept = tessela::density::proportional_threshold(W, density);
    }
    return toArray(std::move(kept));
}

float spectralDistance(const py::object &a, const py::object &b, int size)
{
    const Eigen::MatrixXf A = squareMatrix(a, "A", false);
    const Eigen::MatrixXf B = squareMatrix(b, "B", false);
    if (size < 0)
        throw InputError("size: expected 0 or more, got " + std::to_string(size));
    // The GIL stays released until the function returns. That works because what follows touches
    // only Eigen matrices and a plain float, which pybind11 converts once the GIL is back.
    py::gil_scoped_release release;
    return tessela::distances::spectral_euclidean(A, B, size);
}

} // namespace

// Registers the graph functions without default values, so the Python caller has to pass every
// argument.
void bindGraph(py::module_ &m)
{
    m.def("feature_table", &table, "The graph library's feature table, one dict per feature.");
    m.def("feature", &feature, py::arg("name"), py::arg("W"), py::arg("resolution"), py::arg("seed"),
          py::arg("randomisations"), "One feature of the table (by name or key) of W.");
    m.def("features", &features, py::arg("W"), py::arg("names"), py::arg("resolution"), py::arg("seed"),
          py::arg("randomisations"), "Several features of W, {name: values}.");
    m.def("spanning_tree", &spanningTree, py::arg("W"));
    m.def("proportional_threshold", &proportionalThreshold, py::arg("W"), py::arg("density"));
    m.def("spectral_distance", &spectralDistance, py::arg("A"), py::arg("B"), py::arg("size"));
}

} // namespace pyweft
