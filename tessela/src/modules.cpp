#include "tessela/modules.h"

#include "graph.h"
#include "louvain.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace tessela {
namespace modules {

namespace {

// igraph keeps its random generator and error handler in global state (the
// Debian build is not thread-safe), so every call into it is serialised.
std::mutex &igraphLock()
{
    static std::mutex lock;
    return lock;
}

bool validLabels(const Eigen::MatrixXf &W, const Eigen::VectorXi &module)
{
    return W.rows() == W.cols() && module.size() == W.rows() && (module.size() == 0 || module.minCoeff() >= 0);
}

// Renumbers labels 0, 1, ... in the order of their smallest node.
int canonical(Eigen::VectorXi &module)
{
    std::vector<int> renamed;
    for (Eigen::Index i = 0; i < module.size(); ++i) {
        const int label = module[i];
        if (size_t(label) >= renamed.size())
            renamed.resize(size_t(label) + 1, -1);
        int &name = renamed[size_t(label)];
        if (name < 0)
            name = int(std::count_if(renamed.begin(), renamed.end(), [](int r) { return r >= 0; }));
        module[i] = name;
    }
    return module.size() > 0 ? module.maxCoeff() + 1 : 0;
}

// Calls into igraph under the lock with errors returned, not aborting.
class IgraphCall
{
public:
    IgraphCall() : guard(igraphLock()), previous(igraph_set_error_handler(igraph_error_handler_ignore)) {}
    ~IgraphCall() { igraph_set_error_handler(previous); }
    IgraphCall(const IgraphCall &) = delete;
    IgraphCall &operator=(const IgraphCall &) = delete;

private:
    std::lock_guard<std::mutex> guard;
    igraph_error_handler_t *previous;
};

bool runLeiden(const Eigen::MatrixXf &A, double resolution, unsigned seed, Eigen::VectorXi &module)
{
    const Eigen::Index n = A.rows();
    std::vector<igraph_integer_t> ends;
    std::vector<igraph_real_t> weights;
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            if (A(i, j) > 0.0f) {
                ends.push_back(i);
                ends.push_back(j);
                weights.push_back(A(i, j));
            }
        }
    }

    if (weights.empty()) {
        module = Eigen::VectorXi::LinSpaced(n, 0, int(n) - 1); // no edges: every node alone
        return true;
    }
    IgraphCall call;
    igraph_rng_seed(igraph_rng_default(), seed);
    igraph_vector_int_t edgeList;
    igraph_vector_int_view(&edgeList, ends.data(), igraph_integer_t(ends.size()));
    igraph_vector_t weightList;
    igraph_vector_view(&weightList, weights.data(), igraph_integer_t(weights.size()));
    igraph_t graph;
    if (igraph_create(&graph, &edgeList, igraph_integer_t(n), IGRAPH_UNDIRECTED) != IGRAPH_SUCCESS)
        return false;
    igraph_vector_int_t membership;
    igraph_vector_int_init(&membership, 0);
    igraph_error_t status = IGRAPH_SUCCESS;
    {
        // Leiden's quality with node weights s_i and resolution gamma / 2m is
        // the modularity at resolution gamma.
        std::vector<igraph_real_t> strengths(size_t(n), 0.0);
        double total = 0.0;
        for (size_t e = 0; e < weights.size(); ++e) {
            strengths[size_t(ends[2 * e])] += weights[e];
            strengths[size_t(ends[2 * e + 1])] += weights[e];
            total += 2.0 * weights[e];
        }
        igraph_vector_t nodeWeights;
        igraph_vector_view(&nodeWeights, strengths.data(), igraph_integer_t(n));
        igraph_integer_t clusters = 0;
        igraph_real_t quality = 0.0;
        // Until an iteration leaves the partition as it was (igraph's own
        // loop, as python-igraph's n_iterations=-1): each iteration only
        // raises the quality, so it ends. One call rather than one per
        // iteration, which cost 2-5 times igraph's own time in setting up.
        status = igraph_community_leiden(&graph, &weightList, &nodeWeights, resolution / total, 0.01, false, -1,
                                         &membership, &clusters, &quality);
    }
    if (status == IGRAPH_SUCCESS) {
        module.resize(n);
        for (Eigen::Index i = 0; i < n; ++i)
            module[i] = int(VECTOR(membership)[i]);
    }
    igraph_vector_int_destroy(&membership);
    igraph_destroy(&graph);
    return status == IGRAPH_SUCCESS;
}

