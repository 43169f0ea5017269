#pragma once

#include <Eigen/Dense>
#include <QString>

// Connectivity estimators for one segment of a run (the whole run, a protocol
// interval or a sliding window): seeds x volumes time courses in, a seeds x
// seeds matrix out. Every matrix is exactly symmetric. Optional weights (one
// per volume, positive) turn every estimator into its weighted form; a
// window's taper is such a weighting.
namespace estimators {

// Seeds x volumes time courses, read in place: single precision, or double
// (region means and their denoising, rounded once, after centring).
using SeriesF = Eigen::Ref<const Eigen::MatrixXf>;
using SeriesD = Eigen::Ref<const Eigen::MatrixXd>;

// Pearson correlation with each seed's (weighted) mean removed:
// R(i, j) = sum_t w_t xc_i[t] xc_j[t] / sqrt(sum_t w_t xc_i[t]^2 sum_t w_t xc_j[t]^2),
// clamped to [-1, 1]; the diagonal is 1. A constant seed has NaN in its row and column.
Eigen::MatrixXf correlation(const SeriesF &series, const Eigen::VectorXd &weights = Eigen::VectorXd());
Eigen::MatrixXf correlation(const SeriesD &series, const Eigen::VectorXd &weights = Eigen::VectorXd());

// Sample covariance, divisor T - 1: C(i, j) = sum_t xc_i[t] xc_j[t] / (T - 1).
// Weighted: sum_t w_t xc_i[t] xc_j[t] / (V1 - V2 / V1) with V1 = sum w_t and
// V2 = sum w_t^2, which is T - 1 for equal weights. Needs 2 volumes.
Eigen::MatrixXf covariance(const SeriesF &series, const Eigen::VectorXd &weights = Eigen::VectorXd());
Eigen::MatrixXf covariance(const SeriesD &series, const Eigen::VectorXd &weights = Eigen::VectorXd());

// The closed-form Ledoit-Wolf estimate, as the field's reference toolkits
// compute it: with S = sum_t xc[t] xc[t]^T / T (divisor T), mu = trace(S) / n,
// d2 = |S - mu I|^2 / n (Frobenius) and
// b2 = min(d2, (sum_t |xc[t]|^4 / T - |S|^2) / (n T)), the shrinkage is
// b2 / d2 (0 when b2 is 0) and the estimate (1 - shrinkage) S + shrinkage mu I.
// Weighted, the samples are sqrt(T w_t / V1) xc[t].
struct ShrunkCovariance
{
    Eigen::MatrixXf covariance;
    double shrinkage = 0;
};
ShrunkCovariance ledoitWolf(const SeriesF &series, const Eigen::VectorXd &weights = Eigen::VectorXd());
ShrunkCovariance ledoitWolf(const SeriesD &series, const Eigen::VectorXd &weights = Eigen::VectorXd());

// R(i, j) = C(i, j) / sqrt(C(i, i) C(j, j)), clamped to [-1, 1]; diagonal 1
// (NaN where a variance is not positive).
Eigen::MatrixXf correlationFromCovariance(const Eigen::MatrixXf &covariance);

// Partial correlation of the variables whose covariance (or correlation)
// matrix is given: with P the inverse of the correlation matrix, by its
// Cholesky factorisation, Q(i, j) = -P(i, j) / sqrt(P(i, i) P(j, j)), the
// diagonal included (so -1 there). False, leaving *partial unchanged, when
// the matrix is not positive definite: a variance is not positive, an entry is
// not a number, or a pivot of the factorisation falls to n * 2^-23 or below,
// where float input no longer determines the inverse.
bool partialCorrelation(const Eigen::MatrixXf &covariance, Eigen::MatrixXf *partial);

// Whether partialCorrelation would accept the matrix.
bool positiveDefinite(const Eigen::MatrixXf &covariance);

// Fisher's z: atanh of every off-diagonal entry; an entry of magnitude 1 or
// more becomes the largest finite float of its sign; NaN and the diagonal stay.
void fisherZ(Eigen::MatrixXf &matrix);

// Hamming weights of a window of `length` volumes:
// w_t = 0.54 - 0.46 cos(2 pi t / (length - 1)), t = 0 .. length - 1 (1 for a single volume).
Eigen::VectorXd hammingWeights(int length);

// ---- per segment, with the refusals

enum class SegmentMeasure { Correlation, PartialCorrelation, Covariance };

struct Options
{
    SegmentMeasure measure = SegmentMeasure::Correlation;
    bool ledoitWolf = false; // the measure is derived from the shrunk covariance
    bool fisherZ = false;    // correlation and partial correlation only
};

// Why a segment was left empty.
enum class Refusal {
    None,
    TooFewVolumes,           // fewer than kMinimumVolumes
    NotMoreVolumesThanSeeds, // partial correlation without shrinkage: the correlation matrix is singular
    NotPositiveDefinite,     // partial correlation (or a tangent input): see partialCorrelation
};

constexpr int kMinimumVolumes = 3;

// "fewer than 3 volumes", "not more volumes than seeds",
// "correlation matrix not positive definite"; empty for None.
QString refusalReason(Refusal refusal);

struct SegmentEstimate
{
    Eigen::MatrixXf matrix; // seeds x seeds; all NaN when refused
    Refusal refusal = Refusal::None;
};

// The chosen measure of one segment, or a NaN matrix with the reason it was
// refused. Segments that are long enough get exactly what the estimator above
// gives.
SegmentEstimate estimate(const SeriesF &series, const Options &options,
                         const Eigen::VectorXd &weights = Eigen::VectorXd());
SegmentEstimate estimate(const SeriesD &series, const Options &options,
                         const Eigen::VectorXd &weights = Eigen::VectorXd());

} // namespace estimators
