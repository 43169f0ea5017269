/*
 * Turns seeds x volumes time courses into seeds x seeds matrices. The series estimators centre the
 * data into a CentredSeries, then symmetricProducts forms the products under a Finish that says
 * how to scale them. Partial correlation starts from a finished matrix instead, which is
 * normalised in double precision, factorised, inverted and normalised again. On top, estimate
 * picks the measure, refuses segments that cannot support it and applies Fisher's z last.
 */
#include "core/estimators/estimators.h"

#include "core/estimators/factorisation.h"
#include "tessela/threads.h"
#include "core/estimators/products.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace estimators {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Matrices from this many entries on are normalised on the shared pool.
constexpr int kParallelEntries = 1 << 20;

// Once the pool takes part the columns run in no set order, so a callback may write only to its
// own column. The switch comes at n = 1024, where n * n reaches 2^20.
void forColumns(int n, const std::function<void(int)> &column)
{
    if (n * n >= kParallelEntries) {
        tessela::parallel_for(n, column);
    } else {
        for (int j = 0; j < n; ++j)
            column(j);
    }
}

// The double-precision correlation matrix of a covariance (or correlation)
// matrix; false when a variance is not positive or an entry is not a number.
bool normalisedToCorrelation(const Eigen::MatrixXf &covariance, Eigen::MatrixXd &A)
{
    const int n = int(covariance.rows());
    Eigen::VectorXd scale(n);
    for (int i = 0; i < n; ++i) {
        const double v = covariance(i, i);
        if (!(v > 0) || !std::isfinite(v))
            return false;
        scale[i] = 1.0 / std::sqrt(v);
    }
    if (!covariance.allFinite())
        return false;
    A.resize(n, n);
    forColumns(n, [&](int j) {
        for (int i = 0; i < n; ++i)
            A(i, j) = i == j ? 1.0 : double(covariance(i, j)) * scale[i] * scale[j];
    });
    return true;
}

// Pivots are judged against the unit diagonal set by normalisedToCorrelation, so one threshold
// fits input in any units. 100 seeds give 100 * 2^-23, about 1.2e-5.
double pivotThreshold(int n)
{
    return double(n) * double(FLT_EPSILON);
}

} // namespace

namespace {

template <typename Series>
Eigen::MatrixXf correlationOf(const Series &series, const Eigen::VectorXd &weights)
{
    const CentredSeries centred(series, weights);
    Finish finish;
    finish.kind = Finish::Correlation;
    // Points into centred, which must outlive the symmetricProducts call. Any rescaling of the
    // packed values cancels between products and norms.
    finish.norms = centred.squares.data();
    Eigen::MatrixXf R;
    symmetricProducts(centred.samples, finish, R);
    return R;
}

template <typename Series>
Eigen::MatrixXf covarianceOf(const Series &series, const Eigen::VectorXd &weights)
{
    const CentredSeries centred(series, weights);
    Finish finish;
    finish.kind = Finish::Scaled;
    // The first divisor is V1 - V2 / V1: 10 unweighted volumes give 10 - 10 / 10 = 9. The second
    // removes the power of two CentredSeries may have applied, squared because each product holds
    // two values.
    finish.scale = 1.0 / (centred.weightSum - centred.weightSquares / centred.weightSum) / (centred.scale * centred.scale);
    finish.norms = centred.squares.data();
    Eigen::MatrixXf C;
    symmetricProducts(centred.samples, finish, C);
    return C;
}

template <typename Series>
ShrunkCovariance ledoitWolfOf(const Series &series, const Eigen::VectorXd &weights)
{
    const CentredSeries centred(series, weights, true);
    const int n = int(series.rows());
    const int T = int(series.cols());
    Finish finish;
    finish.kind = Finish::Scaled;
    // The scale is not divided out yet: the matrix must stay in the same packed units as mu and
    // the norms below.
    finish.scale = 1.0 / centred.weightSum;
    finish.norms = centred.squares.data();
    ShrunkCovariance result;
    symmetricProducts(centred.samples, finish, result.covariance);
    if (n == 0 || T == 0)
        return result;

    // With samples y_t = sqrt(T w_t / V1) xc_t, S = sum_t y_t y_t^T / T is
    // the product matrix over V1, and |y_t|^2 = T / V1 times the packed |xc_t|^2.
    const double mu = centred.squares.sum() / centred.weightSum / double(n);
    // |S|^2, the diagonal in double precision
    Eigen::VectorXd columnSquares(n);
    forColumns(n, [&](int j) {
        double sum = 0;
        for (int i = 0; i < j; ++i)
            sum += 2.0 * double(result.covariance(i, j)) * double(result.covariance(i, j));
        const double d = centred.squares[j] / centred.weightSum;
        columnSquares[j] = sum + d * d;
    });
    const double squaredNorm = columnSquares.sum();
    // sum_t |y_t|^4
    const double sampleScale = double(T) / centred.weightSum;
    // Summing a row over the panels gives |xc_t|^2 for that volume; the squared norm then adds up
    // the fourth powers.
    const double fourth = (centred.panelVolumeSquares.rowwise().sum() * sampleScale).squaredNorm();
    // |S - mu I|^2 is |S|^2 - n mu^2, because the trace of S is n mu. For S = diag(1, 3), mu is 2,
    // |S|^2 is 10 and d2 is (10 - 8) / 2 = 1.
    const double d2 = (squaredNorm - double(n) * mu * mu) / double(n);
    double b2 = (fourth / double(T) - squaredNorm) / (double(n) * double(T));
    // The cap keeps the shrinkage from exceeding 1. With a single seed S equals mu, so d2 is 0 and
    // the quotient below must not be formed.
    b2 = std::min(b2, d2);
    const double shrinkage = (n == 1 || b2 == 0) ? 0.0 : b2 / d2;
    result.shrinkage = shrinkage;
    // All of the above in the packed values' units, which carry the scale squared.
    const double unscale = 1.0 / (centred.scale * centred.scale);
    forColumns(n, [&](int j) {
        for (int i = 0; i < n; ++i) {
            const double s = i == j ? centred.squares[j] / centred.weightSum : double(result.covariance(i, j));
            result.covariance(i, j) = float(((1.0 - shrinkage) * s + (i == j ? shrinkage * mu : 0.0)) * unscale);
        }
    });
    return result;
}

} // namespace

