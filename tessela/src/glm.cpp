#include "tessela/glm.h"

#include "tessela/threads.h"

#include "parallel.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>


namespace tessela {
namespace glm {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A column whose residual norm is below this share of its own norm is
// dependent (design) or left with nothing to test (values): what double
// precision leaves of an exact combination is some 1e-15 of it.
constexpr double kDependent = 1e-9;
// The permutations' statistics of a batch are held at once (one column per
// permutation, for the visitor); this many doubles per thread at most ...
constexpr Eigen::Index kStatisticValues = Eigen::Index(1) << 21;
constexpr int kBatch = 64;
constexpr int kTile = 32;
// ... and each product of a batch covers this many doubles of its result.
constexpr Eigen::Index kProductValues = Eigen::Index(1) << 18;

// The design and contrast as orthonormal bases of the subjects' space: the
// nuisance (the part of the design's span the contrast does not test) and,
// orthogonal to it, the tested directions.
struct Factorised
{
    std::string error;
    Eigen::MatrixXd nuisance; // n x (p - r)
    Eigen::MatrixXd tested;   // n x r; for a t contrast the unit vector along X (X'X)^-1 c
    double scale = 1;         // |X (X'X)^-1 c|: C beta = scale * (tested' y) for a t contrast
    int rank = 0;
};

std::string columnList(const std::vector<int> &columns)
{
    std::string text;
    for (size_t k = 0; k < columns.size(); ++k)
        text += (k == 0 ? "" : k + 1 == columns.size() ? " and " : ", ") + std::to_string(columns[k] + 1);
    return text;
}

Factorised factorise(const Eigen::MatrixXd &X, const Contrast &contrast)
{
    Factorised out;
    const Eigen::Index n = X.rows(), p = X.cols();
    const Eigen::MatrixXd &C = contrast.weights;
    if (p == 0) {
        out.error = "the design has no columns";
        return out;
    }
    if (!X.allFinite()) {
        out.error = "the design holds a value that is not a finite number";
        return out;
    }
    if (n <= p) {
        out.error = "the design has " + std::to_string(p) + " columns for " + std::to_string(n)
                    + " subjects; a fit needs more subjects than columns";
        return out;
    }
    if (C.cols() != p || C.rows() == 0) {
        out.error = "the contrast has " + std::to_string(C.cols()) + " weights per row for the design's "
                    + std::to_string(p) + " columns";
        return out;
    }
    if (!contrast.f && C.rows() != 1) {
        out.error = "a t contrast has one row; this one has " + std::to_string(C.rows());
        return out;
    }
    if (!C.allFinite()) {
        out.error = "the contrast holds a weight that is not a finite number";
        return out;
    }
    const Dependence dependence = dependent_column(X);
    if (dependence.column >= 0) {
        out.error = dependence.combination.empty()
                        ? "design column " + std::to_string(dependence.column + 1) + " is all zeros"
                        : "design column " + std::to_string(dependence.column + 1)
                              + " is a combination of column" + (dependence.combination.size() > 1 ? "s " : " ")
                              + columnList(dependence.combination) + "; the design's columns must be independent";
        return out;
    }
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(X);
    const Eigen::MatrixXd Q = qr.householderQ() * Eigen::MatrixXd::Identity(n, p);
    const Eigen::MatrixXd R = qr.matrixQR().topRows(p).triangularView<Eigen::Upper>();
    // K = R^-T C': X (X'X)^-1 C' = Q K, the tested directions in Q's coordinates.
    const Eigen::MatrixXd K = R.transpose().triangularView<Eigen::Lower>().solve(C.transpose());
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> kqr(K);
    const double largest = kqr.matrixQR().cwiseAbs().maxCoeff();
    if (!(largest > 0)) {
        out.error = "the contrast's weights are all 0";
        return out;
    }
    Eigen::Index rank = 0;
    for (Eigen::Index k = 0; k < std::min(K.rows(), K.cols()); ++k)
        rank += std::abs(kqr.matrixQR()(k, k)) > kDependent * largest;
    if (rank < C.rows()) {
        out.error = "the contrast's " + std::to_string(C.rows()) + " rows are not independent (their rank is "
                    + std::to_string(rank) + ")";
        return out;
    }
    const Eigen::Index r = C.rows();
    const Eigen::MatrixXd full = kqr.householderQ() * Eigen::MatrixXd::Identity(p, p);
    out.nuisance = Q * full.rightCols(p - r);
    if (contrast.f) {
        out.tested = Q * full.leftCols(r);
    } else {
        out.scale = K.norm();
        out.tested = Q * (K / out.scale);
    }
    out.rank = int(p);
    return out;
}

// The nuisance directions a permutation can move: those in the span of the
// blocks' indicators are left where they are by every shuffle within blocks,
// and the residuals are orthogonal to them, so they add nothing to a
// permutation's fit and are left out of its products.
Eigen::MatrixXd movedNuisance(const Eigen::MatrixXd &nuisance, const Options &options)
{
    if (options.exchange == Exchange::SignFlips || nuisance.cols() == 0)
        return nuisance;
    const Eigen::Index n = nuisance.rows();
    std::vector<int> blocks = options.blocks;
    if (blocks.empty())
        blocks.assign(size_t(n), 0);
    std::vector<int> ids = blocks;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    Eigen::MatrixXd B = Eigen::MatrixXd::Zero(n, Eigen::Index(ids.size()));
    for (Eigen::Index i = 0; i < n; ++i)
        B(i, std::lower_bound(ids.begin(), ids.end(), blocks[size_t(i)]) - ids.begin()) = 1.0;
    B.colwise().normalize();
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(nuisance.transpose() * B, Eigen::ComputeFullU);
    const Eigen::VectorXd &sigma = svd.singularValues();
    Eigen::Index fixed = 0;
    while (fixed < sigma.size() && sigma[fixed] > 1.0 - 1e-8)
        ++fixed;
    return (nuisance * svd.matrixU()).rightCols(nuisance.cols() - fixed);
}

// The row order (or the signs) of permutation `index`.
struct Exchanger
{
    Exchanger(const Options &options, Eigen::Index n) : options(options), n(n)
    {
        if (options.exchange != Exchange::Permutations || options.blocks.empty())
            return;
        // The blocks in the order of their first row, each with its rows in order.
        std::map<int, size_t> groupOf;
        for (size_t i = 0; i < options.blocks.size(); ++i) {
            const auto [it, added] = groupOf.emplace(options.blocks[i], groups.size());
            if (added)
                groups.emplace_back();
            groups[it->second].push_back(int(i));
        }
    }

