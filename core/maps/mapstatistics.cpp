/*
 * Fits a group model at the points where every subject's map is finite, and derives p, q and, on a
 * voxel grid, cluster p values. The GroupDesign factories supply the model and contrast;
 * groupMap() checks them, packs the tested points into the columns of Y and runs
 * tessela::glm::test. A visitor passed to that call records the largest cluster mass of each
 * permutation. The same Clusters::find() then runs on the observed statistic, so both sides are
 * formed by one rule. Results go back to the points' own positions, with NaN where nothing was
 * tested.
 */
#include "core/maps/mapstatistics.h"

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

namespace core::maps {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The points of the grid the tests cover, and their clusters.
struct Clusters
{
    std::array<qint64, 3> grid{};
    // The two maps undo each other: with tested voxels 4, 7 and 9, voxelOf is {4, 7, 9},
    // pointOf[7] is 1 and pointOf[5] is -1.
    std::vector<qint64> voxelOf;  // per tested point, its voxel
    std::vector<qint64> pointOf;  // per voxel, its tested point or -1
    bool bothSigns = true;        // t: clusters above u and below -u; F: above u only

    bool available() const { return grid[0] > 0 && grid[1] > 0 && grid[2] > 0; }

    // The clusters of 26-connected points with sign * statistic above u.
    QVector<Cluster> find(const double *statistic, double u, std::vector<char> &seen, std::vector<qint64> &stack,
                          std::vector<int> *labelOut = nullptr) const
    {
        // statistic, seen and labelOut are indexed by tested point, not by voxel. find() writes
        // only to what the caller passes in, so calls running at the same time need their own seen
        // and stack.
        QVector<Cluster> found;
        const qint64 nx = grid[0], ny = grid[1], nz = grid[2];
        for (const int sign : {1, -1}) {
            if (sign < 0 && !bothSigns)
                break;
            // Cleared for each sign, so the caller's buffer needs the right size but no particular
            // contents.
            std::fill(seen.begin(), seen.end(), 0);
            for (qint64 start = 0; start < qint64(voxelOf.size()); ++start) {
                // Written as a negated "greater than" so that a NaN statistic is skipped too; "<=
                // u" would be false for NaN and let it start a cluster.
                if (seen[size_t(start)] || !(sign * statistic[start] > u))
                    continue;
                Cluster cluster;
                cluster.sign = sign;
                stack.clear();
                stack.push_back(start);
                // Marked when pushed, not when popped, so a point reached from several neighbours
                // enters the stack once and counts once in points and mass.
                seen[size_t(start)] = 1;
                while (!stack.empty()) {
                    const qint64 point = stack.back();
                    stack.pop_back();
                    const double value = statistic[point];
                    ++cluster.points;
                    // With u = 3, a t of -4.5 in the negative pass adds 4.5 - 3 = 1.5, so mass is
                    // positive for both signs.
                    cluster.mass += sign * value - u;
                    const qint64 voxel = voxelOf[size_t(point)];
                    // x runs fastest: on a grid of 10 by 10 by 10, voxel 123 is x 3, y 2, z 1, and
                    // the index formula below leads back, 3 + 10 * (2 + 10 * 1) = 123.
                    const qint64 x = voxel % nx, y = (voxel / nx) % ny, z = voxel / (nx * ny);
                    // The strict comparison keeps the point visited first when magnitudes are
                    // equal.
                    if (std::abs(value) > std::abs(cluster.peak)) {
                        cluster.peak = value;
                        cluster.peakVoxel = {x, y, z};
                    }
                    // The cluster is appended after the fill ends, so the current size of found is
                    // the index it will get.
                    if (labelOut)
                        (*labelOut)[size_t(point)] = found.size();
                    for (qint64 dz = -1; dz <= 1; ++dz)
                        for (qint64 dy = -1; dy <= 1; ++dy)
                            for (qint64 dx = -1; dx <= 1; ++dx) {
                                const qint64 X = x + dx, Y = y + dy, Z = z + dz;
                                // Without this check, x = -1 would address the last voxel of the
                                // row before and join clusters across the grid's edge.
                                if (X < 0 || Y < 0 || Z < 0 || X >= nx || Y >= ny || Z >= nz)
                                    continue;
                                const qint64 next = pointOf[size_t(X + nx * (Y + ny * Z))];
                                // An untested voxel (-1) stops the spread. The centre of the 3 by
                                // 3 by 3 block is already marked, so it is passed over here.
                                if (next < 0 || seen[size_t(next)] || !(sign * statistic[next] > u))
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

// Gives 0 when there are no clusters, so a permutation without any still counts in the null
// distribution.
double largestMass(const QVector<Cluster> &clusters)
{
    double largest = 0;
    for (const Cluster &cluster : clusters)
        largest = std::max(largest, cluster.mass);
    return largest;
}

// Falls back to "1", "2" and so on when the names do not match the columns of X, so there is one
// name for each column.
QStringList columnNames(const GroupDesign &design)
{
    if (design.columns.size() == design.X.cols())
        return design.columns;
    QStringList names;
    for (Eigen::Index c = 0; c < design.X.cols(); ++c)
        names.append(QString::number(c + 1));
    return names;
}

} // namespace

GroupDesign GroupDesign::oneSample(int subjects)
{
    GroupDesign design;
    design.name = QStringLiteral("all");
    design.columns = QStringList{QStringLiteral("intercept")};
    design.X = Eigen::MatrixXd::Ones(subjects, 1);
    design.contrast.weights = Eigen::MatrixXd::Ones(1, 1);
    design.exchange = tessela::glm::Exchange::SignFlips;
    return design;
}

// `first` must list the subjects in the order of the maps. Rows are (1, 1) inside the first group
// and (1, 0) outside, so the intercept carries the other group's mean and the second coefficient
// the first group's mean minus it.
GroupDesign GroupDesign::twoSample(const std::vector<bool> &first, const QString &name)
{
    GroupDesign design;
    design.name = name;
    design.columns = QStringList{QStringLiteral("intercept"), QStringLiteral("first group")};
    design.X = Eigen::MatrixXd::Ones(Eigen::Index(first.size()), 2);
    for (size_t i = 0; i < first.size(); ++i)
        design.X(Eigen::Index(i), 1) = first[i] ? 1.0 : 0.0;
    design.contrast.weights = Eigen::RowVector2d(0, 1);
    design.exchange = tessela::glm::Exchange::Permutations;
    return design;
}

GroupDesign GroupDesign::ofModel(const QStringList &columns, const Eigen::MatrixXd &X, const ModelContrast &contrast,
                                 ModelExchange exchange)
{
    GroupDesign design;
    design.name = contrast.name;
    design.columns = columns;
    design.X = X;
    design.contrast.weights = contrast.weights;
    // Several weight rows are tested jointly, which takes an F even if the contrast is not flagged
    // as one; a single row stays a t unless flagged.
    design.contrast.f = contrast.f || contrast.weights.rows() > 1;
    switch (exchange) {
    case ModelExchange::Permutations:
        design.exchange = tessela::glm::Exchange::Permutations;
        break;
    case ModelExchange::SignFlips:
        design.exchange = tessela::glm::Exchange::SignFlips;
        break;
    case ModelExchange::Automatic:
        // The choice depends on the contrast, so weights and f must be set before this call.
        design.exchange = tessela::glm::suited_exchange(X, design.contrast);
        break;
    }
    return design;
}

core::Result<GroupMap> groupMap(const std::vector<const std::vector<float> *> &maps, const GroupDesign &design,
                                const std::array<qint64, 3> &grid, const ClusterOptions &options)
{
    const int n = int(maps.size());
    const Eigen::MatrixXd &X = design.X;
    if (n != X.rows() || design.contrast.weights.cols() != X.cols())
        return core::Error::plain(QStringLiteral("the model has %1 rows and %2 columns for %3 subjects and a contrast of %4")
                                      .arg(X.rows()).arg(X.cols()).arg(n).arg(design.contrast.weights.cols()));
    // A model of 2 columns is refused with 2 subjects and accepted with 3, which leave 1 degree of
    // freedom.
    if (n - X.cols() < 1)
        return core::Error::plain(QStringLiteral("%1 subjects leave no degree of freedom for a model of %2 columns (each "
                                                 "group needs a subject, and one more in all)")
                                      .arg(n).arg(X.cols()));
    if (const QString problem = dependenceProblem(columnNames(design), X); !problem.isEmpty())
        return core::Error::plain(problem);
    if (options.permutations < 0)
        return core::Error::plain(QStringLiteral("the number of permutations is negative"));
    // An empty list of maps was already refused by the degrees-of-freedom check, so front() has an
    // element.
    const size_t points = maps.front()->size();
    for (const std::vector<float> *map : maps) {
        if (map->size() != points)
            return core::Error::plain(QStringLiteral("the subjects' maps differ in size"));
    }
    Clusters clusters;
    clusters.grid = grid;
    clusters.bothSigns = !design.contrast.f;
    // pointOf is indexed by voxel number, so the product of the grid's sides must equal the length
    // of the maps.
    if (clusters.available() && qint64(points) != grid[0] * grid[1] * grid[2])
        return core::Error::plain(QStringLiteral("the maps do not lie on the grid given"));
    std::vector<qint64> tested;
    // One non-finite value in a single subject drops the point for the whole group, so each point
    // tested has the same subjects and degrees of freedom.
    for (size_t v = 0; v < points; ++v) {
        bool finite = true;
        for (const std::vector<float> *map : maps)
            finite = finite && std::isfinite((*map)[v]);
        if (finite)
            tested.push_back(qint64(v));
    }
    // Row s is subject s, as in X; column i is the point tested[i], the numbering the statistics
    // below come back in.
    Eigen::MatrixXd Y(n, Eigen::Index(tested.size()));
    for (int s = 0; s < n; ++s)
        for (size_t i = 0; i < tested.size(); ++i)
            Y(s, Eigen::Index(i)) = (*maps[size_t(s)])[size_t(tested[i])];

    const bool withClusters = clusters.available() && !tested.empty();
    if (withClusters) {
        clusters.voxelOf = tested;
        clusters.pointOf.assign(points, -1);
        for (size_t i = 0; i < tested.size(); ++i)
            clusters.pointOf[size_t(tested[i])] = qint64(i);
    }
    // The null distribution of the largest mass (over both signs of t),
    // one permutation per call, from the model's worker threads.
    const int permutations = withClusters ? options.permutations : 0;
    // Sized before the test starts: each call writes its own slot k and uses its own buffers, so
    // the worker threads need no lock.
    std::vector<double> largest(size_t(permutations), 0.0);
    const auto visit = [&](int k, const double *statistic) {
        std::vector<char> seen(tested.size());
        std::vector<qint64> stack;
        largest[size_t(k)] = largestMass(clusters.find(statistic, options.threshold, seen, stack));
    };
    tessela::glm::Options glmOptions;
    glmOptions.permutations = permutations;
    glmOptions.seed = options.seed;
    glmOptions.exchange = design.exchange;
    glmOptions.threads = options.threads;
    const tessela::glm::Test test =
        tessela::glm::test(X, design.contrast, Y, glmOptions,
                           withClusters ? tessela::glm::PermutationVisitor(visit) : tessela::glm::PermutationVisitor());
    if (!test.error.empty())
        return core::Error::plain(QString::fromStdString(test.error));

    GroupMap result;
    result.f = design.contrast.f;
    result.effectDegrees = test.effectDegrees;
    result.degreesOfFreedom = test.errorDegrees;
    result.tested = qint64(tested.size());
    result.t.assign(points, NaN);
    result.p.assign(points, NaN);
    result.q.assign(points, NaN);
    result.clusterP.assign(points, NaN);
    std::vector<double> p(tested.size());
    for (size_t i = 0; i < tested.size(); ++i) {
        const double value = test.statistic[i];
        // NaN is kept out of the distribution library and handed on as a NaN p.
        if (std::isnan(value))
            p[i] = std::numeric_limits<double>::quiet_NaN();
        else if (result.f)
            p[i] = nifti_stat2rcdf(value, NIFTI_INTENT_FTEST, result.effectDegrees, result.degreesOfFreedom, 0);
        else
            p[i] = 2.0 * nifti_stat2rcdf(std::abs(value), NIFTI_INTENT_TTEST, result.degreesOfFreedom, 0, 0);
    }
    // Runs over the tested points alone, so points left out do not add to the number of tests
    // corrected for.
    const std::vector<double> q = tessela::groupstats::fdr(p);
    for (size_t i = 0; i < tested.size(); ++i) {
        result.t[size_t(tested[i])] = float(test.statistic[i]);
        result.p[size_t(tested[i])] = float(p[i]);
        result.q[size_t(tested[i])] = float(q[i]);
    }
    // Without a grid, clusters stays empty and clusterP stays NaN throughout.
    if (!withClusters)
        return result;

    std::vector<char> seen(tested.size());
    std::vector<qint64> stack;
    std::vector<int> label(tested.size(), -1);
    // Uses the visitor's threshold, since masses compare only when formed above the same u. Points
    // in no cluster keep the label -1.
    result.clusters = clusters.find(test.statistic.data(), options.threshold, seen, stack, &label);
    for (int c = 0; c < result.clusters.size(); ++c) {
        Cluster &cluster = result.clusters[c];
        // The small relative tolerance lets a permutation that reproduces the observed mass up to
        // rounding count as equally large.
        const auto atLeast = std::count_if(largest.begin(), largest.end(),
                                           [&](double m) { return m >= cluster.mass - 1e-9 * std::abs(cluster.mass); });
        // Counts the observed data as one arrangement, so p is never 0: with 1000 permutations, 49
        // of them as large, it is 50 / 1001, about 0.05. Without permutations it is NaN.
        cluster.pFwe = permutations > 0 ? double(1 + atLeast) / double(1 + permutations)
                                        : std::numeric_limits<double>::quiet_NaN();
    }
    // Labels are indexes in the order find() appended the clusters, so this has to run before the
    // sort changes those positions.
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
