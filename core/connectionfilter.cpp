/*
 * Removes connections outside a range of strengths or weaker than the strongest given percentage,
 * and counts the connections of a matrix. Both functions look for them in the upper triangle only
 * and share isConnection, so zeros, negatives and NaN do not count.
 */
#include "core/connectionfilter.h"

#include "core/leftempty.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace core {

// Bounds and percent are compared even when their switch is off, so two filters with the same
// effect can differ.
bool ConnectionFilter::operator==(const ConnectionFilter &other) const
{
    return withinRange == other.withinRange && lowBound == other.lowBound && upperBound == other.upperBound
           && strongest == other.strongest && percent == other.percent;
}

namespace {

bool isConnection(float value)
{
    return value > 0.0f; // NaN fails too
}

} // namespace

Eigen::MatrixXf filterConnections(const Eigen::MatrixXf &matrix, const ConnectionFilter &filter)
{
    // A segment left empty has nothing to filter; its zeros would pass for
    // connections removed and give it features.
    if (!filter.isActive() || matrix.rows() != matrix.cols() || leftEmpty(matrix))
        return matrix;
    const Eigen::Index n = matrix.rows();
    // Narrowed to the matrix's type: 0.3f is slightly above the double 0.3 and would otherwise
    // fail an upper bound of 0.3.
    const float low = float(filter.lowBound);
    const float upper = float(filter.upperBound);
    auto inRange = [&](float v) { return !filter.withinRange || (v >= low && v <= upper); };

    float cut = 0.0f; // kept: connections in range and at least this strong
    if (filter.strongest) {
        std::vector<float> candidates;
        candidates.reserve(size_t(n * (n - 1) / 2));
        for (Eigen::Index j = 1; j < n; ++j) {
            for (Eigen::Index i = 0; i < j; ++i) {
                const float v = matrix(i, j);
                if (isConnection(v) && inRange(v))
                    candidates.push_back(v);
            }
        }
        const long long count = static_cast<long long>(candidates.size());
        const int percent = std::clamp(filter.percent, 0, 100);
        // Rounds up: 30 % of 7 gives (210 + 99) / 100 = 3, so a percent above 0 keeps at least one
        // candidate if there is one.
        const long long keep = (count * percent + 99) / 100;
        if (keep == 0) {
            // No finite value reaches this cut, whereas leaving it at 0 would keep them all.
            cut = std::numeric_limits<float>::infinity();
        } else if (keep < count) {
            auto kth = candidates.begin() + (keep - 1);
            // Puts the keep-th largest value at kth. For 0.9, 0.5, 0.5, 0.2 at 50 %, keep is 2 and
            // cut 0.5; ties with the cut stay, so three remain.
            std::nth_element(candidates.begin(), kth, candidates.end(), std::greater<float>());
            cut = *kth;
        }
    }

    Eigen::MatrixXf filtered = Eigen::MatrixXf::Zero(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        filtered(j, j) = matrix(j, j);
        for (Eigen::Index i = 0; i < j; ++i) {
            const float v = matrix(i, j);
            if (isConnection(v) && inRange(v) && v >= cut)
                filtered(i, j) = filtered(j, i) = v;
        }
    }
    return filtered;
}

int connectionCount(const Eigen::MatrixXf &matrix)
{
    int count = 0;
    // A matrix that is not square is counted over its leading square.
    const Eigen::Index n = std::min(matrix.rows(), matrix.cols());
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i)
            count += isConnection(matrix(i, j)) ? 1 : 0;
    }
    return count;
}

} // namespace core
