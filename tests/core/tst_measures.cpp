/*
 * Checks the correlation and partial correlation matrices computed from a matrix with one row per
 * seed and one column per volume. Small hand-made rows have known results, while generated noise
 * is compared with a plain reference: pairwise Pearson coefficients in double precision, or the
 * textbook formula for three seeds. Rows without variance must give NaN, and partial correlation
 * must pass it on. Results are compared within tolerances, as rounding depends on the order of the
 * arithmetic.
 */
#include "core/measures.h"

#include <QTest>

#include <cmath>
#include <random>

// Needed for matrices as columns of the data tables.
Q_DECLARE_METATYPE(Eigen::MatrixXf)

namespace {

// The first row sets the number of columns, so the list must not be empty and no later row may be
// longer.
Eigen::MatrixXf rows(std::initializer_list<std::initializer_list<float>> values)
{
    Eigen::MatrixXf X(Eigen::Index(values.size()), Eigen::Index(values.begin()->size()));
    Eigen::Index r = 0;
    for (const auto &row : values) {
        Eigen::Index c = 0;
        for (float v : row)
            X(r, c++) = v;
        ++r;
    }
    return X;
}

// The fixed seed makes a run repeatable: equal arguments give the same matrix with the same
// standard library.
Eigen::MatrixXf noise(int n, int T, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    Eigen::MatrixXf X(n, T);
    for (Eigen::Index i = 0; i < X.size(); ++i)
        X.data()[i] = normal(rng);
    // Shared component and offsets, so that the rows correlate and are not centred.
    for (int t = 0; t < T; ++t) {
        // The shared part has weight 0 for rows 0, 3, 6, then 0.3 and 0.6 for the two rows after
        // each. The offset grows by 100 per row, so row 5 lies around 500.
        const float common = normal(rng);
        for (int r = 0; r < n; ++r)
            X(r, t) += 0.3f * float(r % 3) * common + 100.0f * float(r);
    }
    return X;
}

// Pearson coefficient of two rows in double precision, pair by pair.
double pearson(const Eigen::MatrixXf &X, int i, int j)
{
    const Eigen::VectorXd x = X.row(i).transpose().cast<double>();
    const Eigen::VectorXd y = X.row(j).transpose().cast<double>();
    const Eigen::VectorXd xc = x.array() - x.mean();
    const Eigen::VectorXd yc = y.array() - y.mean();
    // The 1/n factors of covariance and deviations cancel, so the centred vectors can be used
    // directly. A constant row would give 0/0.
    return xc.dot(yc) / (xc.norm() * yc.norm());
}

} // namespace

class TestMeasures : public QObject
{
    Q_OBJECT

private slots:
    void correlationOfLines_data();
    void correlationOfLines();
    void correlationMatchesPairwisePearson_data();
    void correlationMatchesPairwisePearson();
    void undefinedRowsGiveNaN_data();
    void undefinedRowsGiveNaN();
    void partialCorrelationOfTwoSeeds();
    void partialCorrelationOfThreeSeeds();
    void partialCorrelationPassesNaN();
};

void TestMeasures::correlationOfLines_data()
{
    QTest::addColumn<Eigen::MatrixXf>("X");
    QTest::addColumn<float>("offDiagonal");
    QTest::newRow("proportional") << rows({{1, 2, 3, 4}, {2, 4, 6, 8}}) << 1.0f;
    QTest::newRow("reversed") << rows({{1, 2, 3, 4}, {4, 3, 2, 1}}) << -1.0f;
    // The second row is 1000 + 2x: 0.5 becomes 1001 and -1 becomes 998. Neither offset nor
    // positive scale may change the coefficient.
    QTest::newRow("shifted and scaled") << rows({{0.5f, -1, 7, 2}, {1001, 998, 1014, 1004}}) << 1.0f;
}

void TestMeasures::correlationOfLines()
{
    QFETCH(Eigen::MatrixXf, X);
    QFETCH(float, offDiagonal);
    const Eigen::MatrixXf R = computeCorrelation(X);
    QCOMPARE(R.rows(), Eigen::Index(2));
    QCOMPARE(R.cols(), Eigen::Index(2));
    QVERIFY(std::abs(R(0, 1) - offDiagonal) < 1e-6f);
    QVERIFY(std::abs(R(1, 0) - offDiagonal) < 1e-6f);
    QVERIFY(std::abs(R(0, 0) - 1.0f) < 1e-6f);
    QVERIFY(std::abs(R(1, 1) - 1.0f) < 1e-6f);
}

void TestMeasures::correlationMatchesPairwisePearson_data()
{
    QTest::addColumn<int>("seeds");
    QTest::addColumn<int>("volumes");
    QTest::newRow("10 x 240") << 10 << 240;
    // Odd numbers of volumes, here 37 and below 821, leave a remainder whatever the vector width.
    QTest::newRow("odd sizes") << 7 << 37;
    QTest::newRow("fewer volumes than a vector") << 5 << 3;
    QTest::newRow("shared between threads") << 100 << 821;
}

