#include "core/maps/mapstatistics.h"

#include "tessela/threads.h"

#include <tessela/groupstats.h>

#include <Eigen/Dense>

#include <nifti1.h>
// The NIfTI distribution library declares C functions without extern "C".
extern "C" {
#include <nifticdf.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace core::maps {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The model's pieces that do not change with the data.
struct Fit
{
    Eigen::MatrixXd pinv;  // (X^T X)^-1 X^T
    double variance = 0;   // c^T (X^T X)^-1 c
    int dof = 0;
};

Fit fitOf(const Eigen::MatrixXd &X, const Eigen::VectorXd &c)
{
    Fit fit;
    const Eigen::MatrixXd gram = X.transpose() * X;
    const Eigen::MatrixXd inverse = gram.inverse();
    fit.pinv = inverse * X.transpose();
    fit.variance = c.dot(inverse * c);
    fit.dof = int(X.rows() - X.cols());
    return fit;
}

// t of the contrast at every column of Y (subjects x points).
Eigen::VectorXd tValues(const Eigen::MatrixXd &X, const Eigen::VectorXd &c, const Fit &fit, const Eigen::MatrixXd &Y)
{
    const Eigen::MatrixXd beta = fit.pinv * Y;
    const Eigen::MatrixXd residual = Y - X * beta;
    const Eigen::ArrayXd sigma2 = residual.colwise().squaredNorm().transpose().array() / double(fit.dof);
    const Eigen::ArrayXd effect = (c.transpose() * beta).transpose().array();
    return (effect / (sigma2 * fit.variance).sqrt()).matrix();
}

// The points of the grid the tests cover, and their labels' scratch.
struct Clusters
{
    std::array<qint64, 3> grid{};
    std::vector<qint64> voxelOf;  // per tested point, its voxel
    std::vector<qint64> pointOf;  // per voxel, its tested point or -1

    bool available() const { return grid[0] > 0 && grid[1] > 0 && grid[2] > 0; }

    // The clusters of 26-connected points with sign * t above u.
    QVector<Cluster> find(const Eigen::VectorXd &t, double u, std::vector<char> &seen, std::vector<qint64> &stack,
                          std::vector<int> *labelOut = nullptr) const
    {
        QVector<Cluster> found;
        const qint64 nx = grid[0], ny = grid[1], nz = grid[2];
        for (const int sign : {1, -1}) {
            std::fill(seen.begin(), seen.end(), 0);
            for (qint64 start = 0; start < qint64(voxelOf.size()); ++start) {
                if (seen[size_t(start)] || !(sign * t(start) > u))
                    continue;
                Cluster cluster;
                cluster.sign = sign;
                stack.clear();
                stack.push_back(start);
                seen[size_t(start)] = 1;
                while (!stack.empty()) {
                    const qint64 point = stack.back();
                    stack.pop_back();
                    const double value = t(point);
                    ++cluster.points;
                    cluster.mass += sign * value - u;
                    const qint64 voxel = voxelOf[size_t(point)];
                    const qint64 x = voxel % nx, y = (voxel / nx) % ny, z = voxel / (nx * ny);
                    if (std::abs(value) > std::abs(cluster.peak)) {
                        cluster.peak = value;
                        cluster.peakVoxel = {x, y, z};
                    }
                    if (labelOut)
                        (*labelOut)[size_t(point)] = found.size();
                    for (qint64 dz = -1; dz <= 1; ++dz)
                        for (qint64 dy = -1; dy <= 1; ++dy)
                            for (qint64 dx = -1; dx <= 1; ++dx) {
                                const qint64 X = x + dx, Y = y + dy, Z = z + dz;
                                if (X < 0 || Y < 0 || Z < 0 || X >= nx || Y >= ny || Z >= nz)
                                    continue;
                                const qint64 next = pointOf[size_t(X + nx * (Y + ny * Z))];
                                if (next < 0 || seen[size_t(next)] || !(sign * t(next) > u))
                                    continue;
                                seen[size_t(next)] = 1;
                                stack.push_back(next);
                            }
                }
                found.append(cluster);
            }
        }
        return found;
    }
};

double largestMass(const QVector<Cluster> &clusters)
{
    double largest = 0;
    for (const Cluster &cluster : clusters)
        largest = std::max(largest, cluster.mass);
    return largest;
}

} // namespace

GroupDesign GroupDesign::oneSample(int subjects)
{
    GroupDesign design;
    design.X = Eigen::MatrixXd::Ones(subjects, 1);
    design.contrast = Eigen::VectorXd::Ones(1);
    design.permutation = Permutation::FlipSigns;
    design.name = QStringLiteral("all");
    return design;
}

GroupDesign GroupDesign::twoSample(const std::vector<bool> &first, const QString &name)
{
    GroupDesign design;
    design.X = Eigen::MatrixXd::Zero(Eigen::Index(first.size()), 2);
    for (size_t i = 0; i < first.size(); ++i)
        design.X(Eigen::Index(i), first[i] ? 0 : 1) = 1;
    design.contrast = Eigen::Vector2d(1, -1);
    design.permutation = Permutation::ShuffleRows;
    design.name = name;
    return design;
}

