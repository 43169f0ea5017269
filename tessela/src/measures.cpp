#include "tessela/tessela.h"
#include "tessela/threads.h"

#include "graph.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tessela {

using detail::kNaN;

namespace {

bool square(const Eigen::MatrixXf &W)
{
    return W.rows() == W.cols();
}

Eigen::VectorXf undefinedPerNode(const Eigen::MatrixXf &W)
{
    return Eigen::VectorXf::Constant(W.rows(), kNaN);
}

// The lower triangle of R R^T (the rest of S is left undefined), through the
// BLAS (OpenBLAS on Debian), whose kernels use the processor's widest vectors.
void lowerSquare(const Eigen::MatrixXf &R, Eigen::MatrixXf &S)
{
    const int n = int(R.rows()), k = int(R.cols());
    S.resize(n, n);
    if (n == 0)
        return;
    const int lda = std::max(1, n);
    const BlasThreads threads(double(n) * double(n) * double(k));
    cblas_ssyrk(CblasColMajor, CblasLower, CblasNoTrans, n, k, 1.0f, R.data(), lda, 0.0f, S.data(), lda);
}

// Global efficiency of the subgraph induced by the given nodes, from the edge
// lengths L of the whole graph.
float inducedEfficiency(const Eigen::MatrixXf &L, const std::vector<Eigen::Index> &nodes,
                        Eigen::MatrixXf &scratch)
{
    const Eigen::Index k = static_cast<Eigen::Index>(nodes.size());
    scratch.resize(k, k);
    for (Eigen::Index b = 0; b < k; ++b) {
        const float *const column = L.col(nodes[b]).data();
        for (Eigen::Index a = 0; a < k; ++a)
            scratch(a, b) = column[nodes[a]];
    }
    detail::shortestPaths(scratch);
    return static_cast<float>(detail::inverseDistanceSum(scratch) / (double(k) * double(k - 1)));
}

// Cube roots of values in [0, 1]: a bit-level first guess refined by Newton
// steps, which vectorises where the library call does not.
void cubeRoots(const float *in, float *out, Eigen::Index count)
{
    for (Eigen::Index i = 0; i < count; ++i) {
        const float x = in[i];
        int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // About x^(1/3) for normal floats; the division goes through float
        // arithmetic, whose rounding is harmless in a first guess, so that it vectorises.
        bits = int32_t(float(bits) * (1.0f / 3.0f)) + 709921077;
        float y;
        std::memcpy(&y, &bits, sizeof y);
        // Three Newton steps, written out so that the loop vectorises.
        y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
        y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
        y = (2.0f * y + x / (y * y)) * (1.0f / 3.0f);
        out[i] = x > 0.0f ? y : 0.0f;
    }
    // The first guess is too poor for subnormal numbers; they are rare, so
    // first look for one without branching.
    int subnormal = 0;
    for (Eigen::Index i = 0; i < count; ++i)
        subnormal |= int(in[i] > 0.0f) & int(in[i] < std::numeric_limits<float>::min());
    if (!subnormal)
        return;
    for (Eigen::Index i = 0; i < count; ++i) {
        if (in[i] > 0.0f && in[i] < std::numeric_limits<float>::min())
            out[i] = std::cbrt(in[i]);
    }
}

// Below this share of connected pairs, clustering walks the edges instead of
// forming the full matrix product (which OpenBLAS forms faster than the walk
// down to about a tenth of the pairs at 116 and 400 nodes).
constexpr double kSparseShare = 0.1;

// Below this many elementary steps (sum of k^3) threads cost more than they save.
constexpr double kParallelWork = 2.0e6;

} // namespace

Eigen::VectorXf degree(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    // Column j of the upper triangle holds the edges {i, j}, i < j: they count
    // for j and, spread out, for each i. Plain loops over contiguous columns
    // vectorise.
    const Eigen::Index n = W.rows();
    std::vector<int> counts(static_cast<size_t>(n), 0);
    int *const k = counts.data();
    for (Eigen::Index j = 1; j < n; ++j) {
        const float *const column = W.col(j).data();
        int atJ = 0;
        for (Eigen::Index i = 0; i < j; ++i) {
            const int edge = column[i] > 0.0f ? 1 : 0;
            k[i] += edge;
            atJ += edge;
        }
        k[j] += atJ;
    }
    return Eigen::Map<const Eigen::VectorXi>(k, n).cast<float>();
}

Eigen::VectorXf strength(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    const Eigen::Index n = W.rows();
    Eigen::VectorXf s = Eigen::VectorXf::Zero(n);
    Eigen::VectorXf weights(n);
    for (Eigen::Index j = 1; j < n; ++j) {
        const float *const column = W.col(j).data();
        float *const w = weights.data();
        for (Eigen::Index i = 0; i < j; ++i)
            w[i] = column[i] > 0.0f ? column[i] : 0.0f;
        s.head(j) += weights.head(j);
        s[j] += weights.head(j).sum();
    }
    return s;
}

