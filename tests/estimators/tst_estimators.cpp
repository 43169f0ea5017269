/*
 * Compares the single-precision matrices of the estimators with double-precision results from the
 * reference namespace, using noise drawn from fixed seeds. Functions ending in _data fill a table,
 * and the matching test runs once per row; the four measure tests share one table and rebuild
 * their input from it through a macro. Values are compared within a tolerance, while symmetry,
 * fixed diagonals and NaN filling are checked exactly. The remaining tests cover extreme scales,
 * the product kernels, refused segments, Fisher's z, windows and the message about empty segments.
 */
#include "core/estimators/emptysegments.h"
#include "core/estimators/estimators.h"
#include "core/estimators/products.h"
#include "core/estimators/windows.h"
#include "references.h"

#include <QTest>

#include <cfloat>
#include <limits>

// QTest stores the cells of a data table by meta-type, so a type must be declared here before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Eigen::MatrixXf)
Q_DECLARE_METATYPE(estimators::SegmentMeasure)
Q_DECLARE_METATYPE(estimators::Refusal)
Q_DECLARE_METATYPE(estimators::Kernel)

using namespace estimators;

namespace {

// An absolute limit for correlations, which lie within -1 and 1. The covariance tests first divide
// the difference by the largest entry when that exceeds 1.
constexpr double kTolerance = 1e-5;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

QString where(double difference)
{
    return QStringLiteral("largest difference %1").arg(difference, 0, 'g', 3);
}

} // namespace

class TestEstimators : public QObject
{
    Q_OBJECT

private slots:
    // QTest does not run slots ending in _data as tests. The four measure tests forward their own
    // _data slot here, so each of them gets these rows.
    void fixtures_data();
    void correlationMatchesReference_data() { fixtures_data(); }
    void correlationMatchesReference();
    void covarianceMatchesReference_data() { fixtures_data(); }
    void covarianceMatchesReference();
    void ledoitWolfMatchesReference_data() { fixtures_data(); }
    void ledoitWolfMatchesReference();
    void partialCorrelationMatchesReference_data() { fixtures_data(); }
    void partialCorrelationMatchesReference();
    void seriesFarOutsideSinglePrecision_data();
    void seriesFarOutsideSinglePrecision();
    void bothKernelsMatchReference_data();
    void bothKernelsMatchReference();
    void refusals_data();
    void refusals();
    void fisherZ_data();
    void fisherZ();
    void fisherZKeepsTheDiagonal();
    void hammingWeights();
    void slidingWindows_data();
    void slidingWindows();
    void windowsKeepTheirOrder();
    void emptySegmentsAreDescribed();
};

// seeds, volumes, tapered (Hamming weights over the volumes)
void TestEstimators::fixtures_data()
{
    QTest::addColumn<int>("seeds");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<bool>("tapered");
    QTest::newRow("5 x 40") << 5 << 40 << false;
    // Neither 7 nor 37 is a multiple of a usual vector width, so leftover rows and columns have to
    // be handled too.
    QTest::newRow("odd sizes 7 x 37") << 7 << 37 << false;
    QTest::newRow("Hamming taper 9 x 60") << 9 << 60 << true;
    // The one row with no more volumes than seeds. Plain partial correlation must refuse it, while
    // correlation, covariance and the shrunk estimates must still match.
    QTest::newRow("fewer volumes than seeds 30 x 12") << 30 << 12 << false;
    // Large enough for the blocked factorisation and the shared-out products.
    QTest::newRow("blocked 136 x 240") << 136 << 240 << false;
    QTest::newRow("blocked and tapered 132 x 260") << 132 << 260 << true;
}