    // Permutations: source[i] is the row whose basis row goes to row i (the
    // labels of row i are those of row source[i]). Sign flips: sign[i].
    void draw(int index, std::vector<int> &source, std::vector<double> &sign) const
    {
        std::mt19937_64 rng(detail::streamSeed(options.seed, std::uint64_t(index)));
        if (options.exchange == Exchange::SignFlips) {
            sign.resize(size_t(n));
            for (double &s : sign)
                s = (rng() >> 63) ? -1.0 : 1.0;
            return;
        }
        source.resize(size_t(n));
        std::iota(source.begin(), source.end(), 0);
        if (groups.empty()) {
            std::shuffle(source.begin(), source.end(), rng);
            return;
        }
        std::vector<int> shuffled;
        for (const std::vector<int> &rows : groups) {
            shuffled = rows;
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            for (size_t k = 0; k < rows.size(); ++k)
                source[size_t(rows[k])] = shuffled[k];
        }
    }

    const Options &options;
    Eigen::Index n;
    std::vector<std::vector<int>> groups;
};

bool tailStatistic(const Test &test, groupstats::Tail tail, double statistic, double &reach)
{
    if (std::isnan(statistic))
        return false;
    reach = test.f || tail == groupstats::Tail::FirstGreater ? statistic
            : tail == groupstats::Tail::SecondGreater        ? -statistic
                                                             : std::abs(statistic);
    return true;
}

// Statistics from the products A = G' y of the moved nuisance directions
// (the first `moved` rows) and the tested ones (the rest), per column of
// squared residual norm ee after the nuisance: the sums of squares left
// after the whole fit are ee minus the squares of A.
struct Statistic
{
    int moved = 0, tested = 1;
    bool f = false;
    double errorDegrees = 1;

    double operator()(const double *a, double ee) const
    {
        double nuisanceSquares = 0;
        for (int k = 0; k < moved; ++k)
            nuisanceSquares += a[k] * a[k];
        double testedSquares = 0;
        for (int k = moved; k < moved + tested; ++k)
            testedSquares += a[k] * a[k];
        const double residual = std::max(0.0, ee - nuisanceSquares - testedSquares) / errorDegrees;
        return f ? testedSquares / double(tested) / residual : a[moved] / std::sqrt(residual);
    }

