/*
 * Thins a weighted graph to its strongest edges and follows a measure over a range of such
 * densities. The sweep thresholds the matrix once per density, hands each thinned graph to the
 * caller's function, stacks the results as rows and integrates each column over the densities.
 */
#include "tessela/density.h"

#include "graph.h"
#include "parallel.h"
#include "tessela/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace tessela {
namespace density {

Eigen::MatrixXf proportional_threshold(const Eigen::MatrixXf &W, double density)
{
    if (W.rows() != W.cols())
        return Eigen::MatrixXf::Constant(W.rows(), W.cols(), detail::kNaN);
    const Eigen::Index n = W.rows();
    // One integer key per edge sorts strongest first and equal weights in
    // (i, j) order: positive floats order as their bit patterns, inverted here,
    // with the pair's position in the upper triangle below them.
    std::vector<std::uint64_t> keys;
    for (Eigen::Index j = 1; j < n; ++j) {
        const float *column = W.col(j).data();
        for (Eigen::Index i = 0; i < j; ++i) {
            if (detail::isEdge(column[i])) {
                std::uint32_t bits;
                std::memcpy(&bits, &column[i], sizeof bits);
                // The position i * n + j must fit the low 32 bits, which holds up to n = 65536.
                // With n = 4 the pair (1, 3) is stored as 7 and comes back below as 7 / 4 = 1 and
                // 7 % 4 = 3.
                keys.push_back((std::uint64_t(~bits) << 32) | std::uint64_t(i * n + j));
            }
        }
    }
    const double share = std::isnan(density) ? 0.0 : std::clamp(density, 0.0, 1.0);
    // The density is a share of all n(n - 1)/2 pairs, not of the edges present: 5 nodes at 0.25
    // give 2.5, rounded to 3 edges. A graph with fewer edges keeps them all.
    const size_t keep = std::min(keys.size(), size_t(std::llround(share * double(n) * double(n - 1) / 2.0)));
    std::nth_element(keys.begin(), keys.begin() + std::ptrdiff_t(keep), keys.end());
    Eigen::MatrixXf kept = Eigen::MatrixXf::Zero(n, n);
    for (size_t e = 0; e < keep; ++e) {
        const Eigen::Index pair = Eigen::Index(keys[e] & 0xffffffffu), i = pair / n, j = pair % n;
        kept(i, j) = kept(j, i) = W(i, j);
    }
    return kept;
}

std::vector<double> steps(double from, double to, double step, std::string &error)
{
    error.clear();
    // Written as negated conditions so that a NaN is rejected too.
    if (!(from > 0.0 && from <= 1.0) || !(to >= from && to <= 1.0)) {
        error = "densities must satisfy 0 < from <= to <= 1";
        return {};
    }
    if (!(step > 0.0)) {
        error = "the density step must be greater than 0";
        return {};
    }
    // The count comes from the span, so 0.05 to 0.40 by 0.05 has 8 points
    // despite 0.05 having no exact binary form.
    const double span = (to - from) / step;
    // When the step does not divide the span, the end point is left out: 0.1 to 0.35 by 0.1 has
    // span 2.5, hence 3 points up to 0.3.
    const long count = long(std::floor(span + 1e-9)) + 1;
    if (count > 10000) {
        error = "more than 10000 densities";
        return {};
    }
    std::vector<double> values;
    for (long k = 0; k < count; ++k)
        values.push_back(std::min(to, from + double(k) * step));
    return values;
}

double area_under_curve(const std::vector<double> &x, const std::vector<double> &y)
{
    double area = 0.0;
    // Trapezoids between neighbouring points: x = 0.1, 0.2, 0.3 with y = 1, 3, 5 gives 0.2 + 0.4 =
    // 0.6. A single point has area 0.
    for (size_t k = 1; k < std::min(x.size(), y.size()); ++k)
        area += 0.5 * (y[k] + y[k - 1]) * (x[k] - x[k - 1]);
    return area;
}

Sweep sweep(const Eigen::MatrixXf &W, const std::vector<double> &densities, const Feature &feature, int threads)
{
    Sweep result;
    result.densities = densities;
    std::vector<Eigen::VectorXf> rows(densities.size());
    // Each call writes only its own slot of rows, so no lock is needed, but feature itself must
    // bear being called from several threads.
    parallel_for(
        int(densities.size()), [&](int k) { rows[size_t(k)] = feature(proportional_threshold(W, densities[size_t(k)])); },
        threads);
    // The first result sets the width, so feature must return the same length at every density.
    const Eigen::Index width = rows.empty() ? 0 : rows.front().size();
    result.values.resize(Eigen::Index(rows.size()), width);
    for (size_t k = 0; k < rows.size(); ++k)
        result.values.row(Eigen::Index(k)) = rows[k].transpose();
    result.area.resize(width);
    for (Eigen::Index c = 0; c < width; ++c) {
        std::vector<double> y(rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            y[k] = rows[k][c];
        result.area[c] = float(area_under_curve(densities, y));
    }
    return result;
}

} // namespace density
} // namespace tessela