core::Result<GroupMap> groupMap(const std::vector<const std::vector<float> *> &maps, const GroupDesign &design,
                                const std::array<qint64, 3> &grid, const ClusterOptions &options)
{
    const int n = int(maps.size());
    if (n != design.X.rows() || design.contrast.size() != design.X.cols())
        return core::Error::plain(QStringLiteral("the model has %1 rows and %2 columns for %3 subjects and a contrast of %4")
                                      .arg(design.X.rows()).arg(design.X.cols()).arg(n).arg(design.contrast.size()));
    const Eigen::FullPivLU<Eigen::MatrixXd> rank(design.X);
    if (rank.rank() < design.X.cols() || n - design.X.cols() < 1)
        return core::Error::plain(QStringLiteral("%1 subjects leave no degree of freedom for a model of %2 columns (each "
                                                 "group needs a subject, and one more in all)")
                                      .arg(n).arg(design.X.cols()));
    const size_t points = maps.front()->size();
    for (const std::vector<float> *map : maps) {
        if (map->size() != points)
            return core::Error::plain(QStringLiteral("the subjects' maps differ in size"));
    }
    Clusters clusters;
    clusters.grid = grid;
    if (clusters.available() && qint64(points) != grid[0] * grid[1] * grid[2])
        return core::Error::plain(QStringLiteral("the maps do not lie on the grid given"));
    std::vector<qint64> tested;
    for (size_t v = 0; v < points; ++v) {
        bool finite = true;
        for (const std::vector<float> *map : maps)
            finite = finite && std::isfinite((*map)[v]);
        if (finite)
            tested.push_back(qint64(v));
    }
    Eigen::MatrixXd Y(n, Eigen::Index(tested.size()));
    for (int s = 0; s < n; ++s)
        for (size_t i = 0; i < tested.size(); ++i)
            Y(s, Eigen::Index(i)) = (*maps[size_t(s)])[size_t(tested[i])];

    const Fit fit = fitOf(design.X, design.contrast);
    const Eigen::VectorXd t = tValues(design.X, design.contrast, fit, Y);
    GroupMap result;
    result.degreesOfFreedom = fit.dof;
    result.tested = qint64(tested.size());
    result.t.assign(points, NaN);
    result.p.assign(points, NaN);
    result.q.assign(points, NaN);
    result.clusterP.assign(points, NaN);
    std::vector<double> p(tested.size());
    for (size_t i = 0; i < tested.size(); ++i) {
        const double value = t(Eigen::Index(i));
        p[i] = std::isfinite(value) ? 2.0 * nifti_stat2rcdf(std::abs(value), NIFTI_INTENT_TTEST, fit.dof, 0, 0)
                                    : std::numeric_limits<double>::quiet_NaN();
    }
    const std::vector<double> q = tessela::groupstats::fdr(p);
    for (size_t i = 0; i < tested.size(); ++i) {
        result.t[size_t(tested[i])] = float(t(Eigen::Index(i)));
        result.p[size_t(tested[i])] = float(p[i]);
        result.q[size_t(tested[i])] = float(q[i]);
    }
    if (!clusters.available() || tested.empty())
        return result;

    clusters.voxelOf = tested;
    clusters.pointOf.assign(points, -1);
    for (size_t i = 0; i < tested.size(); ++i)
        clusters.pointOf[size_t(tested[i])] = qint64(i);
    std::vector<char> seen(tested.size());
    std::vector<qint64> stack;
    std::vector<int> label(tested.size(), -1);
    result.clusters = clusters.find(t, options.threshold, seen, stack, &label);

    // The null distribution of the largest mass, over both signs.
    std::vector<double> largest(size_t(options.permutations), 0.0);
    constexpr int PerTask = 8;
    const int tasks = (options.permutations + PerTask - 1) / PerTask;
    tessela::parallel_for(tasks, [&](int task) {
        std::vector<char> taskSeen(tested.size());
        std::vector<qint64> taskStack;
        for (int k = task * PerTask; k < std::min(options.permutations, (task + 1) * PerTask); ++k) {
            std::mt19937_64 random(options.seed * 0x9E3779B97F4A7C15ULL + std::uint64_t(k) + 1);
            Eigen::VectorXd tk;
            if (design.permutation == GroupDesign::Permutation::FlipSigns) {
                Eigen::MatrixXd flipped = Y;
                for (int s = 0; s < n; ++s)
                    if (random() & 1)
                        flipped.row(s) *= -1;
                tk = tValues(design.X, design.contrast, fit, flipped);
            } else {
                std::vector<int> order(static_cast<size_t>(n));
                std::iota(order.begin(), order.end(), 0);
                std::shuffle(order.begin(), order.end(), random);
                Eigen::MatrixXd shuffled(n, design.X.cols());
                for (int s = 0; s < n; ++s)
                    shuffled.row(s) = design.X.row(order[size_t(s)]);
                tk = tValues(shuffled, design.contrast, fitOf(shuffled, design.contrast), Y);
            }
            largest[size_t(k)] = largestMass(clusters.find(tk, options.threshold, taskSeen, taskStack));
        }
    }, options.threads);
    for (int c = 0; c < result.clusters.size(); ++c) {
        Cluster &cluster = result.clusters[c];
        const auto atLeast = std::count_if(largest.begin(), largest.end(),
                                           [&](double m) { return m >= cluster.mass - 1e-9 * std::abs(cluster.mass); });
        cluster.pFwe = options.permutations > 0 ? double(1 + atLeast) / double(1 + options.permutations)
                                                : std::numeric_limits<double>::quiet_NaN();
    }
    for (size_t i = 0; i < tested.size(); ++i) {
        if (label[i] >= 0)
            result.clusterP[size_t(tested[i])] = float(result.clusters.at(label[i]).pFwe);
    }
    // Largest first, the labels' p already placed.
    std::stable_sort(result.clusters.begin(), result.clusters.end(),
                     [](const Cluster &a, const Cluster &b) { return a.mass > b.mass; });
    return result;
}

} // namespace core::maps