// Declares X, w and weights in the calling test. The noise seed comes from the sizes, 5 x 40
// giving 5040, so every test sees the same data for a row. Without a taper the reference gets
// explicit unit weights but the estimator an empty vector, which checks that empty means equal
// weights. The last line has no semicolon because the caller writes it.
#define FIXTURE                                                                                           \
    QFETCH(int, seeds);                                                                                   \
    QFETCH(int, volumes);                                                                                 \
    QFETCH(bool, tapered);                                                                                \
    const Eigen::MatrixXf X = reference::noise(seeds, volumes, unsigned(seeds * 1000 + volumes));         \
    const Eigen::VectorXd w = tapered ? reference::hamming(volumes) : reference::unitWeights(volumes);     \
    const Eigen::VectorXd weights = tapered ? estimators::hammingWeights(volumes) : Eigen::VectorXd()

void TestEstimators::correlationMatchesReference()
{
    FIXTURE;
    const Eigen::MatrixXf R = correlation(X, weights);
    const double d = reference::largestDifference(R, reference::correlation(X, w));
    QVERIFY2(d < kTolerance, qPrintable(where(d)));
    // Compared without tolerance: the two triangles must hold identical floats, which the
    // difference above would not show.
    QVERIFY(reference::exactlySymmetric(R));
    // The diagonal must be exactly 1, not merely within the tolerance.
    QVERIFY((R.diagonal().array() == 1.0f).all());
}

void TestEstimators::covarianceMatchesReference()
{
    FIXTURE;
    const Eigen::MatrixXf C = covariance(X, weights);
    const Eigen::MatrixXd expected = reference::covariance(X, w);
    // The error is relative to the largest entry once that passes 1. With a largest entry of 50 a
    // difference up to 5e-4 is accepted; with 0.3 the limit stays at 1e-5.
    const double d = reference::largestDifference(C, expected) / std::max(1.0, expected.cwiseAbs().maxCoeff());
    QVERIFY2(d < kTolerance, qPrintable(where(d)));
    QVERIFY(reference::exactlySymmetric(C));
}

void TestEstimators::ledoitWolfMatchesReference()
{
    FIXTURE;
    const ShrunkCovariance shrunk = ledoitWolf(X, weights);
    const reference::Shrunk expected = reference::ledoitWolf(X, w);
    // The shrinkage is checked before the matrix because each entry depends on it; a wrong value
    // here would explain a mismatch further down.
    QVERIFY2(std::abs(shrunk.shrinkage - expected.shrinkage) < 1e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(shrunk.shrinkage).arg(expected.shrinkage)));
    // Strictly between the ends, so that both the sample covariance and the shrinkage target
    // contribute to the matrix compared below. At 0 or 1 one of the two would go untested.
    QVERIFY(shrunk.shrinkage > 0 && shrunk.shrinkage < 1);
    const double scale = std::max(1.0, expected.covariance.cwiseAbs().maxCoeff());
    const double d = reference::largestDifference(shrunk.covariance, expected.covariance) / scale;
    QVERIFY2(d < kTolerance, qPrintable(where(d)));
    QVERIFY(reference::exactlySymmetric(shrunk.covariance));

    // The measures derived from it, through the per-segment entry.
    const Eigen::MatrixXd R = reference::normalised(expected.covariance);
    // The options are positional: the measure, then shrinkage, then Fisher's z. With shrinkage on,
    // the correlation must equal the shrunk covariance scaled to a unit diagonal.
    const SegmentEstimate correlated = estimate(X, {SegmentMeasure::Correlation, true, false}, weights);
    QVERIFY2(reference::largestDifference(correlated.matrix, R) < kTolerance,
             qPrintable(where(reference::largestDifference(correlated.matrix, R))));
    // No row is exempt here, not even 30 x 12: the shrunk covariance can be inverted although the
    // sample covariance of 12 volumes cannot.
    const SegmentEstimate partial = estimate(X, {SegmentMeasure::PartialCorrelation, true, false}, weights);
    QCOMPARE(partial.refusal, Refusal::None);
    const double dp = reference::largestDifference(partial.matrix, reference::partialCorrelation(expected.covariance));
    QVERIFY2(dp < kTolerance, qPrintable(where(dp)));
    QVERIFY(reference::exactlySymmetric(partial.matrix));
}

