#pragma once

// The general linear model fitted to every column of a (subjects x values)
// block at once: ordinary least squares in double precision, t and F
// contrasts, permutation inference by Freedman and Lane (1983) as Winkler et
// al. (2014, NeuroImage 92:381) give it, and the network-based statistic on
// any contrast. The columns may be the edges of connectivity matrices, graph
// features or the vertices of a surface: nothing here knows which.

#include "tessela/groupstats.h"
#include "tessela/tessela.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessela {
namespace glm {

// What the subjects' rows may be exchanged by under the null hypothesis.
enum class Exchange {
    Permutations, // rows shuffled (within their block when blocks are given): exchangeable errors
    SignFlips     // each row's sign flipped at random: independent, symmetric errors (one-sample and paired tests)
};

// C beta = 0, with one row of C per hypothesis and one column per design
// column. A t test when `f` is false (C then has one row), else an F test.
struct Contrast
{
    Eigen::MatrixXd weights;
    bool f = false;
};

struct Options
{
    int permutations = 5000;
    std::uint64_t seed = 0;
    Exchange exchange = Exchange::Permutations;
    // Empty, or one block number per row: permutations shuffle rows only
    // within their block (a subject's conditions, say). Ignored by sign flips.
    std::vector<int> blocks;
    // For a t contrast, which statistic the p values count: |t| (Both), t
    // (FirstGreater: positive effects) or -t (SecondGreater). An F test is
    // one-sided by nature and ignores it.
    groupstats::Tail tail = groupstats::Tail::Both;
    int threads = 0; // at most this many (0: every core), within the process's thread budget (threads.h)
};

struct Test
{
    std::string error;               // empty when the test ran
    bool f = false;
    int effectDegrees = 0;           // rows of the contrast
    int errorDegrees = 0;            // subjects minus design columns
    std::vector<double> statistic;   // t or F per column; NaN where the column holds a NaN or nothing varies
    std::vector<double> estimate;    // C beta for a t contrast (0 where nothing varies), NaN for an F test or a NaN column
    std::vector<double> p;           // uncorrected permutation p, NaN with the statistic
};

// Called once for every permutation (0 .. permutations - 1) with the
// statistic of every column, from several threads at once for different
// permutations; each call may only write what belongs to its permutation.
using PermutationVisitor = std::function<void(int permutation, const double *statistics)>;

// The first design column (in order) that is a combination of those before
// it, with the columns that combine to it; -1 and nothing when the design
// has full column rank.
struct Dependence
{
    int column = -1;
    std::vector<int> combination;
};
TESSELA_EXPORT Dependence dependent_column(const Eigen::MatrixXd &design);

// The exchange that suits the contrast: sign flips when the nuisance does
// not span the constant (the contrast tests the mean, as a one-sample or
// paired test does, or the design has no intercept), where shuffling rows
// would leave the mean where it is; else permutations.
TESSELA_EXPORT Exchange suited_exchange(const Eigen::MatrixXd &design, const Contrast &contrast);

// Fits the design (one row per subject) to every column of `values` and
// tests the contrast, with p = (1 + #permutations whose statistic is at
// least the observed) / (1 + permutations). Freedman-Lane: the values'
// residuals after the nuisance (the part of the design the contrast does not
// test) are permuted (or sign-flipped), the nuisance fit is added back and the
// whole design fitted again. Permutation k comes from the seed and k alone,
// so the same seed gives the same result on any number of threads. Fails,
// with `error` saying why, for a design without full column rank or with as
// many columns as rows, a contrast of another width or with rows that are not
// independent, and blocks of the wrong length.
TESSELA_EXPORT Test test(const Eigen::MatrixXd &design, const Contrast &contrast, const Eigen::MatrixXd &values,
                         const Options &options = {}, const PermutationVisitor &visitor = {});

// How the network-based statistic sizes a component.
enum class ComponentSize {
    Edges,     // its number of edges (Zalesky et al. 2010)
    Intensity  // the sum over its edges of the statistic's excess over the threshold
};

struct NbsOptions
{
    double threshold = 3.0; // primary threshold on |t| (by the tail) or on F
    double alpha = 0.05;
    ComponentSize size = ComponentSize::Edges;
};

struct NbsResult
{
    std::string error;
    Test edges;                  // every edge {i, j}, i < j, column by column
    Eigen::MatrixXf statistic;   // symmetric, zero diagonal
    Eigen::MatrixXf p;           // each edge's uncorrected p, symmetric, zero diagonal, NaN where untested
    // Every supra-threshold component with an edge, largest first (by the
    // size chosen), with its family-wise error p by that size. Direction +1:
    // t above the threshold (or F); -1: t below minus it.
    std::vector<groupstats::Component> components;
    // The largest component of each permutation, by the size chosen, per
    // direction: the null distributions the p values come from.
    std::vector<double> largestPositive, largestNegative;
};

// The network-based statistic of the contrast on the matrices (one per
// subject, in the design's row order): components of the edges whose
// statistic passes the threshold (for a t contrast those above it and, apart
// from them, those below minus it, as the tail asks), p = (1 + #permutations
// whose largest component is at least as large) / (1 + permutations); with
// Tail::Both a permutation's largest is the larger of its two directions.
TESSELA_EXPORT NbsResult nbs(const std::vector<Eigen::MatrixXf> &matrices, const Eigen::MatrixXd &design,
                             const Contrast &contrast, const Options &options = {}, const NbsOptions &nbs = {});

} // namespace glm
} // namespace tessela