namespace {

// The numerators of Onnela et al. (2005): (R^3)_ii, R = w^^(1/3), w^ = w / max w,
// of a symmetric weight matrix A as edgeWeights gives it, whose degrees are k.
// Two n x n matrices besides A: small_world holds this in every thread.
Eigen::VectorXf weightedCycles(const Eigen::MatrixXf &A, const Eigen::VectorXf &k)
{
    const Eigen::Index n = A.rows();
    const float largest = A.size() > 0 ? A.maxCoeff() : 0.0f;
    Eigen::VectorXf cycles = Eigen::VectorXf::Zero(n);
    if (!(largest > 0.0f))
        return cycles;

    Eigen::MatrixXf work = A / largest;
    Eigen::MatrixXf root(n, n);
    cubeRoots(work.data(), root.data(), root.size());
    const double pairs = double(n) * double(n - 1) / 2.0;
    if (k.sum() / 2.0 < kSparseShare * pairs) {
        work.resize(0, 0);
        // Few edges: (R^3)_ii = sum over edges {i, j} of R_ij (R_j . R_i), one
        // dot product per edge, shared by both ends.
        for (Eigen::Index j = 1; j < n; ++j) {
            for (Eigen::Index i = 0; i < j; ++i) {
                const float r = root(i, j);
                if (r > 0.0f) {
                    const float paths = root.col(i).dot(root.col(j));
                    cycles[i] += r * paths;
                    cycles[j] += r * paths;
                }
            }
        }
    } else {
        // R is symmetric, so only the lower triangle of R^2 is formed (into
        // `work`). Entry (i, j), i > j, of R^2 o R counts for row i and, by
        // symmetry, for row j (R has a zero diagonal).
        lowerSquare(root, work);
        work.array() *= root.array();
        work.triangularView<Eigen::Upper>().setZero();
        cycles = work.rowwise().sum() + work.colwise().sum().transpose();
    }
    return cycles;
}

} // namespace

Eigen::VectorXf clustering_coeff(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    return detail::clusteringOfWeights(detail::edgeWeights(W));
}

Eigen::VectorXf detail::clusteringOfWeights(const Eigen::MatrixXf &A)
{
    // Onnela et al. (2005): C_i = sum_jh (w^_ij w^_jh w^_hi)^(1/3) / (k_i (k_i - 1)).
    const Eigen::VectorXf k = degree(A);
    const Eigen::VectorXf cycles = weightedCycles(A, k);
    Eigen::VectorXf c = Eigen::VectorXf::Zero(A.rows());
    for (Eigen::Index i = 0; i < A.rows(); ++i) {
        if (k[i] >= 2.0f)
            c[i] = cycles[i] / (k[i] * (k[i] - 1.0f));
    }
    return c;
}

float transitivity(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return kNaN;
    const Eigen::VectorXd k = degree(W).cast<double>();
    const double triples = (k.array() * (k.array() - 1.0)).sum();
    if (!(triples > 0.0))
        return 0.0f;
    return float(weightedCycles(detail::edgeWeights(W), k.cast<float>()).cast<double>().sum() / triples);
}

float assortativity(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return kNaN;
    // Two passes over the matrix: igraph's assortativity, with its graph built
    // from the matrix, took 1.3 (20 % of the pairs) to 10 times (all) as long
    // at 400 nodes.
    const Eigen::MatrixXd A = detail::edgeWeights(W).cast<double>();
    const Eigen::VectorXd s = A.colwise().sum().transpose();
    // Newman (2002), eq. (4), over the 2E ordered ends (i, j) of the edges:
    // symmetric, so both ends have the same mean and variance.
    const Eigen::Index n = A.rows();
    double ends = 0.0, sum = 0.0;
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            if (A(i, j) > 0.0) {
                ends += 2.0;
                sum += s[i] + s[j];
            }
        }
    }
    if (ends == 0.0)
        return kNaN;
    const double mean = sum / ends;
    double covariance = 0.0, variance = 0.0;
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            if (A(i, j) > 0.0) {
                const double a = s[i] - mean, b = s[j] - mean;
                covariance += 2.0 * a * b;
                variance += a * a + b * b;
            }
        }
    }
    // Strengths equal but for rounding (a regular graph) leave only noise to correlate.
    const double floor = 1e-6 * std::abs(mean);
    if (!(variance > ends * floor * floor))
        return kNaN;
    return float(covariance / variance);
}

Eigen::VectorXf nodal_global_efficiency(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    const Eigen::Index n = W.rows();
    Eigen::VectorXf e = Eigen::VectorXf::Zero(n);
    if (n < 2)
        return e;
    Eigen::MatrixXf D = detail::edgeLengths(detail::edgeWeights(W));
    detail::shortestPaths(D);
    D.diagonal().setConstant(detail::kInf); // drops the pairs (j, j): 1/inf = 0
    for (Eigen::Index j = 0; j < n; ++j)
        e[j] = static_cast<float>(double(D.col(j).array().inverse().sum()) / double(n - 1));
    return e;
}