// Weights count only when there is one per volume; a vector of another length, such as the empty
// default, means weight 1 throughout.
Eigen::MatrixXf correlation(const SeriesF &series, const Eigen::VectorXd &weights)
{
    return correlationOf(series, weights);
}

Eigen::MatrixXf correlation(const SeriesD &series, const Eigen::VectorXd &weights)
{
    return correlationOf(series, weights);
}

Eigen::MatrixXf covariance(const SeriesF &series, const Eigen::VectorXd &weights)
{
    return covarianceOf(series, weights);
}

Eigen::MatrixXf covariance(const SeriesD &series, const Eigen::VectorXd &weights)
{
    return covarianceOf(series, weights);
}

ShrunkCovariance ledoitWolf(const SeriesF &series, const Eigen::VectorXd &weights)
{
    return ledoitWolfOf(series, weights);
}

ShrunkCovariance ledoitWolf(const SeriesD &series, const Eigen::VectorXd &weights)
{
    return ledoitWolfOf(series, weights);
}

// Variances 4 and 9 with covariance 3 give 3 * 1/2 * 1/3 = 0.5. Unlike in normalisedToCorrelation,
// a bad variance spoils only its own row and column.
Eigen::MatrixXf correlationFromCovariance(const Eigen::MatrixXf &covariance)
{
    const int n = int(covariance.rows());
    Eigen::VectorXd scale(n);
    for (int i = 0; i < n; ++i) {
        const double v = covariance(i, i);
        scale[i] = v > 0 ? 1.0 / std::sqrt(v) : std::numeric_limits<double>::quiet_NaN();
    }
    Eigen::MatrixXf R(n, n);
    forColumns(n, [&](int j) {
        for (int i = 0; i <= j; ++i) {
            double v = std::isnan(scale[i]) || std::isnan(scale[j]) ? std::numeric_limits<double>::quiet_NaN()
                       : i == j                                   ? 1.0
                                                                  : double(covariance(i, j)) * scale[i] * scale[j];
            // Rounding can carry a value just past 1. NaN fails both comparisons and passes
            // through.
            v = v > 1 ? 1 : v < -1 ? -1 : v;
            R(i, j) = float(v);
        }
    });
    // Mirrored only after forColumns returns, since the entries read here lie in other columns,
    // which might not be filled before then.
    for (int j = 0; j < n; ++j) {
        for (int i = j + 1; i < n; ++i)
            R(i, j) = R(j, i);
    }
    return R;
}

bool positiveDefinite(const Eigen::MatrixXf &covariance)
{
    Eigen::MatrixXd A;
    // The order matters: A has its size only after normalisation, and the factorisation then
    // overwrites it, leaving the input untouched.
    return normalisedToCorrelation(covariance, A) && choleskyInPlace(A, pivotThreshold(int(A.rows())));
}

// Two variables with correlation 0.5 have an inverse with 4/3 on the diagonal and -2/3 off it;
// normalising gives -0.5 and the sign change 0.5, the plain correlation, as there is no third
// variable to remove.
bool partialCorrelation(const Eigen::MatrixXf &covariance, Eigen::MatrixXf *partial)
{
    const int n = int(covariance.rows());
    Eigen::MatrixXd A;
    if (!normalisedToCorrelation(covariance, A) || !choleskyInPlace(A, pivotThreshold(n)))
        return false;
    if (!inverseFromCholesky(A))
        return false;

    // P = A^-1 (its lower triangle); normalised and negated it is the
    // partial correlation, diagonal -1.
    partial->resize(n, n);
    Eigen::VectorXd inverseRoots(n);
    for (int i = 0; i < n; ++i) {
        const double p = A(i, i);
        if (!(p > 0) || !std::isfinite(p))
            return false;
        inverseRoots[i] = 1.0 / std::sqrt(p);
    }
    forColumns(n, [&](int j) {
        (*partial)(j, j) = -1.0f;
        // Starts below the diagonal because inverseFromCholesky fills only the lower triangle.
        for (int i = j + 1; i < n; ++i) {
            double v = A(i, j) * inverseRoots[i] * inverseRoots[j];
            v = v > 1 ? 1 : v < -1 ? -1 : v;
            (*partial)(i, j) = float(-v);
        }
    });
    for (int j = 0; j < n; ++j) {
        for (int i = j + 1; i < n; ++i)
            (*partial)(j, i) = (*partial)(i, j);
    }
    return true;
}