void TestEstimators::partialCorrelationMatchesReference()
{
    FIXTURE;
    const SegmentEstimate partial = estimate(X, {SegmentMeasure::PartialCorrelation, false, false}, weights);
    // Covers the 30 x 12 row. There is no reference value for a singular matrix, so the reason for
    // the refusal is all that is compared.
    if (volumes <= seeds) {
        QCOMPARE(partial.refusal, Refusal::NotMoreVolumesThanSeeds);
        return;
    }
    QCOMPARE(partial.refusal, Refusal::None);
    // Starting from the correlation gives the same partial correlations as starting from the
    // covariance, since scaling a seed cancels out of them.
    const double d = reference::largestDifference(partial.matrix, reference::partialCorrelation(reference::correlation(X, w)));
    QVERIFY2(d < kTolerance, qPrintable(where(d)));
    QVERIFY(reference::exactlySymmetric(partial.matrix));
}

void TestEstimators::seriesFarOutsideSinglePrecision_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("tapered");
    // Products of such values overflowed the single-precision sums (every
    // correlation 1 or NaN) or fell below its normal range (0 or noise).
    QTest::newRow("2^62") << std::ldexp(1.0, 62) << false;
    // Close to FLT_MAX, which is about 3.4e38, so already the values, not just their products,
    // strain the range of a float.
    QTest::newRow("1e38, tapered") << 1e38 << true;
    QTest::newRow("1e-40") << 1e-40 << false;
    // Below 2^-126, the smallest normal float; stored as floats such values would lose most of
    // their digits.
    QTest::newRow("2^-140, tapered") << std::ldexp(1.0, -140) << true;
}

// A double series of any finite scale gives the measures of the same series
// at scale 1: the correlations as they are, the covariances scaled by the
// factor squared, shrinkage unchanged.
void TestEstimators::seriesFarOutsideSinglePrecision()
{
    QFETCH(double, factor);
    QFETCH(bool, tapered);
    // The constant 3 gives each seed a mean well away from zero, so the centring has to work at
    // the extreme scale as well.
    const Eigen::MatrixXd X = reference::noise(9, 60, 7).cast<double>() + Eigen::MatrixXd::Constant(9, 60, 3.0);
    const Eigen::MatrixXd scaled = X * factor;
    const Eigen::VectorXd weights = tapered ? estimators::hammingWeights(60) : Eigen::VectorXd();
    // The yardstick is the estimator's own result at scale 1, not the reference. This test is
    // about independence of scale; the accuracy at scale 1 is checked by the tests above.
    const Eigen::MatrixXf R = correlation(X, weights);
    const double d = (correlation(scaled, weights) - R).cwiseAbs().maxCoeff();
    QVERIFY2(d < 1e-6, qPrintable(where(d)));
    const SegmentEstimate partial = estimate(scaled, {SegmentMeasure::PartialCorrelation, false, false}, weights);
    QCOMPARE(partial.refusal, Refusal::None);
    // The limit is ten times wider than for the correlations because inverting the matrix
    // magnifies rounding differences.
    const double dp = (partial.matrix - estimate(X, {SegmentMeasure::PartialCorrelation, false, false}, weights).matrix)
                          .cwiseAbs()
                          .maxCoeff();
    QVERIFY2(dp < 1e-5, qPrintable(where(dp)));
    const ShrunkCovariance shrunk = ledoitWolf(scaled, weights);
    const double plain = ledoitWolf(X, weights).shrinkage;
    QVERIFY2(std::abs(shrunk.shrinkage - plain) < 1e-6, qPrintable(QStringLiteral("%1, at scale 1 %2").arg(shrunk.shrinkage).arg(plain)));
    // Covariances only where the factor squared is a normal float.
    if (factor * factor < FLT_MAX && factor * factor > FLT_MIN * 1e6) {
        // Reached by the 2^62 row alone: its square 2^124 fits below FLT_MAX, while 1e76 lies
        // above it and 1e-80 and 2^-280 lie below the lower bound. The multiplication is done in
        // double so that the expected values do not overflow on the way.
        const Eigen::MatrixXd C = covariance(X, weights).cast<double>() * factor * factor;
        const double dc = (covariance(scaled, weights).cast<double>() - C).cwiseAbs().maxCoeff() / C.cwiseAbs().maxCoeff();
        QVERIFY2(dc < 1e-6, qPrintable(where(dc)));
    }
}

