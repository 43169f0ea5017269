/*
 * Compares two groups of subjects by reshuffling the group labels and counting how often a shuffle
 * matches the observed result. Matrices are flattened to one row per subject and one column per
 * edge, so group sums for many labelings come from one product with 0/1 indicator rows. Both
 * permutation tests check the labels, centre the data in Samples, compute the observed statistic,
 * then replay shuffles drawn from the seed and the permutation's number. The edge-wise test also
 * joins edges beyond a threshold into connected components and judges each against the largest
 * component of every shuffle. Column order comes from EdgeIndex throughout, so both sides of any
 * lookup must use it.
 */
#include "tessela/groupstats.h"

#include "tessela/threads.h"

#include "graph.h"
#include "parallel.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <limits>
#include <random>

namespace tessela {
namespace groupstats {

namespace {

// Permutations are evaluated this many at a time, as one matrix product.
constexpr int kBatch = 64;
// ... fewer when the edges are many, so that a batch's t (doubles) stays
// within a few megabytes per thread.
constexpr Eigen::Index kBatchValues = Eigen::Index(1) << 19;

// With 19900 edges (200 nodes) this gives 524288 / 19900 = 26 permutations; up to 8192 edges the
// cap of 64 holds. The inner max avoids dividing by zero when there are no edges, the outer one
// keeps a batch from becoming empty.
int batchFor(Eigen::Index edges)
{
    return int(std::max<Eigen::Index>(1, std::min<Eigen::Index>(kBatch, kBatchValues / std::max<Eigen::Index>(1, edges))));
}

// True marks the first group. Two subjects on each side keep n1, n0 and the n - 2 degrees of
// freedom above zero, which the divisions in Samples and pooledT rely on, so callers run this
// before computing anything.
bool checkGroups(size_t subjects, const std::vector<bool> &first, std::string &error)
{
    if (first.size() != subjects) {
        error = "there are " + std::to_string(subjects) + " subjects but " + std::to_string(first.size())
                + " group labels";
        return false;
    }
    const long inFirst = std::count(first.begin(), first.end(), true);
    const long inSecond = long(first.size()) - inFirst;
    if (inFirst < 2 || inSecond < 2) {
        error = "each group needs at least two subjects (the groups have " + std::to_string(inFirst) + " and "
                + std::to_string(inSecond) + ")";
        return false;
    }
    return true;
}

// The labels of permutation `index`: a shuffle of the observed ones.
std::vector<bool> shuffled(const std::vector<bool> &first, std::uint64_t seed, int index)
{
    // Shuffling a copy keeps the number of true labels, so the n1 counted from the observed labels
    // holds for every permutation.
    std::vector<bool> labels = first;
    // The generator depends on the seed and index alone, not on the batch or thread, so cutting
    // the work differently leaves each permutation's labels unchanged.
    std::mt19937_64 rng(detail::streamSeed(seed, std::uint64_t(index)));
    std::shuffle(labels.begin(), labels.end(), rng);
    return labels;
}

// Rows of 0/1 for the given label sets, one row each.
Eigen::MatrixXd indicators(const std::vector<std::vector<bool>> &labels, Eigen::Index subjects)
{
    // Multiplying this by a subjects x tests matrix sums, per row, the values of the subjects
    // labeled true.
    Eigen::MatrixXd L(Eigen::Index(labels.size()), subjects);
    for (size_t r = 0; r < labels.size(); ++r)
        for (Eigen::Index s = 0; s < subjects; ++s)
            L(Eigen::Index(r), s) = labels[r][size_t(s)] ? 1.0 : 0.0;
    return L;
}

// Values per subject (rows) and test (columns), centred per column so that
// the sums of squares below lose nothing to cancellation.
struct Samples
{
    explicit Samples(Eigen::MatrixXd values)
        : X(std::move(values))
    {
        // Centring must come before the squares and totals are taken, since all of them have to
        // describe the same shifted values. The shift changes neither t nor a difference of means.
        X.rowwise() -= X.colwise().mean();
        squares = X.array().square().matrix();
        sum = X.colwise().sum();
        sumOfSquares = squares.colwise().sum();
    }

