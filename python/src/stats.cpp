// Two-sample tests between groups of connectivity matrices.

#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/statsargs.h"

#include "core/groupstatistics.h"
#include "core/validation.h"

#include <tessela/features.h>
#include <tessela/groupstats.h>
#include <tessela/threads.h>

#include <algorithm>
#include <limits>

#include <pybind11/stl.h>

#include <cmath>

namespace pyweft {
namespace {

namespace gs = tessela::groupstats;

// Both groups in one list, with a flag beside each matrix, which is the form edge_t takes. The
// matrices of the first group come before those of the second.
struct Groups
{
    std::vector<Eigen::MatrixXf> matrices;
    // Parallel to matrices: true at s means that matrix s came from matrices_a.
    std::vector<bool> first;
    // The number of nodes, which sizes the labels and the p and q matrices.
    int n = 0;
    int sizes[2] = {0, 0};
};

// Reads and checks both arguments, then moves the matrices into one list.
Groups groups(const py::object &a, const py::object &b)
{
    Groups g;
    std::vector<Eigen::MatrixXf> first = matrixList(a, "matrices_a");
    std::vector<Eigen::MatrixXf> second = matrixList(b, "matrices_b");
    // This has to come before the comparison of sizes, which calls front() on both lists. A single
    // subject has no spread within its group to test against.
    if (first.size() < 2 || second.size() < 2)
        throw InputError("each group needs at least two subjects; matrices_a has " + std::to_string(first.size()) +
                         ", matrices_b " + std::to_string(second.size()));
    if (first.front().rows() != second.front().rows())
        throw InputError("the groups' matrices differ in size: " + std::to_string(first.front().rows()) + " and " +
                         std::to_string(second.front().rows()) + " nodes");
    g.n = int(first.front().rows());
    g.sizes[0] = int(first.size());
    g.sizes[1] = int(second.size());
    // Moved instead of copied, since whole matrices can be large; first and second hold only
    // emptied matrices afterwards.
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

// The two groups as the core's group comparison: one segment each subject,
// nodes named by their index.
core::GroupComparison comparison(const Groups &g, const core::GroupStatisticsParameters &p)
{
    // Sets no features, so a caller that wants them adds them to the returned value, as
    // featureTests does.
    core::GroupComparison c;
    c.groups = QStringList{QStringLiteral("matrices_a"), QStringLiteral("matrices_b")};
    c.parameters = p;
    c.threads = tessela::thread_count(); // set_num_threads's setting
    QStringList labels;
    for (int i = 0; i < g.n; ++i)
        labels.append(QString::number(i));
    // A separate count for each group, so the names match the caller's own lists: with two
    // subjects each they are matrices_a[0], matrices_a[1], matrices_b[0] and matrices_b[1], not a
    // number running on to 3.
    int index[2] = {0, 0};
    for (std::size_t s = 0; s < g.matrices.size(); ++s) {
        core::GroupSubject subject;
        const int group = g.first[s] ? 0 : 1;
        subject.name = QStringLiteral("%1[%2]").arg(c.groups.at(group)).arg(index[group]++);
        subject.group = group;
        subject.nodeLabels = labels;
        subject.segments = QStringList{QStringLiteral("run")};
        subject.matrices = QVector<Eigen::MatrixXf>{g.matrices[s]};
        c.subjects.append(subject);
    }
    return c;
}

// Runs the comparison without the interpreter lock, then turns an error into a Python exception
// once the lock is held again. nbs and featureTests both go through here.
core::GroupStatistics compare(const core::GroupComparison &c)
{
    core::Result<core::GroupStatistics> result = core::Error();
    {
        py::gil_scoped_release release;
        result = core::compareGroups(c);
    }
    if (!result)
        raise(result.error());
    return std::move(result).value();
}

// Compares the groups edge by edge and by components of edges above the threshold. The flow is
// groups, comparison, compare, then the conversion of the one segment to arrays.
py::dict nbs(const py::object &a, const py::object &b, double threshold, long long permutations, long long seed,
             double alpha, const std::string &tail)
{
    // There is no FDR level among this function's arguments, so 0.05 fills that place.
    const core::GroupStatisticsParameters p = statisticsParameters(threshold, permutations, seed, alpha, 0.05, tail);
    const Groups g = groups(a, b);
    core::GroupStatistics statistics = compare(comparison(g, p));
    // comparison gives each subject a single segment, so the first is the one wanted. The
    // reference is not const, so that the statistic can be moved into the result at the end.
    core::SegmentStatistics &segment = statistics.segments.first();
    // Each tested edge is written to both halves; the cells of pairs without a test stay 0.
    Eigen::MatrixXf pMatrix = Eigen::MatrixXf::Zero(g.n, g.n), qMatrix = Eigen::MatrixXf::Zero(g.n, g.n);
    for (const core::EdgeTest &e : segment.edges) {
        pMatrix(e.i, e.j) = pMatrix(e.j, e.i) = float(e.p);
        qMatrix(e.i, e.j) = qMatrix(e.j, e.i) = float(e.q);
    }
    py::list components;
    for (const core::ComponentTest &test : segment.components) {
        const gs::Component &c = test.component;
        py::array_t<int> edges({py::ssize_t(c.edges.size()), py::ssize_t(2)});
        auto e = edges.mutable_unchecked<2>();
        for (std::size_t k = 0; k < c.edges.size(); ++k) {
            e(k, 0) = c.edges[k].first;
            e(k, 1) = c.edges[k].second;
        }
        // Same order of items as in contrastResults in model.cpp, since they are read by position.
        components.append(py::make_tuple(c.direction, edges, py::array_t<int>(py::cast(c.nodes)), c.p,
                                         test.significant, c.intensity));
    }
    py::dict out;
    out["t"] = toArray(std::move(segment.statistic));
    out["p"] = toArray(std::move(pMatrix));
    out["q"] = toArray(std::move(qMatrix));
    out["components"] = components;
    return out;
}

// Tests graph features between the groups, one row per feature or per feature and node.
py::list featureTests(const py::object &a, const py::object &b, const std::vector<std::string> &features,
                      long long permutations, long long seed, double fdrQ, double resolution, long long featureSeed,
                      long long randomisations)
{
    // Only permutations, seed and the FDR level come from the caller; threshold, alpha and tail
    // have no argument here and are fixed.
    const core::GroupStatisticsParameters p = statisticsParameters(3.0, permutations, seed, 0.05, fdrQ, "both");
    const FeatureArguments choice = featureArguments(features, resolution, featureSeed, randomisations);
    const Groups g = groups(a, b);
    core::GroupComparison c = comparison(g, p);
    c.features = choice.keys;
    c.featureParameters = choice.parameters;
    const core::GroupStatistics statistics = compare(c);
    py::list rows;
    for (const core::FeatureTest &t : statistics.segments.first().features) {
        // Read by position on the Python side. It has the two groups' means where contrastResults
        // has a statistic. The node is None where the label is empty, otherwise the index that
        // comparison wrote as text.
        rows.append(py::make_tuple(toStd(t.feature), t.node.isEmpty() ? py::object(py::none()) : py::object(py::int_(t.node.toInt())),
                                   t.meanFirst, t.meanSecond, t.estimate, t.p, t.q, t.significant));
    }
    return rows;
}

// Only the t matrix, straight from the library: no permutations, p values or components are
// involved, so it needs no parameters.
py::array_t<float> edgeT(const py::object &a, const py::object &b)
{
    const Groups g = groups(a, b);
    std::string error;
    Eigen::MatrixXf t;
    {
        py::gil_scoped_release release;
        t = gs::edge_t(g.matrices, g.first, error);
    }
    // edge_t reports failure through this text, so it is checked before t is returned.
    if (!error.empty())
        throw InputError(error);
    return toArray(std::move(t));
}

// One row per subject, one column per test; a 1-D array of n values becomes n x 1. NaN passes
// through and only infinities are refused.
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

// Tests the difference of two groups on any values, each column being a test of its own.
py::tuple permutationTest(const py::object &a, const py::object &b, long long permutations, long long seed)
{
    // Called for its checks alone, and the result is dropped. The raw numbers are cast to int and
    // to an unsigned seed further down, so this has to stay ahead of them.
    statisticsParameters(3.0, permutations, seed, 0.05, 0.05, "both");
    const Eigen::MatrixXd first = valueRows(a, "values_a");
    const Eigen::MatrixXd second = valueRows(b, "values_b");
    // Stacking the two matrices needs equal column counts, because Eigen's comma initializer has
    // to fill the target exactly.
    if (first.cols() != second.cols())
        throw InputError("values_a has " + std::to_string(first.cols()) + " tests per subject, values_b " +
                         std::to_string(second.cols()));
    if (first.rows() < 2 || second.rows() < 2)
        throw InputError("each group needs at least two subjects; values_a has " + std::to_string(first.rows()) +
                         ", values_b " + std::to_string(second.rows()));
    // With 3 and 4 subjects and 5 tests this is 7 x 5: the first group fills rows 0 to 2, the
    // second rows 3 to 6, and labels is true for the first three only.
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

// Corrects a list of p values on its own, with the same library function that fitModel applies to
// its tests.
py::array_t<double> fdr(const py::object &p)
{
    const py::array given = realArray(p, "p");
    if (given.ndim() != 1)
        throw InputError("p: expected a 1-D array of p values, got shape " + shapeText(given));
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    std::vector<double> list(values.data(), values.data() + values.size());
    for (double v : list) {
        // NaN is allowed through; the other values must lie from 0 to 1, both ends included.
        if (!std::isnan(v) && !(v >= 0 && v <= 1))
            throw InputError("p: expected p values from 0 to 1 (or NaN), got " + std::to_string(v));
    }
    // The gs:: matters: a plain fdr would name this wrapper.
    return py::array_t<double>(py::cast(gs::fdr(list)));
}

} // namespace

// The py::arg names follow the order of the C++ parameters, and every argument is required, as
// none has a default.
void bindStats(py::module_ &m)
{
    m.def("nbs", &nbs, py::arg("matrices_a"), py::arg("matrices_b"), py::arg("threshold"), py::arg("permutations"),
          py::arg("seed"), py::arg("alpha"), py::arg("tail"));
    m.def("feature_tests", &featureTests, py::arg("matrices_a"), py::arg("matrices_b"), py::arg("features"),
          py::arg("permutations"), py::arg("seed"), py::arg("fdr_q"), py::arg("resolution"), py::arg("feature_seed"),
          py::arg("randomisations"));
    m.def("edge_t", &edgeT, py::arg("matrices_a"), py::arg("matrices_b"));
    m.def("permutation_test", &permutationTest, py::arg("values_a"), py::arg("values_b"), py::arg("permutations"),
          py::arg("seed"));
    m.def("fdr", &fdr, py::arg("p"));
}

} // namespace pyweft
