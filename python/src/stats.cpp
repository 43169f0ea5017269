// Two-sample tests between groups of connectivity matrices.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include <tessela/groupstats.h>

#include <pybind11/stl.h>

#include <cmath>

namespace pyweft {
namespace {

namespace gs = tessela::groupstats;

struct Groups
{
    std::vector<Eigen::MatrixXf> matrices;
    std::vector<bool> first;
};

Groups groups(const py::object &a, const py::object &b)
{
    Groups g;
    std::vector<Eigen::MatrixXf> first = matrixList(a, "matrices_a");
    std::vector<Eigen::MatrixXf> second = matrixList(b, "matrices_b");
    if (first.size() < 2 || second.size() < 2)
        throw InputError("each group needs at least two subjects; matrices_a has " + std::to_string(first.size()) +
                         ", matrices_b " + std::to_string(second.size()));
    if (first.front().rows() != second.front().rows())
        throw InputError("the groups' matrices differ in size: " + std::to_string(first.front().rows()) + " and " +
                         std::to_string(second.front().rows()) + " nodes");
    for (auto &m : first) {
        g.matrices.push_back(std::move(m));
        g.first.push_back(true);
    }
    for (auto &m : second) {
        g.matrices.push_back(std::move(m));
        g.first.push_back(false);
    }
    return g;
}

gs::Tail tailNamed(const std::string &tail)
{
    if (tail == "both")
        return gs::Tail::Both;
    if (tail == "first_greater")
        return gs::Tail::FirstGreater;
    if (tail == "second_greater")
        return gs::Tail::SecondGreater;
    throw InputError("tail: expected \"both\", \"first_greater\" or \"second_greater\", got \"" + tail + "\"");
}

gs::NbsOptions nbsOptions(double threshold, long long permutations, long long seed, double alpha,
                          const std::string &tail)
{
    if (!std::isfinite(threshold) || !(threshold > 0))
        throw InputError("threshold: expected a primary threshold on |t| above 0, such as 3; got " +
                         std::to_string(threshold));
    if (permutations < 1 || permutations > 10000000)
        throw InputError("permutations: expected a whole number of permutations from 1 to 10000000, such as 5000; got "
                         + std::to_string(permutations));
    if (seed < 0 || seed > (1LL << 53))
        throw InputError("seed: expected a whole number from 0 to 2^53, got " + std::to_string(seed));
    if (!std::isfinite(alpha) || !(alpha > 0 && alpha < 1))
        throw InputError("alpha: expected a family-wise error level between 0 and 1, such as 0.05; got " +
                         std::to_string(alpha));
    gs::NbsOptions options;
    options.threshold = threshold;
    options.permutations = int(permutations);
    options.seed = std::uint64_t(seed);
    options.alpha = alpha;
    options.tail = tailNamed(tail);
    return options;
}

// q after Benjamini and Hochberg over the edges {i, j}, i < j, as a symmetric matrix.
Eigen::MatrixXf edgeQ(const Eigen::MatrixXf &p)
{
    const Eigen::Index n = p.rows();
    std::vector<double> values;
    for (Eigen::Index j = 1; j < n; ++j)
        for (Eigen::Index i = 0; i < j; ++i)
            values.push_back(double(p(i, j)));
    const std::vector<double> q = gs::fdr(values);
    Eigen::MatrixXf out = Eigen::MatrixXf::Zero(n, n);
    std::size_t e = 0;
    for (Eigen::Index j = 1; j < n; ++j)
        for (Eigen::Index i = 0; i < j; ++i, ++e)
            out(i, j) = out(j, i) = float(q[e]);
    return out;
}

py::dict nbs(const py::object &a, const py::object &b, double threshold, long long permutations, long long seed,
             double alpha, const std::string &tail)
{
    const gs::NbsOptions options = nbsOptions(threshold, permutations, seed, alpha, tail);
    const Groups g = groups(a, b);
    gs::NbsResult result;
    Eigen::MatrixXf q;
    {
        py::gil_scoped_release release;
        result = gs::nbs(g.matrices, g.first, options);
        if (result.error.empty())
            q = edgeQ(result.p);
    }
    if (!result.error.empty())
        throw InputError(result.error);
    py::list components;
    for (const gs::Component &c : result.components) {
        py::array_t<int> edges({py::ssize_t(c.edges.size()), py::ssize_t(2)});
        auto e = edges.mutable_unchecked<2>();
        for (std::size_t k = 0; k < c.edges.size(); ++k) {
            e(k, 0) = c.edges[k].first;
            e(k, 1) = c.edges[k].second;
        }
        components.append(py::make_tuple(c.direction, edges, py::array_t<int>(py::cast(c.nodes)), c.p,
                                         c.p < options.alpha));
    }
    py::dict out;
    out["t"] = toArray(std::move(result.t));
    out["p"] = toArray(std::move(result.p));
    out["q"] = toArray(std::move(q));
    out["components"] = components;
    out["largest_positive"] = py::array_t<int>(py::cast(result.largestPositive));
    out["largest_negative"] = py::array_t<int>(py::cast(result.largestNegative));
    return out;
}

py::array_t<float> edgeT(const py::object &a, const py::object &b)
{
    const Groups g = groups(a, b);
    std::string error;
    Eigen::MatrixXf t;
    {
        py::gil_scoped_release release;
        t = gs::edge_t(g.matrices, g.first, error);
    }
    if (!error.empty())
        throw InputError(error);
    return toArray(std::move(t));
}

Eigen::MatrixXd valueRows(const py::object &object, const char *what)
{
    const py::array given = realArray(object, what);
    if (given.ndim() != 1 && given.ndim() != 2)
        throw InputError(std::string(what) + ": expected one value per subject (1-D) or subjects x tests (2-D), got a "
                         + std::to_string(given.ndim()) + "-D array of shape " + shapeText(given));
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    const auto rows = values.shape(0);
    const auto cols = values.ndim() == 2 ? values.shape(1) : 1;
    Eigen::MatrixXd out(rows, cols);
    for (py::ssize_t i = 0; i < rows; ++i) {
        for (py::ssize_t j = 0; j < cols; ++j) {
            const double v = values.ndim() == 2 ? *values.data(i, j) : *values.data(i);
            if (std::isinf(v))
                throw InputError(std::string(what) + ": the value at [" + std::to_string(i) + ", " +
                                 std::to_string(j) + "] is infinite");
            out(i, j) = v;
        }
    }
    return out;
}

py::tuple permutationTest(const py::object &a, const py::object &b, long long permutations, long long seed)
{
    if (permutations < 1 || permutations > 10000000)
        throw InputError("permutations: expected a whole number of permutations from 1 to 10000000, such as 5000; got "
                         + std::to_string(permutations));
    if (seed < 0 || seed > (1LL << 53))
        throw InputError("seed: expected a whole number from 0 to 2^53, got " + std::to_string(seed));
    const Eigen::MatrixXd first = valueRows(a, "values_a");
    const Eigen::MatrixXd second = valueRows(b, "values_b");
    if (first.cols() != second.cols())
        throw InputError("values_a has " + std::to_string(first.cols()) + " tests per subject, values_b " +
                         std::to_string(second.cols()));
    if (first.rows() < 2 || second.rows() < 2)
        throw InputError("each group needs at least two subjects; values_a has " + std::to_string(first.rows()) +
                         ", values_b " + std::to_string(second.rows()));
    Eigen::MatrixXd values(first.rows() + second.rows(), first.cols());
    values << first, second;
    std::vector<bool> labels(std::size_t(values.rows()), false);
    std::fill(labels.begin(), labels.begin() + first.rows(), true);
    gs::PermutationTest test;
    {
        py::gil_scoped_release release;
        test = gs::permutation_test(values, labels, int(permutations), std::uint64_t(seed));
    }
    if (!test.error.empty())
        throw InputError(test.error);
    return py::make_tuple(py::array_t<double>(py::cast(test.difference)), py::array_t<double>(py::cast(test.p)),
                          py::array_t<double>(py::cast(test.q)));
}

py::array_t<double> fdr(const py::object &p)
{
    const py::array given = realArray(p, "p");
    if (given.ndim() != 1)
        throw InputError("p: expected a 1-D array of p values, got shape " + shapeText(given));
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    std::vector<double> list(values.data(), values.data() + values.size());
    for (double v : list) {
        if (!std::isnan(v) && !(v >= 0 && v <= 1))
            throw InputError("p: expected p values from 0 to 1 (or NaN), got " + std::to_string(v));
    }
    return py::array_t<double>(py::cast(gs::fdr(list)));
}

} // namespace

void bindStats(py::module_ &m)
{
    m.def("nbs", &nbs, py::arg("matrices_a"), py::arg("matrices_b"), py::arg("threshold"), py::arg("permutations"),
          py::arg("seed"), py::arg("alpha"), py::arg("tail"));
    m.def("edge_t", &edgeT, py::arg("matrices_a"), py::arg("matrices_b"));
    m.def("permutation_test", &permutationTest, py::arg("values_a"), py::arg("values_b"), py::arg("permutations"),
          py::arg("seed"));
    m.def("fdr", &fdr, py::arg("p"));
}

} // namespace pyweft