    // Student's t (pooled variance) for each row of indicators L, first minus second.
    Eigen::MatrixXd t(const Eigen::MatrixXd &L, double n1) const
    {
        // Only the first group is summed; the second follows by subtracting from the totals. For
        // values 1, 3 against 5, 7 the centred data are -3, -1, 1, 3, so s1 = -4, q1 = 10, s0 = 4,
        // q0 = 10. Each group's squared deviations are 10 - 16 / 2 = 2, pooled is 4 / 2 = 2, and t
        // = (-2 - 2) / sqrt(2 * 1), about -2.83.
        const double n = double(X.rows()), n0 = n - n1;
        const Eigen::ArrayXXd s1 = (L * X).array();
        const Eigen::ArrayXXd q1 = (L * squares).array();
        const Eigen::ArrayXXd s0 = (-s1).rowwise() + sum.array();
        const Eigen::ArrayXXd q0 = (-q1).rowwise() + sumOfSquares.array();
        // Rounding may leave a constant edge's sums of squares a hair below 0.
        const Eigen::ArrayXXd pooled =
            (((q1 - s1.square() / n1) + (q0 - s0.square() / n0)) / (n - 2.0)).max(0.0);
        // Zero pooled variance gives NaN when the means are equal (0 / 0) and an infinite t when
        // they differ.
        return ((s1 / n1 - s0 / n0) / (pooled * (1.0 / n1 + 1.0 / n0)).sqrt()).matrix();
    }

    // Mean of the first minus mean of the second for each row of L.
    Eigen::MatrixXd difference(const Eigen::MatrixXd &L, double n1) const
    {
        // n1 must be the number of ones in every row of L, as it is for shuffles of one label set.
        const double n0 = double(X.rows()) - n1;
        const Eigen::ArrayXXd s1 = (L * X).array();
        return (s1 / n1 - ((-s1).rowwise() + sum.array()) / n0).matrix();
    }

    Eigen::MatrixXd X, squares;
    Eigen::RowVectorXd sum, sumOfSquares;
};

// Maps a column number to its node pair (i, j) with i < j, running down the upper triangle column
// by column: (0,1), (0,2), (1,2), (0,3) and so on, n(n - 1) / 2 pairs in all.
struct EdgeIndex
{
    explicit EdgeIndex(int n)
    {
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                pairs.emplace_back(i, j);
    }
    std::vector<std::pair<int, int>> pairs;
};

// Union-find over nodes that counts the edges of each set.
class Components
{
public:
    explicit Components(int n) : parent(size_t(n)), edges(size_t(n), 0)
    {
        std::iota(parent.begin(), parent.end(), 0);
    }

    // Returns to single nodes without allocating, so one object can serve all permutations of a
    // task.
    void reset()
    {
        std::iota(parent.begin(), parent.end(), 0);
        std::fill(edges.begin(), edges.end(), 0);
    }

    // Each step points a node at its grandparent, which shortens the path for later lookups. It
    // therefore modifies parent even though it only answers a query.
    int root(int v)
    {
        while (parent[size_t(v)] != v) {
            parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
            v = parent[size_t(v)];
        }
        return v;
    }

    // The edge is counted even when both ends are already in one set, so a cycle's closing edge
    // adds to the size: joining 0-1, 0-2 and 1-2 gives 3 edges, not 2. The absorbed root keeps its
    // old count, which is stale from then on.
    void join(int a, int b)
    {
        a = root(a);
        b = root(b);
        if (a != b) {
            parent[size_t(b)] = a;
            edges[size_t(a)] += edges[size_t(b)];
        }
        ++edges[size_t(a)];
    }

    // Scanning stale entries too is harmless: the root that absorbed such a set has added its
    // count and only grows, so no stale value exceeds the maximum over the roots.
    int largest() const { return parent.empty() ? 0 : *std::max_element(edges.begin(), edges.end()); }

