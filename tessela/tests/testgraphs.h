/*
 * Builds small symmetric graphs, fixed or random, and compares float vectors within a tolerance,
 * printing both when they differ.
 */
#pragma once

// Small graphs and float comparisons shared by the graph library's tests.

#include <tessela/tessela.h>

#include <QByteArray>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

// Lets test data tables hold these types in QVariant columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Eigen::MatrixXf)
Q_DECLARE_METATYPE(Eigen::VectorXf)

namespace testgraphs {

struct Edge
{
    int i, j;
    float w;
};

// An n-node graph with the given edges in both triangles.
inline Eigen::MatrixXf graph(int n, const std::vector<Edge> &edges)
{
    Eigen::MatrixXf W = Eigen::MatrixXf::Zero(n, n);
    for (const Edge &e : edges) {
        // A pair listed twice keeps its last weight.
        W(e.i, e.j) = e.w;
        W(e.j, e.i) = e.w;
    }
    return W;
}

inline Eigen::MatrixXf complete(int n, float w)
{
    Eigen::MatrixXf W = Eigen::MatrixXf::Constant(n, n, w);
    W.diagonal().setZero();
    return W;
}

inline Eigen::VectorXf vec(std::initializer_list<float> values)
{
    Eigen::VectorXf v(Eigen::Index(values.size()));
    Eigen::Index k = 0;
    for (float x : values)
        v[k++] = x;
    return v;
}

// Symmetric random weights in (0, 1], about `density` of the pairs connected.
inline Eigen::MatrixXf randomGraph(int n, double density, unsigned seed)
{
    std::mt19937 rng(seed);
    // The lower bound keeps a present edge from getting weight 0, which would read as no edge.
    std::uniform_real_distribution<float> weight(0.01f, 1.0f);
    std::bernoulli_distribution present(density);
    Eigen::MatrixXf W = Eigen::MatrixXf::Zero(n, n);
    for (int j = 1; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            if (present(rng)) {
                // Drawn only for present pairs, so changing the density shifts every later draw. A
                // seed repeats its graph within one standard library, but distributions may differ
                // between libraries.
                W(i, j) = weight(rng);
                W(j, i) = W(i, j);
            }
        }
    }
    return W;
}

// Float results of a few sums: a relative tolerance of some ulps is enough.
inline bool near(const Eigen::VectorXf &actual, const Eigen::VectorXf &expected, float tolerance = 1e-5f)
{
    if (actual.size() != expected.size())
        return false;
    for (Eigen::Index i = 0; i < actual.size(); ++i) {
        // Relative above 1 and absolute below: by default an expected 200 allows 0.002, an
        // expected 0.01 allows 0.00001.
        const float scale = std::max(1.0f, std::abs(expected[i]));
        // Written as a negated <= so that a NaN on either side fails.
        if (!(std::abs(actual[i] - expected[i]) <= tolerance * scale))
            return false;
    }
    return true;
}

inline QByteArray show(const Eigen::VectorXf &v)
{
    QByteArray text = "(";
    for (Eigen::Index i = 0; i < v.size(); ++i)
        text += (i ? ", " : "") + QByteArray::number(double(v[i]), 'g', 8);
    return text + ")";
}

// Copies each argument once, so expressions are not evaluated again for the message. QVERIFY2
// returns from the calling function on failure, so use it directly in a void test function.
#define COMPARE_VEC(actual, expected)                                                     \
    do {                                                                                  \
        const Eigen::VectorXf a_ = (actual), e_ = (expected);                             \
        QVERIFY2(near(a_, e_), ("got " + show(a_) + ", expected " + show(e_)).constData()); \
    } while (false)

} // namespace testgraphs

using namespace testgraphs;