// Weight of each node's edges into each module: n x count, read from the
// upper triangle of W. Edge {i, j}, i < j, adds to (i, module_j), a contiguous
// column, and to (j, module_i), one row entry gathered per column.
Eigen::MatrixXd strengthIntoModules(const Eigen::MatrixXf &W, const Eigen::VectorXi &module, int count)
{
    const Eigen::Index n = W.rows();
    // Single precision sums vectorise; each holds at most n weights, so the
    // rounding stays near the float's own.
    Eigen::MatrixXf into = Eigen::MatrixXf::Zero(n, count);
    Eigen::VectorXf column(n);
    std::vector<float> atJ(size_t(count), 0.0f);
    for (Eigen::Index j = 1; j < n; ++j) {
        const float *w = W.col(j).data();
        float *edge = column.data();
        for (Eigen::Index i = 0; i < j; ++i)
            edge[i] = w[i] > 0.0f ? w[i] : 0.0f; // NaN and non-positive entries are no edges
        into.col(module[j]).head(j) += column.head(j);
        std::fill(atJ.begin(), atJ.end(), 0.0f);
        for (Eigen::Index i = 0; i < j; ++i)
            atJ[size_t(module[i])] += edge[i];
        for (int m = 0; m < count; ++m)
            into(j, m) += atJ[size_t(m)];
    }
    return into.cast<double>();
}

} // namespace

float modularity(const Eigen::MatrixXf &W, const Eigen::VectorXi &module, double resolution)
{
    if (!validLabels(W, module))
        return detail::kNaN;
    const Eigen::Index n = W.rows();
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    const int count = n > 0 ? module.maxCoeff() + 1 : 0;
    // Q = sum_m [W_m / 2m - resolution (S_m / 2m)^2], W_m the weight inside
    // module m counted from both ends, S_m its total strength.
    Eigen::VectorXd inside = Eigen::VectorXd::Zero(count);
    Eigen::VectorXd total = Eigen::VectorXd::Zero(count);
    double twiceEdges = 0.0;
    for (Eigen::Index j = 0; j < n; ++j) {
        for (Eigen::Index i = 0; i < n; ++i) {
            const double w = A(i, j);
            total[module[j]] += w;
            if (module[i] == module[j])
                inside[module[j]] += w;
        }
    }
    twiceEdges = total.sum();
    if (!(twiceEdges > 0.0))
        return 0.0f;
    return float(inside.sum() / twiceEdges - resolution * (total / twiceEdges).squaredNorm());
}

Partition detect(const Eigen::MatrixXf &W, Method method, double resolution, unsigned seed)
{
    Partition partition;
    if (W.rows() != W.cols())
        return partition;
    const Eigen::MatrixXf A = detail::edgeWeights(W);
    Eigen::VectorXi module;
    if (method == Method::Louvain) {
        module = detail::louvain(A, resolution, seed);
    } else if (!runLeiden(A, resolution, seed, module)) {
        // igraph fails only for lack of memory; each node alone is a partition still.
        module = Eigen::VectorXi::LinSpaced(W.rows(), 0, int(W.rows()) - 1);
    }
    partition.count = canonical(module);
    partition.module = module;
    partition.modularity = modularity(W, module, resolution);
    return partition;
}

Eigen::VectorXf participation_coefficient(const Eigen::MatrixXf &W, const Eigen::VectorXi &module)
{
    if (!validLabels(W, module))
        return Eigen::VectorXf::Constant(W.rows(), detail::kNaN);
    const Eigen::Index n = W.rows();
    const Eigen::MatrixXd into = strengthIntoModules(W, module, n > 0 ? module.maxCoeff() + 1 : 0);
    Eigen::VectorXf p = Eigen::VectorXf::Zero(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double s = into.row(i).sum();
        if (s > 0.0)
            p[i] = float(1.0 - (into.row(i) / s).squaredNorm());
    }
    return p;
}

Eigen::VectorXf within_module_degree_z(const Eigen::MatrixXf &W, const Eigen::VectorXi &module)
{
    if (!validLabels(W, module))
        return Eigen::VectorXf::Constant(W.rows(), detail::kNaN);
    const Eigen::Index n = W.rows();
    const int count = n > 0 ? module.maxCoeff() + 1 : 0;
    const Eigen::MatrixXd into = strengthIntoModules(W, module, count);
    Eigen::VectorXd own(n);
    Eigen::VectorXd mean = Eigen::VectorXd::Zero(count), spread = Eigen::VectorXd::Zero(count);
    Eigen::VectorXd members = Eigen::VectorXd::Zero(count);
    for (Eigen::Index i = 0; i < n; ++i) {
        own[i] = into(i, module[i]);
        mean[module[i]] += own[i];
        members[module[i]] += 1.0;
    }
    mean = mean.cwiseQuotient(members.cwiseMax(1.0));
    for (Eigen::Index i = 0; i < n; ++i)
        spread[module[i]] += (own[i] - mean[module[i]]) * (own[i] - mean[module[i]]);
    Eigen::VectorXf z = Eigen::VectorXf::Zero(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const int m = module[i];
        const double sd = std::sqrt(spread[m] / members[m]);
        // A spread below rounding noise is no spread.
        if (sd > 1e-12 * std::max(1.0, std::abs(mean[m])))
            z[i] = float((own[i] - mean[m]) / sd);
    }
    return z;
}

} // namespace modules
} // namespace tessela