void TestEstimators::bothKernelsMatchReference_data()
{
    QTest::addColumn<Kernel>("kernel");
    // Set for square data in which row i starts with i zeros; just Best and Portable are run on
    // it.
    QTest::addColumn<bool>("lowerTriangular");
    QTest::newRow("best") << Kernel::Best << false;
    QTest::newRow("portable") << Kernel::Portable << false;
    QTest::newRow("best, triangular data") << Kernel::Best << true;
    QTest::newRow("portable, triangular data") << Kernel::Portable << true;
    QTest::newRow("blas") << Kernel::Blas << false;
    QTest::newRow("hand") << Kernel::Hand << false;
}

void TestEstimators::bothKernelsMatchReference()
{
    QFETCH(Kernel, kernel);
    QFETCH(bool, lowerTriangular);
    // 45 seeds: micro-tiles that straddle the diagonal, panels with unused
    // lanes; 700 volumes: several chunks of float sums.
    const int n = 45, T = lowerTriangular ? 45 : 700;
    // colwise().mean() holds one mean per column, so this centres each volume over the seeds
    // rather than each seed over time. The expected products are taken from the same X and need no
    // matching step.
    Eigen::MatrixXf X = reference::noise(n, T, 77).rowwise() - reference::noise(n, T, 77).colwise().mean();
    // Row i loses its first i entries: row 3 keeps columns 3 to 44. The product of rows i and j
    // then has no terms before the larger of the two indices, which is what the flag passed below
    // lets a kernel rely on.
    if (lowerTriangular) {
        for (int i = 0; i < n; ++i)
            X.row(i).head(i).setZero();
    }
    // Panels has its own storage order, so it is filled value by value through at(seed, volume)
    // instead of being copied as a block.
    Panels packed(n, T);
    for (int i = 0; i < n; ++i) {
        for (int t = 0; t < T; ++t)
            packed.at(i, t) = X(i, t);
    }
    Eigen::MatrixXf G;
    // With a default Finish the result has to be the plain product of X with its transpose,
    // without scaling.
    symmetricProducts(packed, Finish(), G, lowerTriangular, kernel);
    const Eigen::MatrixXd expected = X.cast<double>() * X.cast<double>().transpose();
    // Relative to the largest entry, because the products grow with the number of volumes summed.
    const double d = reference::largestDifference(G, expected) / expected.cwiseAbs().maxCoeff();
    QVERIFY2(d < 1e-6, qPrintable(where(d)));
    QVERIFY(reference::exactlySymmetric(G));
}

namespace {

// Random leaves the noise as it is, DuplicateSeed copies row 1 over row 3, and ConstantSeed fills
// row 2 with one value. DuplicateSeed therefore needs at least four seeds.
enum Fixture { Random, DuplicateSeed, ConstantSeed };

} // namespace
// Placed outside the unnamed namespace because the macro specialises a template of Qt's global
// namespace, and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Fixture)