    // The same for `size` permutations at once, direction d of permutation k
    // at a[d * size + k]; a NaN ee gives NaN.
    void batch(const double *a, int size, double ee, double *out) const
    {
        double nuisanceSquares[kBatch] = {}, testedSquares[kBatch] = {};
        for (int d = 0; d < moved; ++d)
            for (int k = 0; k < size; ++k)
                nuisanceSquares[k] += a[d * size + k] * a[d * size + k];
        for (int d = moved; d < moved + tested; ++d)
            for (int k = 0; k < size; ++k)
                testedSquares[k] += a[d * size + k] * a[d * size + k];
        const double *first = a + moved * size;
        const double scale = 1.0 / errorDegrees;
        if (f) {
            for (int k = 0; k < size; ++k)
                out[k] = testedSquares[k] / double(tested)
                         / (std::max(0.0, ee - nuisanceSquares[k] - testedSquares[k]) * scale);
        } else {
            for (int k = 0; k < size; ++k)
                out[k] = first[k] / std::sqrt(std::max(0.0, ee - nuisanceSquares[k] - testedSquares[k]) * scale);
        }
    }
};

} // namespace

Dependence dependent_column(const Eigen::MatrixXd &design)
{
    Dependence found;
    std::vector<int> independent;
    Eigen::MatrixXd basis(design.rows(), 0);
    for (Eigen::Index k = 0; k < design.cols(); ++k) {
        const Eigen::VectorXd x = design.col(k);
        const double norm = x.norm();
        if (!(norm > 0)) {
            found.column = int(k);
            return found;
        }
        const Eigen::VectorXd residual = basis.cols() > 0 ? Eigen::VectorXd(x - basis * (basis.transpose() * x)) : x;
        if (residual.norm() <= kDependent * norm) {
            found.column = int(k);
            Eigen::MatrixXd previous(design.rows(), Eigen::Index(independent.size()));
            for (size_t j = 0; j < independent.size(); ++j)
                previous.col(Eigen::Index(j)) = design.col(independent[j]);
            const Eigen::VectorXd weights = previous.colPivHouseholderQr().solve(x);
            for (size_t j = 0; j < independent.size(); ++j) {
                if (std::abs(weights[Eigen::Index(j)]) * previous.col(Eigen::Index(j)).norm() > kDependent * norm)
                    found.combination.push_back(independent[j]);
            }
            return found;
        }
        // Twice Gram-Schmidt keeps the basis orthonormal to rounding.
        Eigen::VectorXd q = residual;
        if (basis.cols() > 0)
            q -= basis * (basis.transpose() * q);
        basis.conservativeResize(Eigen::NoChange, basis.cols() + 1);
        basis.col(basis.cols() - 1) = q.normalized();
        independent.push_back(int(k));
    }
    return found;
}

Exchange suited_exchange(const Eigen::MatrixXd &design, const Contrast &contrast)
{
    const Factorised model = factorise(design, contrast);
    if (!model.error.empty())
        return Exchange::Permutations;
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(design.rows());
    const Eigen::VectorXd left = ones - model.nuisance * (model.nuisance.transpose() * ones);
    return left.norm() > kDependent * ones.norm() ? Exchange::SignFlips : Exchange::Permutations;
}

Test test(const Eigen::MatrixXd &design, const Contrast &contrast, const Eigen::MatrixXd &values,
          const Options &options, const PermutationVisitor &visitor)
{
    Test result;
    result.f = contrast.f;
    const Eigen::Index n = design.rows(), columns = values.cols();
    if (values.rows() != n) {
        result.error = "there are " + std::to_string(values.rows()) + " rows of values for the design's "
                       + std::to_string(n) + " subjects";
        return result;
    }
    if (!options.blocks.empty() && Eigen::Index(options.blocks.size()) != n) {
        result.error = "there are " + std::to_string(options.blocks.size()) + " blocks for the design's "
                       + std::to_string(n) + " subjects";
        return result;
    }
    if (options.permutations < 0) {
        result.error = "the number of permutations is negative";
        return result;
    }
    const Factorised model = factorise(design, contrast);
    if (!model.error.empty()) {
        result.error = model.error;
        return result;
    }
    result.effectDegrees = int(contrast.weights.rows());
    result.errorDegrees = int(n) - model.rank;

    // Columns holding a NaN (or an infinity) are set to 0 and reported as NaN.
    Eigen::MatrixXd Y = values;
    std::vector<bool> valid(static_cast<size_t>(columns));
    for (Eigen::Index v = 0; v < columns; ++v) {
        valid[size_t(v)] = values.col(v).allFinite();
        if (!valid[size_t(v)])
            Y.col(v).setZero();
    }
    // Freedman-Lane: the residuals after the nuisance are what is permuted;
    // the nuisance fit added back is absorbed by the whole design's fit.
    Eigen::MatrixXd E = Y;
    if (model.nuisance.cols() > 0)
        E.noalias() -= model.nuisance * (model.nuisance.transpose() * Y);
    Eigen::VectorXd ee = E.colwise().squaredNorm().transpose();
    for (Eigen::Index v = 0; v < columns; ++v) {
        // Nothing left to test: a constant column, or one the nuisance explains.
        if (!valid[size_t(v)] || ee[v] <= kDependent * kDependent * Y.col(v).squaredNorm())
            ee[v] = kNaN;
    }

    const Eigen::MatrixXd moved = movedNuisance(model.nuisance, options);
    Eigen::MatrixXd G(n, moved.cols() + model.tested.cols());
    G << moved, model.tested;
    const Eigen::Index m = G.cols();
    Statistic statistic;
    statistic.moved = int(moved.cols());
    statistic.tested = int(model.tested.cols());
    statistic.f = contrast.f;
    statistic.errorDegrees = double(result.errorDegrees);

    const Eigen::MatrixXd observed = G.transpose() * E;
    result.statistic.resize(size_t(columns));
    result.estimate.assign(size_t(columns), kNaN);
    Eigen::ArrayXd bar(columns);
    for (Eigen::Index v = 0; v < columns; ++v) {
        const double value = std::isnan(ee[v]) ? kNaN : statistic(observed.col(v).data(), ee[v]);
        result.statistic[size_t(v)] = value;
        // A column the nuisance explains has nothing along the tested direction.
        if (!contrast.f && valid[size_t(v)])
            result.estimate[size_t(v)] = std::isnan(value) ? 0.0 : model.scale * observed(statistic.moved, v);
        double reach = 0;
        // A permutation that only reorders equal values gives the same
        // statistic up to rounding; it must count as "at least as large".
        bar[v] = tailStatistic(result, options.tail, value, reach) ? reach - 1e-9 * std::abs(reach) : kNaN;
    }

    const int permutations = options.permutations;
    // A batch's permuted bases stay within kStatisticValues too (a design of
    // many columns for many subjects).
    const int batch = int(std::clamp<Eigen::Index>(
        std::min(kStatisticValues / std::max<Eigen::Index>(1, columns), kStatisticValues / std::max<Eigen::Index>(1, m * n)),
        1, kBatch));
    const int batches = (permutations + batch - 1) / batch;
    const Eigen::Index chunk =
        std::clamp<Eigen::Index>(kProductValues / std::max<Eigen::Index>(1, m * batch), 1, std::max<Eigen::Index>(1, columns));
    // Workers that take batches in turn, each with its buffers; the pool
    // runs them on the threads that are free, OpenBLAS on one thread each
    // (tessela/threads.h), which also keeps each product's rounding the same
    // on any number of threads.
    const int threads = options.threads > 0 ? options.threads : thread_count();
    const int workers = std::max(1, std::min(batches, threads));
    std::vector<Eigen::ArrayXi> atLeast(size_t(workers), Eigen::ArrayXi::Zero(columns));
    const Exchanger exchanger(options, n);
    std::atomic<int> next{0};

    parallel_for(workers, [&](int worker) {
        const BlasThreads one(0);
        Eigen::MatrixXd stacked(m * batch, n); // the batch's bases, permuted, one row per direction
        Eigen::MatrixXd products(m * batch, chunk);
        Eigen::MatrixXd statistics(columns, batch);
        std::vector<int> source;
        std::vector<double> sign;
        std::vector<double> value(static_cast<size_t>(kBatch * kTile));
        Eigen::ArrayXi &count = atLeast[size_t(worker)];
        for (int b = next++; b < batches; b = next++) {
            const int begin = b * batch, size = std::min(permutations, begin + batch) - begin;
            // Direction d of permutation k is row d * size + k, so that the
            // statistics below run over the permutations in contiguous memory.
            for (int k = 0; k < size; ++k) {
                exchanger.draw(begin + k, source, sign);
                for (Eigen::Index i = 0; i < n; ++i)
                    for (Eigen::Index d = 0; d < m; ++d)
                        stacked(d * size + k, i) = options.exchange == Exchange::SignFlips
                                                       ? sign[size_t(i)] * G(i, d)
                                                       : G(source[size_t(i)], d);
            }
            const int rows = int(m) * size;
            for (Eigen::Index from = 0; from < columns; from += chunk) {
                const int width = int(std::min(chunk, columns - from));
                cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, width, int(n), 1.0, stacked.data(),
                            int(stacked.rows()), E.data() + from * n, int(n), 0.0, products.data(),
                            int(products.rows()));
                // A few columns at a time through a small tile, so that each
                // permutation's statistics are stored as one contiguous run.
                for (int c0 = 0; c0 < width; c0 += kTile) {
                    const int tile = std::min(kTile, width - c0);
                    for (int c = 0; c < tile; ++c)
                        statistic.batch(products.col(c0 + c).data(), size, ee[from + c0 + c], value.data() + c * kBatch);
                    for (int k = 0; k < size; ++k)
                        for (int c = 0; c < tile; ++c)
                            statistics(from + c0 + c, k) = value[size_t(c * kBatch + k)];
                }
            }
            for (int k = 0; k < size; ++k) {
                const auto values = statistics.col(k).array();
                if (result.f || options.tail == groupstats::Tail::FirstGreater)
                    count += (values >= bar).cast<int>();
                else if (options.tail == groupstats::Tail::SecondGreater)
                    count += (-values >= bar).cast<int>();
                else
                    count += (values.abs() >= bar).cast<int>();
                if (visitor)
                    visitor(begin + k, statistics.col(k).data());
            }
        }
    }, workers);