    std::vector<int> parent;
    std::vector<int> edges; // valid at roots
};

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
// On GCC for x86-64 Linux the function is compiled twice and the variant is chosen at run time by
// processor; elsewhere the macro is empty and one plain build remains.
#define TESSELA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TESSELA_WIDE_VECTORS
#endif

// Student's t with pooled variance of each edge from a permutation's sums s1
// and sums of squares q1 in the first group, in the operations of Samples::t
// (AVX2 without FMA, so that the result is the same bits on either clone).
TESSELA_WIDE_VECTORS void pooledT(const double *s1, const double *q1, const double *sum, const double *sumOfSquares,
                                  Eigen::Index edges, double n1, double n0, double all, double spread, double *t)
{
    for (Eigen::Index e = 0; e < edges; ++e) {
        const double s0 = sum[e] - s1[e], q0 = sumOfSquares[e] - q1[e];
        // The argument order matters for NaN: std::max returns its first argument when the
        // comparison is false, so a NaN variance stays NaN rather than becoming 0.
        const double pooled = std::max(((q1[e] - s1[e] * s1[e] / n1) + (q0 - s0 * s0 / n0)) / (all - 2.0), 0.0);
        t[e] = (s1[e] / n1 - s0 / n0) / std::sqrt(pooled * spread);
    }
}

// Builds the components of one direction in two passes. The roots are final only after every edge
// has been joined, so edges are assigned to components in a second pass. Nodes without an edge
// beyond the threshold appear in no component.
std::vector<Component> observedComponents(const Eigen::RowVectorXd &t, const EdgeIndex &index, int n,
                                          double threshold, int direction)
{
    Components components(n);
    for (Eigen::Index e = 0; e < t.size(); ++e) {
        if (direction * t[e] > threshold)
            components.join(index.pairs[size_t(e)].first, index.pairs[size_t(e)].second);
    }
    std::vector<int> slot(size_t(n), -1);
    std::vector<Component> found;
    for (Eigen::Index e = 0; e < t.size(); ++e) {
        // Written as a negation so that it skips exactly the edges the first pass left out, NaN
        // among them.
        if (!(direction * t[e] > threshold))
            continue;
        const auto [i, j] = index.pairs[size_t(e)];
        // slot maps a root to its position in found; -1 means this is the first edge met of that
        // set. Components thus come out in the order of their first edge.
        int &s = slot[size_t(components.root(i))];
        if (s < 0) {
            s = int(found.size());
            found.emplace_back();
            found.back().direction = direction;
        }
        found[size_t(s)].edges.emplace_back(i, j);
        // Intensity sums the excess over the threshold: with threshold 3 and t of 4 and 3.5 it is
        // 1 + 0.5 = 1.5. Multiplying by direction makes the excess positive for negative t as
        // well.
        found[size_t(s)].intensity += direction * t[e] - threshold;
        found[size_t(s)].nodes.push_back(i);
        found[size_t(s)].nodes.push_back(j);
    }
    for (Component &c : found) {
        // A node was pushed once per edge it touches; unique removes only adjacent repeats, hence
        // the sort first.
        std::sort(c.nodes.begin(), c.nodes.end());
        c.nodes.erase(std::unique(c.nodes.begin(), c.nodes.end()), c.nodes.end());
    }
    return found;
}

// Fills X with one row per subject. Every matrix must be square with the first one's side; on a
// mismatch X is left untouched and the message counts matrices from 1.
bool gatherEdges(const std::vector<Eigen::MatrixXf> &matrices, Eigen::MatrixXd &X, int &n, std::string &error)
{
    if (matrices.empty()) {
        error = "no matrices";
        return false;
    }
    n = int(matrices.front().rows());
    for (size_t s = 0; s < matrices.size(); ++s) {
        if (matrices[s].rows() != n || matrices[s].cols() != n) {
            error = "matrix " + std::to_string(s + 1) + " is " + std::to_string(matrices[s].rows()) + " x "
                    + std::to_string(matrices[s].cols()) + ", the first is " + std::to_string(n) + " x "
                    + std::to_string(n);
            return false;
        }
    }
    const EdgeIndex index(n);
    X.resize(Eigen::Index(matrices.size()), Eigen::Index(index.pairs.size()));
    // Only the entries above the diagonal are read, so the lower triangle and the diagonal have no
    // influence on the result.
    for (size_t s = 0; s < matrices.size(); ++s)
        for (size_t e = 0; e < index.pairs.size(); ++e)
            X(Eigen::Index(s), Eigen::Index(e)) = matrices[s](index.pairs[e].first, index.pairs[e].second);
    return true;
}

} // namespace

Eigen::MatrixXf edge_t(const std::vector<Eigen::MatrixXf> &matrices, const std::vector<bool> &first,
                       std::string &error)
{
    // Clears a message left from an earlier call, so an empty error afterwards means success. On
    // failure the returned matrix is empty.
    error.clear();
    Eigen::MatrixXd X;
    int n = 0;
    if (!checkGroups(matrices.size(), first, error) || !gatherEdges(matrices, X, n, error))
        return Eigen::MatrixXf();
    const Samples samples(X);
    const double n1 = double(std::count(first.begin(), first.end(), true));
    const Eigen::RowVectorXd t = samples.t(indicators({first}, X.rows()), n1);
    const EdgeIndex index(n);
    Eigen::MatrixXf T = Eigen::MatrixXf::Zero(n, n);
    for (size_t e = 0; e < index.pairs.size(); ++e)
        T(index.pairs[e].first, index.pairs[e].second) = T(index.pairs[e].second, index.pairs[e].first) =
            float(t[Eigen::Index(e)]);
    return T;
}

// The observed labels give t and the components; the shuffles then fill, in parallel, a count per
// edge and the largest component size per permutation. Those become p-values only after all tasks
// have finished. Bad input returns early with error set.
NbsResult nbs(const std::vector<Eigen::MatrixXf> &matrices, const std::vector<bool> &first, const NbsOptions &options)
{
    NbsResult result;
    Eigen::MatrixXd X;
    int n = 0;
    if (!checkGroups(matrices.size(), first, result.error) || !gatherEdges(matrices, X, n, result.error))
        return result;
    // The negated comparison also rejects NaN. A threshold above 0 ensures that no edge can pass
    // in both directions at once.
    if (!(options.threshold > 0.0) || !std::isfinite(options.threshold)) {
        result.error = "the primary threshold must be a number greater than 0";
        return result;
    }
    const Samples samples(X);
    const EdgeIndex index(n);
    const double n1 = double(std::count(first.begin(), first.end(), true));
    const Eigen::RowVectorXd observed = samples.t(indicators({first}, X.rows()), n1);
    const Eigen::Index edges = observed.size();
    const bool positive = options.tail != Tail::SecondGreater, negative = options.tail != Tail::FirstGreater;

    // A negative count is treated as 0, in which case every p-value that is not NaN comes out as 1
    // / 1 = 1.
    const int permutations = std::max(0, options.permutations);
    result.largestPositive.assign(size_t(permutations), 0);
    result.largestNegative.assign(size_t(permutations), 0);
    const int batch = batchFor(edges);
    // Rounds up so that a partial last batch is included: 1000 permutations in batches of 64 make
    // 16.
    const int batches = (permutations + batch - 1) / batch;
    // The tail's statistic of each edge: what a permutation must reach.
    const auto statistic = [&](const auto &t) -> Eigen::ArrayXd {
        if (options.tail == Tail::Both)
            return t.array().abs();
        if (options.tail == Tail::FirstGreater)
            return t.array();
        return -t.array();
    };
    // A shuffle that only reorders equal values gives the same t up to
    // rounding; it must count as "at least as large".
    const Eigen::ArrayXd reach = statistic(observed.transpose());
    // The slack is taken from the absolute value so that it lowers the bar for negative statistics
    // too: 3 becomes 2.999999997 and -3 becomes -3.000000003. A NaN edge gets a NaN bar, which no
    // shuffle reaches.
    const Eigen::ArrayXd bar = reach - 1e-9 * reach.abs();
    // [X | X^2]: one product gives a batch's sums and sums of squares.
    Eigen::MatrixXd both(X.rows(), 2 * edges);
    both << samples.X, samples.squares;
    const double all = double(X.rows()), n0 = all - n1, spread = 1.0 / n1 + 1.0 / n0;
    const double *sum = samples.sum.data(), *sumOfSquares = samples.sumOfSquares.data();
    // Tasks of whole batches, each with its buffers made once: a buffer per
    // batch cost as much in page faults as the products. The counts are
    // whole numbers, so their sum does not depend on how tasks are cut.
    const int tasks = std::max(1, std::min(batches, 4 * thread_count()));
    std::vector<Eigen::ArrayXi> atLeast(static_cast<size_t>(tasks));

    parallel_for(tasks, [&](int task) {
        // Consecutive tasks share their boundary, so each batch is run once: 16 batches over 3
        // tasks split at 0, 5, 10, 16. The 64-bit product keeps the multiplication from
        // overflowing.
        const int firstBatch = int(std::int64_t(task) * batches / tasks);
        const int lastBatch = int(std::int64_t(task + 1) * batches / tasks);
        Eigen::MatrixXd L(batch, X.rows());
        Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> sums(batch, 2 * edges);
        Eigen::RowVectorXd t(edges);
        // Each task writes to its own count array and to the largest sizes of its own
        // permutations, so no locking is needed.
        Eigen::ArrayXi &count = atLeast[size_t(task)];
        count = Eigen::ArrayXi::Zero(edges);
        Components up(n), down(n);
        for (int b = firstBatch; b < lastBatch; ++b) {
            // The last batch may be shorter; then only the first rows of L and sums are filled and
            // read.
            const int begin = b * batch, end = std::min(permutations, begin + batch), rows = end - begin;
            for (int p = begin; p < end; ++p) {
                const std::vector<bool> labels = shuffled(first, options.seed, p);
                for (Eigen::Index s = 0; s < X.rows(); ++s)
                    L(p - begin, s) = labels[size_t(s)] ? 1.0 : 0.0;
            }
            {
                // OpenBLAS's dgemm, 3-4 times Eigen's baseline kernel here.
                const BlasThreads one(0);
                // sums^T (2E x rows, column-major: sums row-major) = both^T L^T.
                cblas_dgemm(CblasColMajor, CblasTrans, CblasTrans, int(2 * edges), rows, int(X.rows()), 1.0,
                            both.data(), int(both.rows()), L.data(), int(L.rows()), 0.0, sums.data(),
                            int(sums.cols()));
            }
            for (int r = 0; r < rows; ++r) {
                // Row-major storage makes a row contiguous: its first half holds the sums, its
                // second half, from s1 + edges, the sums of squares.
                const double *s1 = sums.row(r).data();
                pooledT(s1, s1 + edges, sum, sumOfSquares, edges, n1, n0, all, spread, t.data());
                const int p = begin + r;
                // One pass over the edges: both directions' components and the counts.
                up.reset();
                down.reset();
                const double *tr = t.data();
                for (Eigen::Index e = 0; e < edges; ++e) {
                    const double v = tr[e];
                    if (positive && v > options.threshold)
                        up.join(index.pairs[size_t(e)].first, index.pairs[size_t(e)].second);
                    if (negative && -v > options.threshold)
                        down.join(index.pairs[size_t(e)].first, index.pairs[size_t(e)].second);
                    // Must stay the same choice of tail as the statistic lambda above, because bar
                    // was derived from that one.
                    const double reached = options.tail == Tail::Both ? std::abs(v)
                                           : options.tail == Tail::FirstGreater ? v
                                                                                : -v;
                    count[e] += reached >= bar[e] ? 1 : 0;
                }
                if (positive)
                    result.largestPositive[size_t(p)] = up.largest();
                if (negative)
                    result.largestNegative[size_t(p)] = down.largest();
            }
        }
    }, options.threads);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The diagonal stays 0 in both matrices; in p it is filler, not a p-value.
    result.t = Eigen::MatrixXf::Zero(n, n);
    result.p = Eigen::MatrixXf::Zero(n, n);
    Eigen::ArrayXi total = Eigen::ArrayXi::Zero(edges);
    for (const Eigen::ArrayXi &count : atLeast)
        total += count;
    for (Eigen::Index e = 0; e < edges; ++e) {
        const auto [i, j] = index.pairs[size_t(e)];
        result.t(i, j) = result.t(j, i) = float(observed[e]);
        // The observed labeling counts as one of the permutations, so p cannot be 0: with 999
        // shuffles and none reaching the bar it is 1 / 1000.
        result.p(i, j) = result.p(j, i) =
            std::isnan(observed[e]) ? nan : float(double(1 + total[e]) / double(1 + permutations));
    }

    // The null of each component: the largest component of every permutation
    // in its direction, or in either direction for Both.
    std::vector<int> largest(static_cast<size_t>(permutations));
    for (const int direction : {1, -1}) {
        if ((direction > 0 && !positive) || (direction < 0 && !negative))
            continue;
        // Taking the larger of the two directions when both are tested corrects for having looked
        // at both: sizes 5 and 8 give 8.
        for (size_t p = 0; p < largest.size(); ++p)
            largest[p] = options.tail == Tail::Both ? std::max(result.largestPositive[p], result.largestNegative[p])
                         : direction > 0           ? result.largestPositive[p]
                                                   : result.largestNegative[p];
        for (Component &c : observedComponents(observed, index, n, options.threshold, direction)) {
            // Ties count as reached. Comparing with the largest component anywhere in the network,
            // not one at the same place, accounts for the many components that could have arisen.
            const long reached = std::count_if(largest.begin(), largest.end(),
                                               [&](int size) { return size >= int(c.edges.size()); });
            c.p = double(1 + reached) / double(1 + permutations);
            result.components.push_back(std::move(c));
        }
    }
    // Largest first; being stable, it keeps positive components ahead of negative ones of equal
    // size.
    std::stable_sort(result.components.begin(), result.components.end(),
                     [](const Component &a, const Component &b) { return a.edges.size() > b.edges.size(); });
    return result;
}

// Marks both triangles for edges of components with p strictly below alpha; direction 0 accepts
// either sign. Edges are chosen by their component's p, not by their own in result.p.
Eigen::MatrixXf significant_edges(const NbsResult &result, int n, double alpha, int direction)
{
    Eigen::MatrixXf mask = Eigen::MatrixXf::Zero(n, n);
    for (const Component &c : result.components) {
        if (!(c.p < alpha) || (direction != 0 && c.direction != direction))
            continue;
        for (const auto &[i, j] : c.edges) {
            // Skips nodes outside the mask when n is smaller than the network the result came
            // from.
            if (i < n && j < n)
                mask(i, j) = mask(j, i) = 1.0f;
        }
    }
    return mask;
}

// Tests every column two-sided on the difference of means. One shuffle is applied to all columns
// together, which preserves the dependence between them.
PermutationTest permutation_test(const Eigen::MatrixXd &values, const std::vector<bool> &first, int permutations,
                                 std::uint64_t seed)
{
    PermutationTest result;
    if (!checkGroups(size_t(values.rows()), first, result.error))
        return result;
    const Eigen::Index tests = values.cols();
    const double n1 = double(std::count(first.begin(), first.end(), true));
    // NaN columns are set to 0 for the products and reported as NaN.
    std::vector<bool> valid(static_cast<size_t>(tests));
    Eigen::MatrixXd clean = values;
    for (Eigen::Index c = 0; c < tests; ++c) {
        // allFinite also refuses infinities, so a column holding one is reported as NaN too.
        valid[size_t(c)] = values.col(c).allFinite();
        if (!valid[size_t(c)])
            clean.col(c).setZero();
    }
    const Samples samples(clean);
    const Eigen::RowVectorXd observed = samples.difference(indicators({first}, values.rows()), n1);
    permutations = std::max(0, permutations);
    std::vector<long> atLeast(static_cast<size_t>(tests), 0);
    for (int begin = 0; begin < permutations; begin += kBatch) {
        std::vector<std::vector<bool>> labels;
        for (int p = begin; p < std::min(permutations, begin + kBatch); ++p)
            labels.push_back(shuffled(first, seed, p));
        const Eigen::MatrixXd d = samples.difference(indicators(labels, values.rows()), n1);
        for (Eigen::Index c = 0; c < tests; ++c) {
            // A shuffle that only reorders equal values gives the same difference
            // up to rounding; it must count as "at least as large".
            const double bar = std::abs(observed[c]) * (1.0 - 1e-9);
            // An observed difference of exactly 0 puts the bar at 0, so every shuffle reaches it
            // and p is 1.
            atLeast[size_t(c)] += (d.col(c).array().abs() >= bar).count();
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Eigen::Index c = 0; c < tests; ++c) {
        const bool ok = valid[size_t(c)];
        result.difference.push_back(ok ? observed[c] : nan);
        result.p.push_back(ok ? double(1 + atLeast[size_t(c)]) / double(1 + permutations) : nan);
    }
    result.q = fdr(result.p);
    return result;
}

// Benjamini-Hochberg adjusted p-values, returned in the input's order. For 0.01, 0.04, 0.03 the
// ranked candidates are 0.01 * 3 / 1 = 0.03, 0.03 * 3 / 2 = 0.045 and 0.04 * 3 / 3 = 0.04; the
// running minimum from the top lowers 0.045 to 0.04, giving 0.03, 0.04, 0.04.
std::vector<double> fdr(const std::vector<double> &p)
{
    std::vector<size_t> order;
    // NaN entries are left out of the ranking and of m, and stay NaN in q. They would also break
    // the ordering that std::sort requires.
    for (size_t k = 0; k < p.size(); ++k)
        if (!std::isnan(p[k]))
            order.push_back(k);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> q(p.size(), std::numeric_limits<double>::quiet_NaN());
    const double m = double(order.size());
    double running = 1.0;
    // Goes from the largest p down, so q cannot decrease as p grows; starting running at 1 caps
    // the result. The decrement inside the test lets the unsigned index reach 0 without wrapping
    // in the body.
    for (size_t r = order.size(); r-- > 0;) {
        running = std::min(running, p[order[r]] * m / double(r + 1));
        q[order[r]] = running;
    }
    return q;
}

} // namespace groupstats
} // namespace tessela