void TestEstimators::refusals_data()
{
    QTest::addColumn<int>("seeds");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<SegmentMeasure>("measure");
    QTest::addColumn<bool>("shrinkage");
    QTest::addColumn<Refusal>("refusal");
    const auto C = SegmentMeasure::Correlation, P = SegmentMeasure::PartialCorrelation, V = SegmentMeasure::Covariance;
    // The first four rows pin the lower limit: one or two volumes are refused, with shrinkage too,
    // and three are enough for a correlation.
    QTest::newRow("one volume") << 4 << 1 << Random << C << false << Refusal::TooFewVolumes;
    QTest::newRow("two volumes, covariance") << 4 << 2 << Random << V << false << Refusal::TooFewVolumes;
    QTest::newRow("two volumes, with shrinkage") << 4 << 2 << Random << P << true << Refusal::TooFewVolumes;
    QTest::newRow("three volumes") << 4 << 3 << Random << C << false << Refusal::None;
    QTest::newRow("correlation of fewer volumes than seeds") << 8 << 5 << Random << C << false << Refusal::None;
    QTest::newRow("partial, 5 volumes for 8 seeds") << 8 << 5 << Random << P << false
                                                     << Refusal::NotMoreVolumesThanSeeds;
    // Equality is refused as well: removing the mean costs one dimension, so 8 volumes give a
    // matrix of rank 7 at most for 8 seeds, which has no inverse.
    QTest::newRow("partial, as many volumes as seeds") << 8 << 8 << Random << P << false
                                                        << Refusal::NotMoreVolumesThanSeeds;
    QTest::newRow("partial, 5 volumes for 8 seeds with shrinkage") << 8 << 5 << Random << P << true << Refusal::None;
    QTest::newRow("partial, enough volumes") << 8 << 30 << Random << P << false << Refusal::None;
    // There are enough volumes here, but two identical rows make the correlation matrix singular,
    // so the refusal can only come from the factorisation, not from the counts.
    QTest::newRow("partial, duplicated seed") << 5 << 60 << DuplicateSeed << P << false
                                               << Refusal::NotPositiveDefinite;
    // A seed that never changes has zero variance and so no defined correlation with the others.
    QTest::newRow("partial, constant seed") << 5 << 60 << ConstantSeed << P << false << Refusal::NotPositiveDefinite;
}

void TestEstimators::refusals()
{
    QFETCH(int, seeds);
    QFETCH(int, volumes);
    QFETCH(Fixture, fixture);
    QFETCH(SegmentMeasure, measure);
    QFETCH(bool, shrinkage);
    QFETCH(Refusal, refusal);
    Eigen::MatrixXf X = reference::noise(seeds, volumes, 3);
    if (fixture == DuplicateSeed)
        X.row(3) = X.row(1);
    if (fixture == ConstantSeed)
        X.row(2).setConstant(512.0f);

    const SegmentEstimate result = estimate(X, {measure, shrinkage, false});
    QCOMPARE(result.refusal, refusal);
    // A refused segment still returns a seeds x seeds matrix, so callers can store it in its place
    // like any other result.
    QCOMPARE(result.matrix.rows(), Eigen::Index(seeds));
    QCOMPARE(result.matrix.cols(), Eigen::Index(seeds));
    if (refusal == Refusal::None) {
        QVERIFY(result.matrix.allFinite());
        QVERIFY(refusalReason(refusal).isEmpty());
    } else {
        // Every entry is NaN, the diagonal included, so that a refused matrix cannot pass for a
        // partly valid one.
        QVERIFY(result.matrix.array().isNaN().all());
        QVERIFY(!refusalReason(refusal).isEmpty());
    }
}

void TestEstimators::fisherZ_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<float>("z");
    QTest::newRow("zero") << 0.0f << 0.0f;
    QTest::newRow("half") << 0.5f << float(std::atanh(0.5));
    // The expected value is computed from the float nearest to -0.9, the number the function
    // really receives, not from the decimal. For 0.5 this makes no difference, as a float holds it
    // exactly.
    QTest::newRow("negative") << -0.9f << float(std::atanh(double(-0.9f)));
    // The largest float below 1, which is 1 - 2^-24. Its z is about 8.66, so the replacement by
    // FLT_MAX must start at exactly 1 and not a little before.
    QTest::newRow("just below one") << 0.99999994f << float(std::atanh(double(0.99999994f)));
    // The true value is infinite; the largest finite float of the same sign takes its place.
    QTest::newRow("one") << 1.0f << FLT_MAX;
    QTest::newRow("minus one") << -1.0f << -FLT_MAX;
    QTest::newRow("not a number") << kNaN << kNaN;
}

