#pragma once

// Statistics that compare two groups of subjects: edge-wise t, the
// network-based statistic and permutation tests with false-discovery control.
//
// Groups are given as one label per subject: true for the first group, false
// for the second. Differences are first group minus second.

#include "tessela/tessela.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessela {
namespace groupstats {

// Student's two-sample t (pooled variance) of every edge {i, j}, i < j, from
// the upper triangles; symmetric, zero diagonal. Every matrix must have the
// same square size and each group at least two subjects, else `error` says
// which and the result is empty.
TESSELA_EXPORT Eigen::MatrixXf edge_t(const std::vector<Eigen::MatrixXf> &matrices, const std::vector<bool> &first,
                                      std::string &error);

// Which differences the network-based statistic looks for.
enum class Tail {
    Both,          // t > threshold and t < -threshold, one null over both directions
    FirstGreater,  // t > threshold only
    SecondGreater  // t < -threshold only
};

struct NbsOptions
{
    double threshold = 3.0;  // primary threshold on t
    int permutations = 5000;
    double alpha = 0.05;     // components with p below it are significant
    Tail tail = Tail::Both;
    std::uint64_t seed = 0;
    int threads = 0;         // at most this many (0: every core), within the process's thread budget (threads.h)
};

struct Component
{
    int direction = 1;                       // +1: first > second (t > threshold); -1: t < -threshold
    std::vector<std::pair<int, int>> edges;  // (i, j), i < j
    std::vector<int> nodes;                  // ascending
    double intensity = 0;                    // the sum over its edges of |t| minus the threshold
    double p = 1.0;                          // family-wise error corrected
};

struct NbsResult
{
    std::string error;                  // empty when the test ran
    Eigen::MatrixXf t;                  // the observed edge-wise t
    // Each edge's own permutation p (uncorrected, in the direction of the
    // tail; two-sided for Both), symmetric, zero diagonal; NaN where t is NaN.
    Eigen::MatrixXf p;
    std::vector<Component> components;  // every supra-threshold component with an edge, largest first
    // The largest component (in edges) of each permutation, per direction
    // (+1 first, -1 second): the null distributions the p values come from.
    std::vector<int> largestPositive, largestNegative;
};

// Network-based statistic (Zalesky et al. 2010): the connected components of
// the edges whose t passes the threshold (t > threshold and t < -threshold
// form components apart), sized by their number of edges; p = (1 +
// permutations whose largest component is at least as large) / (1 +
// permutations), the labels shuffled at random. With Tail::Both a
// permutation's largest component is the larger of its two directions, so
// that the family-wise error holds over both. The same seed gives the same
// result on any number of threads.
TESSELA_EXPORT NbsResult nbs(const std::vector<Eigen::MatrixXf> &matrices, const std::vector<bool> &first,
                             const NbsOptions &options = {});

// Boolean mask (1/0) of the edges of the significant components of one
// direction (0: both), symmetric.
TESSELA_EXPORT Eigen::MatrixXf significant_edges(const NbsResult &result, int n, double alpha, int direction = 0);

struct PermutationTest
{
    std::string error;
    std::vector<double> difference;  // mean of the first group minus mean of the second, per test
    std::vector<double> p;           // two-sided, (1 + #|d_perm| >= |d|) / (1 + permutations)
    std::vector<double> q;           // Benjamini-Hochberg adjusted p over all tests given
};

// Permutation test of the difference of means of every column of `values`
// (one row per subject), the same label shuffles for all columns. Columns
// holding a NaN get NaN results and are left out of the correction.
TESSELA_EXPORT PermutationTest permutation_test(const Eigen::MatrixXd &values, const std::vector<bool> &first,
                                                int permutations = 5000, std::uint64_t seed = 0);

// Benjamini-Hochberg (1995) adjusted p values: q_(k) = min over j >= k of
// p_(j) m / j, at most 1; NaN entries stay NaN and do not count in m.
TESSELA_EXPORT std::vector<double> fdr(const std::vector<double> &p);

} // namespace groupstats
} // namespace tessela
