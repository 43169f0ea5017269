#pragma once

// igraph's betweenness, coreness and assortativity on a dense matrix, as an
// expert would call them: the graph built from the upper triangle, lengths
// 1/w for betweenness, strengths as the values of assortativity. The peers
// the library's own implementations are timed against.

#include <Eigen/Dense>

#include <igraph.h>

#include <vector>

namespace igraphpeers {

struct Graph
{
    explicit Graph(const Eigen::MatrixXf &W)
    {
        std::vector<igraph_integer_t> ends;
        for (Eigen::Index j = 1; j < W.cols(); ++j) {
            for (Eigen::Index i = 0; i < j; ++i) {
                if (W(i, j) > 0.0f) {
                    ends.push_back(i);
                    ends.push_back(j);
                    weights.push_back(double(W(i, j)));
                    lengths.push_back(1.0 / double(W(i, j)));
                }
            }
        }
        igraph_vector_int_t edgeList;
        igraph_vector_int_view(&edgeList, ends.data(), igraph_integer_t(ends.size()));
        igraph_create(&graph, &edgeList, igraph_integer_t(W.rows()), IGRAPH_UNDIRECTED);
    }
    ~Graph() { igraph_destroy(&graph); }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    igraph_t graph;
    std::vector<double> weights, lengths;
};

// Divided by (n - 1)(n - 2) / 2, igraph's undirected pairs, as the library's.
inline Eigen::VectorXd betweenness(const Eigen::MatrixXf &W)
{
    const Graph g(W);
    igraph_vector_t lengths, result;
    igraph_vector_view(&lengths, g.lengths.data(), igraph_integer_t(g.lengths.size()));
    igraph_vector_init(&result, 0);
    igraph_betweenness(&g.graph, &result, igraph_vss_all(), false, &lengths);
    const double n = double(W.rows());
    Eigen::VectorXd b = Eigen::Map<Eigen::VectorXd>(VECTOR(result), W.rows()) * (n > 2 ? 2.0 / ((n - 1) * (n - 2)) : 0.0);
    igraph_vector_destroy(&result);
    return b;
}

inline Eigen::VectorXd coreness(const Eigen::MatrixXf &W)
{
    const Graph g(W);
    igraph_vector_int_t cores;
    igraph_vector_int_init(&cores, 0);
    igraph_coreness(&g.graph, &cores, IGRAPH_ALL);
    Eigen::VectorXd k(W.rows());
    for (Eigen::Index i = 0; i < W.rows(); ++i)
        k[i] = double(VECTOR(cores)[i]);
    igraph_vector_int_destroy(&cores);
    return k;
}

inline double assortativity(const Eigen::MatrixXf &W)
{
    const Graph g(W);
    igraph_vector_t weights, strengths;
    igraph_vector_view(&weights, g.weights.data(), igraph_integer_t(g.weights.size()));
    igraph_vector_init(&strengths, 0);
    igraph_strength(&g.graph, &strengths, igraph_vss_all(), IGRAPH_ALL, false, &weights);
    igraph_real_t r = 0.0;
    igraph_assortativity(&g.graph, &strengths, nullptr, &r, false, true);
    igraph_vector_destroy(&strengths);
    return r;
}

} // namespace igraphpeers