void TestEstimators::fisherZ()
{
    QFETCH(float, r);
    QFETCH(float, z);
    Eigen::MatrixXf M(2, 2);
    M << 1.0f, r, r, 1.0f;
    // Qualified because the test slot of the same name hides the function inside this class. The
    // matrix is changed in place.
    estimators::fisherZ(M);
    // NaN compares unequal to itself, so that row needs its own check.
    if (std::isnan(z)) {
        QVERIFY(std::isnan(M(0, 1)) && std::isnan(M(1, 0)));
    } else {
        QCOMPARE(M(0, 1), z);
        QCOMPARE(M(1, 0), z);
    }
    // The diagonal stays 1 although the same value off the diagonal becomes FLT_MAX.
    QCOMPARE(M(0, 0), 1.0f);
}

void TestEstimators::fisherZKeepsTheDiagonal()
{
    // Partial correlation keeps its diagonal of -1; proportional seeds give
    // correlation 1 off the diagonal, which must stay finite.
    const Eigen::MatrixXf X = reference::noise(6, 50, 4);
    const SegmentEstimate partial = estimate(X, {SegmentMeasure::PartialCorrelation, false, true});
    QVERIFY((partial.matrix.diagonal().array() == -1.0f).all());
    const Eigen::MatrixXd expected = reference::partialCorrelation(reference::correlation(X, reference::unitWeights(50)));
    QVERIFY(std::abs(double(partial.matrix(0, 4)) - std::atanh(expected(0, 4))) < kTolerance);

    Eigen::MatrixXf Y = reference::noise(3, 20, 5);
    // Row 2 is twice row 0, so their correlation is 1 in exact arithmetic.
    Y.row(2) = 2.0f * Y.row(0);
    const SegmentEstimate correlated = estimate(Y, {SegmentMeasure::Correlation, false, true});
    QVERIFY(correlated.matrix.allFinite());
    // Requires the computed correlation to be exactly 1: one float step lower would give about
    // 8.66 instead of FLT_MAX.
    QCOMPARE(correlated.matrix(0, 2), FLT_MAX);
    QVERIFY((correlated.matrix.diagonal().array() == 1.0f).all());
}

void TestEstimators::hammingWeights()
{
    const Eigen::VectorXd w = estimators::hammingWeights(5);
    // The weights follow 0.54 - 0.46 cos(2 pi k / 4): k = 0 gives 0.08, k = 1 gives 0.54 and k = 2
    // gives 1, then the same values backwards.
    const Eigen::VectorXd expected = (Eigen::VectorXd(5) << 0.08, 0.54, 1.0, 0.54, 0.08).finished();
    QVERIFY((w - expected).cwiseAbs().maxCoeff() < 1e-12);
    // For a single volume the divisor N - 1 of the formula is 0, so this length must yield the
    // weight 1 and not NaN.
    QCOMPARE(estimators::hammingWeights(1).size(), Eigen::Index(1));
    QCOMPARE(estimators::hammingWeights(1)[0], 1.0);
}