void fisherZ(Eigen::MatrixXf &matrix)
{
    const Eigen::Index n = std::min(matrix.rows(), matrix.cols());
    for (Eigen::Index j = 0; j < matrix.cols(); ++j) {
        for (Eigen::Index i = 0; i < matrix.rows(); ++i) {
            if (i == j && i < n)
                continue;
            const float r = matrix(i, j);
            // Tested before atanh, which is infinite at magnitude 1 and undefined beyond. An entry
            // of 0.5 becomes about 0.549.
            if (r >= 1.0f)
                matrix(i, j) = FLT_MAX;
            else if (r <= -1.0f)
                matrix(i, j) = -FLT_MAX;
            else if (!std::isnan(r))
                matrix(i, j) = float(std::atanh(double(r)));
        }
    }
}

Eigen::VectorXd hammingWeights(int length)
{
    // A single volume would make the formula divide by zero; a negative length gives an empty
    // vector.
    if (length <= 1)
        return Eigen::VectorXd::Ones(std::max(length, 0));
    Eigen::VectorXd w(length);
    // Five volumes give 0.08, 0.54, 1, 0.54, 0.08; the ends stay above zero, as the estimators
    // need positive weights.
    for (int t = 0; t < length; ++t)
        w[t] = 0.54 - 0.46 * std::cos(2.0 * kPi * double(t) / double(length - 1));
    return w;
}

QString refusalReason(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::TooFewVolumes:
        return QCoreApplication::translate("estimators", "fewer than %1 volumes").arg(kMinimumVolumes);
    case Refusal::NotMoreVolumesThanSeeds:
        return QCoreApplication::translate("estimators", "not more volumes than seeds");
    case Refusal::NotPositiveDefinite:
        return QCoreApplication::translate("estimators", "correlation matrix not positive definite");
    }
    return QString();
}

namespace {

template <typename Series>
SegmentEstimate estimateOf(const Series &series, const Options &options, const Eigen::VectorXd &weights)
{
    const int n = int(series.rows());
    const int T = int(series.cols());
    SegmentEstimate out;
    // Overwrites whatever out.matrix holds, so a refused segment still has the n x n shape.
    auto refuse = [&](Refusal why) {
        out.matrix = Eigen::MatrixXf::Constant(n, n, std::numeric_limits<float>::quiet_NaN());
        out.refusal = why;
        return out;
    };
    if (T < kMinimumVolumes)
        return refuse(Refusal::TooFewVolumes);

    switch (options.measure) {
    case SegmentMeasure::Correlation:
        out.matrix = options.ledoitWolf ? correlationFromCovariance(ledoitWolf(series, weights).covariance)
                                        : correlation(series, weights);
        break;
    case SegmentMeasure::Covariance:
        out.matrix = options.ledoitWolf ? ledoitWolf(series, weights).covariance : covariance(series, weights);
        break;
    // Centring costs one dimension, so T volumes give rank T - 1 at most: 100 volumes for 100
    // seeds leave rank 99 and no inverse.
    case SegmentMeasure::PartialCorrelation: {
        // Shrinkage makes the estimate positive definite however short the segment.
        if (!options.ledoitWolf && T <= n)
            return refuse(Refusal::NotMoreVolumesThanSeeds);
        const Eigen::MatrixXf base =
            options.ledoitWolf ? ledoitWolf(series, weights).covariance : correlation(series, weights);
        // Without shrinkage a constant seed ends here too: its NaN diagonal entry fails the
        // variance test, refusing the whole segment, whereas plain correlation loses only that
        // seed's row and column.
        if (!partialCorrelation(base, &out.matrix))
            return refuse(Refusal::NotPositiveDefinite);
        break;
    }
    }
    // Covariances are not bounded by 1, so atanh does not apply to them. Refused segments have
    // already returned.
    if (options.fisherZ && options.measure != SegmentMeasure::Covariance)
        fisherZ(out.matrix);
    return out;
}

} // namespace

SegmentEstimate estimate(const SeriesF &series, const Options &options, const Eigen::VectorXd &weights)
{
    return estimateOf(series, options, weights);
}

SegmentEstimate estimate(const SeriesD &series, const Options &options, const Eigen::VectorXd &weights)
{
    return estimateOf(series, options, weights);
}

} // namespace estimators