    Eigen::ArrayXi total = Eigen::ArrayXi::Zero(columns);
    for (const Eigen::ArrayXi &count : atLeast)
        total += count;
    result.p.resize(size_t(columns));
    for (Eigen::Index v = 0; v < columns; ++v)
        result.p[size_t(v)] = std::isnan(result.statistic[size_t(v)])
                                  ? kNaN
                                  : double(1 + total[v]) / double(1 + permutations);
    return result;
}

namespace {

// Union-find over nodes that sums the size of each set's edges.
class Components
{
public:
    explicit Components(int n) : parent(size_t(n)), size(size_t(n), 0.0) { std::iota(parent.begin(), parent.end(), 0); }

    int root(int v)
    {
        while (parent[size_t(v)] != v) {
            parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
            v = parent[size_t(v)];
        }
        return v;
    }

    void join(int a, int b, double weight)
    {
        a = root(a);
        b = root(b);
        if (a != b) {
            parent[size_t(b)] = a;
            size[size_t(a)] += size[size_t(b)];
        }
        size[size_t(a)] += weight;
    }

    double largest() const { return size.empty() ? 0.0 : *std::max_element(size.begin(), size.end()); }

    std::vector<int> parent;
    std::vector<double> size; // valid at roots
};

} // namespace

NbsResult nbs(const std::vector<Eigen::MatrixXf> &matrices, const Eigen::MatrixXd &design, const Contrast &contrast,
              const Options &options, const NbsOptions &nbsOptions)
{
    NbsResult result;
    if (matrices.empty()) {
        result.error = "no matrices";
        return result;
    }
    const int n = int(matrices.front().rows());
    for (size_t s = 0; s < matrices.size(); ++s) {
        if (matrices[s].rows() != n || matrices[s].cols() != n) {
            result.error = "matrix " + std::to_string(s + 1) + " is " + std::to_string(matrices[s].rows()) + " x "
                           + std::to_string(matrices[s].cols()) + ", the first is " + std::to_string(n) + " x "
                           + std::to_string(n);
            return result;
        }
    }
    const double threshold = nbsOptions.threshold;
    if (!(threshold > 0.0) || !std::isfinite(threshold)) {
        result.error = "the primary threshold must be a number greater than 0";
        return result;
    }
    std::vector<std::pair<int, int>> pairs;
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            pairs.emplace_back(i, j);
    const auto edges = Eigen::Index(pairs.size());
    Eigen::MatrixXd values(Eigen::Index(matrices.size()), edges);
    for (size_t s = 0; s < matrices.size(); ++s)
        for (Eigen::Index e = 0; e < edges; ++e)
            values(Eigen::Index(s), e) = matrices[s](pairs[size_t(e)].first, pairs[size_t(e)].second);

    const bool positive = contrast.f || options.tail != groupstats::Tail::SecondGreater;
    const bool negative = !contrast.f && options.tail != groupstats::Tail::FirstGreater;
    const bool byIntensity = nbsOptions.size == ComponentSize::Intensity;
    const int permutations = std::max(0, options.permutations);
    result.largestPositive.assign(size_t(permutations), 0.0);
    result.largestNegative.assign(size_t(permutations), 0.0);
    const auto largest = [&](const double *statistic, int direction) {
        Components components(n);
        for (Eigen::Index e = 0; e < edges; ++e) {
            const double excess = direction * statistic[e] - threshold;
            if (excess > 0)
                components.join(pairs[size_t(e)].first, pairs[size_t(e)].second, byIntensity ? excess : 1.0);
        }
        return components.largest();
    };
    result.edges = test(design, contrast, values, options, [&](int permutation, const double *statistic) {
        if (positive)
            result.largestPositive[size_t(permutation)] = largest(statistic, 1);
        if (negative)
            result.largestNegative[size_t(permutation)] = largest(statistic, -1);
    });
    if (!result.edges.error.empty()) {
        result.error = result.edges.error;
        return result;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    result.statistic = Eigen::MatrixXf::Zero(n, n);
    result.p = Eigen::MatrixXf::Zero(n, n);
    for (Eigen::Index e = 0; e < edges; ++e) {
        const auto [i, j] = pairs[size_t(e)];
        const double p = result.edges.p[size_t(e)];
        result.statistic(i, j) = result.statistic(j, i) = float(result.edges.statistic[size_t(e)]);
        result.p(i, j) = result.p(j, i) = std::isnan(p) ? nan : float(p);
    }

    const std::vector<double> &observed = result.edges.statistic;
    std::vector<double> null(static_cast<size_t>(permutations));
    for (const int direction : {1, -1}) {
        if ((direction > 0 && !positive) || (direction < 0 && !negative))
            continue;
        for (size_t k = 0; k < null.size(); ++k)
            null[k] = positive && negative ? std::max(result.largestPositive[k], result.largestNegative[k])
                      : direction > 0      ? result.largestPositive[k]
                                           : result.largestNegative[k];
        Components components(n);
        for (Eigen::Index e = 0; e < edges; ++e) {
            if (direction * observed[size_t(e)] > threshold)
                components.join(pairs[size_t(e)].first, pairs[size_t(e)].second, 0.0);
        }
        std::vector<int> slot(size_t(n), -1);
        std::vector<groupstats::Component> found;
        for (Eigen::Index e = 0; e < edges; ++e) {
            const double excess = direction * observed[size_t(e)] - threshold;
            if (!(excess > 0))
                continue;
            const auto [i, j] = pairs[size_t(e)];
            int &s = slot[size_t(components.root(i))];
            if (s < 0) {
                s = int(found.size());
                found.emplace_back();
                found.back().direction = direction;
            }
            groupstats::Component &c = found[size_t(s)];
            c.edges.emplace_back(i, j);
            c.intensity += excess;
            c.nodes.push_back(i);
            c.nodes.push_back(j);
        }
        for (groupstats::Component &c : found) {
            std::sort(c.nodes.begin(), c.nodes.end());
            c.nodes.erase(std::unique(c.nodes.begin(), c.nodes.end()), c.nodes.end());
            // Sums of the same excesses in another order may differ in the last bits.
            const double size = byIntensity ? c.intensity * (1.0 - 1e-9) : double(c.edges.size());
            const long reached = std::count_if(null.begin(), null.end(), [&](double s) { return s >= size; });
            c.p = double(1 + reached) / double(1 + permutations);
            result.components.push_back(std::move(c));
        }
    }
    std::stable_sort(result.components.begin(), result.components.end(),
                     [byIntensity](const groupstats::Component &a, const groupstats::Component &b) {
                         return byIntensity ? a.intensity > b.intensity : a.edges.size() > b.edges.size();
                     });
    return result;
}

} // namespace glm
} // namespace tessela