void TestMeasures::correlationMatchesPairwisePearson()
{
    QFETCH(int, seeds);
    QFETCH(int, volumes);
    const Eigen::MatrixXf X = noise(seeds, volumes, 5);
    const Eigen::MatrixXf R = computeCorrelation(X);
    for (int i = 0; i < seeds; ++i) {
        for (int j = 0; j < seeds; ++j) {
            // The reference reads the same float matrix, so the tolerance covers only the error of
            // the computation, not that of storing the values.
            QVERIFY2(std::abs(double(R(i, j)) - pearson(X, i, j)) < 2e-5,
                     qPrintable(QString("(%1, %2): %3 vs %4").arg(i).arg(j).arg(double(R(i, j))).arg(pearson(X, i, j))));
            // Each entry is its own computation: equal up to rounding only.
            QVERIFY(std::abs(R(i, j) - R(j, i)) < 1e-6f);
        }
    }
}

// constantRow is the row without variance; -1 means that every entry is undefined.
void TestMeasures::undefinedRowsGiveNaN_data()
{
    QTest::addColumn<Eigen::MatrixXf>("X");
    QTest::addColumn<int>("constantRow");
    QTest::newRow("constant row") << rows({{1, 2, 3, 5}, {7, 7, 7, 7}, {3, 1, 4, 1}}) << 1;
    // With one volume each row equals its own mean, so nothing is left after centring.
    QTest::newRow("single volume") << rows({{1}, {2}, {3}}) << -1;
}

void TestMeasures::undefinedRowsGiveNaN()
{
    QFETCH(Eigen::MatrixXf, X);
    QFETCH(int, constantRow);
    const Eigen::MatrixXf R = computeCorrelation(X);
    for (int i = 0; i < R.rows(); ++i) {
        for (int j = 0; j < R.cols(); ++j) {
            // The diagonal is included: a constant row has no defined correlation even with
            // itself.
            const bool undefined = constantRow < 0 || i == constantRow || j == constantRow;
            QVERIFY2(std::isnan(R(i, j)) == undefined, qPrintable(QString("(%1, %2)").arg(i).arg(j)));
        }
    }
}

void TestMeasures::partialCorrelationOfTwoSeeds()
{
    const Eigen::MatrixXf X = noise(2, 50, 9);
    const Eigen::MatrixXf R = computeCorrelation(X);
    const Eigen::MatrixXf Q = computePartialCorrelation(X);
    // With two seeds there is no third one to control for, so the partial correlation equals the
    // plain one.
    QVERIFY(std::abs(Q(0, 1) - R(0, 1)) < 1e-5f);
    QVERIFY(std::abs(Q(1, 0) - R(1, 0)) < 1e-5f);
    // The diagonal of the partial correlation matrix is -1, not 1 as in the correlation matrix.
    QVERIFY(std::abs(Q(0, 0) + 1.0f) < 1e-6f);
    QVERIFY(std::abs(Q(1, 1) + 1.0f) < 1e-6f);
}

void TestMeasures::partialCorrelationOfThreeSeeds()
{
    // First-order partial correlation: r_xy.z = (r_xy - r_xz r_yz) / sqrt((1 - r_xz^2)(1 - r_yz^2)).
    const Eigen::MatrixXf X = noise(3, 120, 11);
    const Eigen::MatrixXd R = computeCorrelation(X).cast<double>();
    const Eigen::MatrixXf Q = computePartialCorrelation(X);
    // Here x, y and z are seeds 0, 1 and 2. The formula runs in double precision so that it adds
    // little error of its own.
    const double expected = (R(0, 1) - R(0, 2) * R(1, 2)) / std::sqrt((1 - R(0, 2) * R(0, 2)) * (1 - R(1, 2) * R(1, 2)));
    QVERIFY2(std::abs(double(Q(0, 1)) - expected) < 1e-4, qPrintable(QString::number(double(Q(0, 1)))));
    QVERIFY(std::abs(Q(2, 2) + 1.0f) < 1e-5f);
}

void TestMeasures::partialCorrelationPassesNaN()
{
    const Eigen::MatrixXf Q = computePartialCorrelation(rows({{1, 2, 3, 5}, {7, 7, 7, 7}, {3, 1, 4, 1}}));
    QCOMPARE(Q.rows(), Eigen::Index(3));
    QCOMPARE(Q.cols(), Eigen::Index(3));
    // Requires the matrix to keep its size and to show the undefined row. How far NaN spreads
    // beyond entry (1,1) is left open.
    QVERIFY(!Q.allFinite());
    QVERIFY(std::isnan(Q(1, 1)));
}

QTEST_APPLESS_MAIN(TestMeasures)
#include "tst_measures.moc"
