/*
 * Checks geometricMean and tangentSpace against values worked out here by a second route: the
 * midpoint formula for two matrices, element-wise roots for diagonal ones, and Schur-Parlett
 * logarithms for the tangent vectors. The mean tests stay in double and use tight bounds; the
 * tangent test feeds float matrices and allows more difference. The refused inputs come as table
 * rows that share one body, which builds the matrices, spoils one where the row says so, and looks
 * for a phrase in the error's reason.
 */
#include "core/estimators/estimators.h"
#include "core/estimators/tangent.h"
#include "references.h"

#include <QTest>

#include <unsupported/Eigen/MatrixFunctions>

using namespace estimators;

namespace {

// Covariances of the test fixtures: symmetric positive definite, unlike one another.
Eigen::MatrixXd covarianceOf(int seeds, int volumes, unsigned seed)
{
    // Positive definite only with more volumes than seeds, as in 5 by 30; the singular case below
    // therefore goes round this helper.
    return reference::covariance(reference::noise(seeds, volumes, seed), reference::unitWeights(volumes));
}

// Schur-Parlett matrix functions (Eigen's unsupported module), independent of the eigen-decompositions
// the library uses.
Eigen::MatrixXd sqrtm(const Eigen::MatrixXd &A)
{
    return A.sqrt();
}

Eigen::MatrixXd logm(const Eigen::MatrixXd &A)
{
    return A.log();
}

// Frobenius norm of the difference over that of b, so b is the expected value and must not be
// zero.
double relative(const Eigen::MatrixXd &a, const Eigen::MatrixXd &b)
{
    return (a - b).norm() / b.norm();
}

} // namespace

class TestTangent : public QObject
{
    Q_OBJECT

private slots:
    void meanOfTwoIsTheirMidpoint();
    void meanOfCommutingMatrices();
    void tangentVectorsAtTheMean();
    void refusedInputs_data();
    void refusedInputs();
};

void TestTangent::meanOfTwoIsTheirMidpoint()
{
    // For two matrices the mean is the geodesic midpoint A^1/2 (A^-1/2 B A^-1/2)^1/2 A^1/2.
    const Eigen::MatrixXd A = covarianceOf(5, 30, 1), B = covarianceOf(5, 30, 2);
    // The same inverse root stands on both sides of B, which keeps the product symmetric positive
    // definite and its square root real.
    const Eigen::MatrixXd a = sqrtm(A), ai = a.inverse();
    const Eigen::MatrixXd midpoint = a * sqrtm(ai * B * ai) * a;
    const core::Result<GeometricMean> mean = geometricMean({A, B});
    // A failed check leaves the test function here, so value() is not reached on an error.
    QVERIFY2(mean.ok(), qPrintable(mean.error().reason));
    QVERIFY2(relative(mean.value().mean, midpoint) < 1e-8, qPrintable(QString::number(relative(mean.value().mean, midpoint))));
    QVERIFY(mean.value().gradientNorm <= kGeometricMeanTolerance);
    QVERIFY(mean.value().iterations > 0);
}

void TestTangent::meanOfCommutingMatrices()
{
    // Diagonal matrices: the mean is the element-wise geometric mean, reached in one step.
    const Eigen::Vector3d a(1.0, 4.0, 0.5), b(9.0, 1.0, 2.0), c(3.0, 2.0, 8.0);
    const core::Result<GeometricMean> mean =
        geometricMean({a.asDiagonal().toDenseMatrix(), b.asDiagonal().toDenseMatrix(), c.asDiagonal().toDenseMatrix()});
    QVERIFY(mean.ok());
    // By hand: cube roots of 1*9*3 = 27, 4*1*2 = 8 and 0.5*2*8 = 8, so the diagonal is 3, 2, 2.
    const Eigen::Vector3d expected = (a.array() * b.array() * c.array()).pow(1.0 / 3.0);
    QVERIFY(relative(mean.value().mean, expected.asDiagonal().toDenseMatrix()) < 1e-12);
}

void TestTangent::tangentVectorsAtTheMean()
{
    std::vector<Eigen::MatrixXf> covariances;
    for (unsigned s = 0; s < 4; ++s)
        covariances.push_back(covarianceOf(7, 40, 10 + s).cast<float>());
    const core::Result<TangentSpace> space = tangentSpace(covariances);
    QVERIFY2(space.ok(), qPrintable(space.error().reason));
    QCOMPARE(space.value().vectors.size(), covariances.size());

    const Eigen::MatrixXd M = space.value().reference.mean;
    // M^-1/2 on both sides maps the mean itself to the identity, whose logarithm is zero.
    const Eigen::MatrixXd whitening = sqrtm(M).inverse();
    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(7, 7);
    for (std::size_t s = 0; s < covariances.size(); ++s) {
        // Starts from the float values the library was given, so the rounding of the cast is in
        // both results.
        const Eigen::MatrixXd C = covariances[s].cast<double>();
        const Eigen::MatrixXd expected = logm(whitening * C * whitening);
        const Eigen::MatrixXf &T = space.value().vectors[s];
        QVERIFY2(reference::largestDifference(T, expected) < 1e-5, qPrintable(QString::number(s)));
        QVERIFY(reference::exactlySymmetric(T));
        // Adds the reference logarithms, not the library's float vectors, so the balance below
        // tests the mean alone, in double.
        sum += expected;
    }
    // The mean is where the tangent vectors balance.
    QVERIFY(sum.norm() < 1e-8);
}

void TestTangent::refusedInputs_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("mixedSizes");
    QTest::addColumn<bool>("singular");
    QTest::addColumn<QString>("reason");
    QTest::newRow("none") << 0 << false << false << "no covariance matrix";
    QTest::newRow("mixed sizes") << 3 << true << false << "differ in size";
    QTest::newRow("singular") << 3 << false << true << "not positive definite";
}

void TestTangent::refusedInputs()
{
    QFETCH(int, inputs);
    QFETCH(bool, mixedSizes);
    QFETCH(bool, singular);
    QFETCH(QString, reason);
    std::vector<Eigen::MatrixXf> covariances;
    // Only the second matrix gets the odd size: 4, 5, 4. With no inputs the list stays empty.
    for (int s = 0; s < inputs; ++s)
        covariances.push_back(covarianceOf(mixedSizes && s == 1 ? 5 : 4, 30, unsigned(s)).cast<float>());
    if (singular) {
        // Covariance of 3 volumes for 4 seeds: rank 2.
        covariances[1] = reference::covariance(reference::noise(4, 3, 9), reference::unitWeights(3)).cast<float>();
    }
    const core::Result<TangentSpace> space = tangentSpace(covariances);
    QVERIFY(!space.ok());
    QVERIFY2(space.error().reason.contains(reason), qPrintable(space.error().reason));
}

QTEST_APPLESS_MAIN(TestTangent)
#include "tst_tangent.moc"