float global_efficiency(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return kNaN;
    const Eigen::Index n = W.rows();
    if (n < 2)
        return 0.0f;
    Eigen::MatrixXf D = detail::edgeLengths(detail::edgeWeights(W));
    detail::shortestPaths(D);
    return static_cast<float>(detail::inverseDistanceSum(D) / (double(n) * double(n - 1)));
}

Eigen::VectorXf local_efficiency(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    const Eigen::Index n = W.rows();
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    const Eigen::MatrixXf L = detail::edgeLengths(A);
    Eigen::VectorXf e = Eigen::VectorXf::Zero(n);

    std::vector<std::vector<Eigen::Index>> neighbours(static_cast<size_t>(n));
    double work = 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < n; ++j) {
            if (A(j, i) > 0.0f)
                neighbours[size_t(i)].push_back(j);
        }
        const double k = double(neighbours[size_t(i)].size());
        work += k * k * k;
    }

    // Nodes are handed out one at a time: their cost grows with the cube of
    // their degree, so fixed shares would leave threads idle.
    const int threads = work >= kParallelWork ? int(std::min<double>(double(n), work / kParallelWork)) : 1;
    parallel_for(
        int(n),
        [&](int i) {
            Eigen::MatrixXf scratch; // k^2 floats beside k^3 steps
            const auto &nodes = neighbours[size_t(i)];
            if (nodes.size() >= 2)
                e[i] = inducedEfficiency(L, nodes, scratch);
        },
        std::max(1, threads));
    return e;
}

Eigen::VectorXf eigenvector_centrality(const Eigen::MatrixXf &W)
{
    if (!square(W))
        return undefinedPerNode(W);
    const Eigen::Index n = W.rows();
    const Eigen::MatrixXd A = detail::edgeWeights(W).cast<double>();
    Eigen::VectorXf result = Eigen::VectorXf::Zero(n);
    const double largestRowSum = n > 0 ? A.colwise().sum().maxCoeff() : 0.0;
    if (!(largestRowSum > 0.0))
        return result; // no edges
    if (!std::isfinite(largestRowSum))
        return Eigen::VectorXf::Constant(n, kNaN);

    // Power iteration on A + cI. The shift keeps the largest eigenvalue the
    // largest in magnitude also for bipartite graphs (spectrum symmetric about 0).
    // Starting from all ones also splits the weight evenly between components
    // that share the largest eigenvalue.
    const double shift = 0.1 * largestRowSum;
    Eigen::VectorXd v = Eigen::VectorXd::Constant(n, 1.0 / std::sqrt(double(n)));
    bool converged = false;
    for (int iteration = 0; iteration < 1000 && !converged; ++iteration) {
        Eigen::VectorXd next = A * v + shift * v;
        next /= next.norm();
        converged = (next - v).norm() < 1e-10;
        v = next;
    }
    if (!converged) {
        // Small spectral gaps (long paths, near-equal components) converge too
        // slowly; the full decomposition settles them.
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(A);
        v = solver.eigenvectors().col(n - 1);
        if (v.sum() < 0.0)
            v = -v;
        v = v.cwiseAbs(); // only rounding noise can be negative here
        v /= v.norm();
    }
    return v.cast<float>();
}

void treatment(Eigen::MatrixXf &W)
{
    W.diagonal().setZero();
}

namespace distances {

Eigen::VectorXd spectrum(const Eigen::MatrixXf &A)
{
    if (!A.allFinite())
        return Eigen::VectorXd::Constant(std::max<Eigen::Index>(1, std::max(A.rows(), A.cols())), double(kNaN));
    Eigen::VectorXd values = detail::symmetricEigenvalues(A);
    std::sort(values.data(), values.data() + values.size());
    return values;
}

float spectral_distance(const Eigen::VectorXd &a, const Eigen::VectorXd &b, int m)
{
    if (!a.allFinite() || !b.allFinite())
        return kNaN;
    // Zero padding adds only zero eigenvalues (the padded matrix is block
    // diagonal), so each spectrum is merged with zeros in ascending order:
    // the negative values first, then the zeros, then the positive ones.
    const Eigen::Index s = std::max({Eigen::Index(m), a.size(), b.size()});
    const auto padded = [s](const Eigen::VectorXd &v) {
        Eigen::VectorXd out = Eigen::VectorXd::Zero(s);
        const Eigen::Index negatives = std::lower_bound(v.data(), v.data() + v.size(), 0.0) - v.data();
        out.head(negatives) = v.head(negatives);
        out.tail(v.size() - negatives) = v.tail(v.size() - negatives);
        return out;
    };
    return static_cast<float>((padded(a) - padded(b)).norm());
}

float spectral_euclidean(Eigen::MatrixXf A, Eigen::MatrixXf B, int m)
{
    if (!A.allFinite() || !B.allFinite())
        return kNaN;
    return spectral_distance(spectrum(A), spectrum(B), m);
}

} // namespace distances

} // namespace tessela