void TestEstimators::slidingWindows_data()
{
    QTest::addColumn<int>("volumes");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("step");
    QTest::addColumn<QVector<int>>("starts");
    QTest::newRow("step 3") << 10 << 4 << 3 << QVector<int>{0, 3, 6};
    // The last window starts at 6 and ends with volume 9, the final one. A start at 8 would need
    // volumes up to 11, and incomplete windows are left out.
    QTest::newRow("overlapping, last one flush") << 10 << 4 << 2 << QVector<int>{0, 2, 4, 6};
    QTest::newRow("whole run") << 10 << 10 << 1 << QVector<int>{0};
    // Impossible requests, here and in the two rows below, give an empty list; a step of 0 in
    // particular must not loop for ever.
    QTest::newRow("longer than the run") << 10 << 11 << 1 << QVector<int>{};
    QTest::newRow("no length") << 10 << 0 << 1 << QVector<int>{};
    QTest::newRow("no step") << 10 << 4 << 0 << QVector<int>{};
}

void TestEstimators::slidingWindows()
{
    QFETCH(int, volumes);
    QFETCH(int, length);
    QFETCH(int, step);
    QFETCH(QVector<int>, starts);
    QVector<int> found;
    for (const VolumeRange &range : estimators::slidingWindows(volumes, length, step)) {
        QCOMPARE(range.length, length);
        found.append(range.start);
    }
    QCOMPARE(found, starts);
}

void TestEstimators::windowsKeepTheirOrder()
{
    // Each window of a drifting signal has its own matrix; tapered and shared out.
    const int n = 6, T = 300;
    Eigen::MatrixXf X = reference::noise(n, T, 8);
    // Seed 1 takes on a share of seed 0 that climbs from 0 to 4.8 over 97 volumes and then drops
    // back. The correlation of the two thus differs between windows, and a result stored in the
    // wrong place would be noticed.
    for (int t = 0; t < T; ++t)
        X(1, t) += float(t % 97) * 0.05f * X(0, t);
    // Gives (300 - 40) / 5 + 1 = 53 windows, each sharing 35 volumes with the next.
    const std::vector<VolumeRange> windows = estimators::slidingWindows(T, 40, 5);
    const std::vector<SegmentEstimate> results =
        estimateRanges(X, windows, {SegmentMeasure::Correlation, false, false}, Taper::Hamming);
    QCOMPARE(results.size(), windows.size());
    // Result k must belong to window k whatever order the work finished in. The taper spans the 40
    // volumes of the window, not the whole run.
    for (std::size_t k = 0; k < windows.size(); ++k) {
        const Eigen::MatrixXd expected =
            reference::correlation(X.middleCols(windows[k].start, 40), reference::hamming(40));
        QVERIFY2(reference::largestDifference(results[k].matrix, expected) < kTolerance, qPrintable(QString::number(k)));
    }
}

void TestEstimators::emptySegmentsAreDescribed()
{
    QCOMPARE(describeEmptySegments({}, 30), QString());
    // Four entries are one more than the message spells out. They also cover the singular "1
    // volume" and an entry without a label, whose quotes are dropped; the third number of each
    // entry does not appear in the text.
    const QVector<EmptySegment> empty = {
        {1, QStringLiteral("Cue"), 21, 1, 8, Refusal::TooFewVolumes},
        {4, QStringLiteral("Rest"), 40, 5, 8, Refusal::NotMoreVolumesThanSeeds},
        {6, QString(), 60, 20, 8, Refusal::NotPositiveDefinite},
        {9, QStringLiteral("Cue"), 90, 1, 8, Refusal::TooFewVolumes},
    };
    QCOMPARE(describeEmptySegments(empty, 30),
             QStringLiteral("4 of 30 segments left empty (NaN): "
                            "index 1 \"Cue\" (1 volume, 8 seeds): fewer than 3 volumes; "
                            "index 4 \"Rest\" (5 volumes, 8 seeds): not more volumes than seeds; "
                            "index 6 (20 volumes, 8 seeds): correlation matrix not positive definite; "
                            "and 1 more."));
}

// Runs the tests without an application object, as none of them needs an event loop. The moc
// output is included after it because the class with Q_OBJECT is declared in this source file.
QTEST_APPLESS_MAIN(TestEstimators)
#include "tst_estimators.moc"
