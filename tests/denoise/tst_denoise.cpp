/*
 * Checks the removal of confounds from region time courses, from reading the confounds table,
 * through building the design matrix, to the regression itself. A fixture table of 100 rows is
 * written once and shared by the tests. The design is compared with hand-computed columns, and the
 * residuals with a separate least-squares solution. The error cases compare whole messages,
 * whichever of the two steps, readConfounds() or designMatrix(), reports them.
 */
#include "core/denoise/regression.h"

#include <Eigen/Dense>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace core::denoise;

class TestDenoise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void designColumns();
    void residualsMatchDirectLeastSquares_data();
    void residualsMatchDirectLeastSquares();
    void collinearConfoundsDoNoHarm();
    void errors_data();
    void errors();

private:
    QString writeConfounds(const QString &name, int rows);
    // One directory for the whole run, unlike a per-test one, because the fixture table is read
    // again by several tests.
    QTemporaryDir dir;
    QString confounds;
};

// Six columns as a preprocessing pipeline writes them; the derivative's
// first cell is n/a.
QString TestDenoise::writeConfounds(const QString &name, int rows)
{
    // A fixed seed repeats the same table on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<double> noise;
    QByteArray text = "csf\twhite_matter\ttrans_x\ttrans_x_derivative1\trot_z\tframewise_displacement\n";
    for (int t = 0; t < rows; ++t) {
        QStringList cells;
        for (int c = 0; c < 6; ++c) {
            // Columns 3 and 5 start with n/a. Column 0 has numbers throughout, which the residual
            // test relies on when it mixes that column into its data.
            if ((c == 3 || c == 5) && t == 0)
                cells.append(QStringLiteral("n/a"));
            else
                cells.append(QString::number(noise(random) + c * 10 + 0.01 * t * c, 'g', 17));
        }
        text += cells.join('\t').toUtf8() + '\n';
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void TestDenoise::initTestCase()
{
    confounds = writeConfounds(QStringLiteral("confounds.tsv"), 100);
}

void TestDenoise::designColumns()
{
    const core::Result<ConfoundTable> table = readConfounds(confounds);
    QVERIFY2(table.ok(), qPrintable(table.error().toString()));
    // An n/a cell is read as NaN, so it must be replaced before it enters a design.
    QVERIFY(std::isnan(table.value().values(0, 3)));
    DenoiseOptions options;
    // The patterns name trans_* before csf, yet the design keeps the order of the table, so csf is
    // column 1.
    options.confounds = QStringList({QStringLiteral("trans_*"), QStringLiteral("csf")});
    options.detrend = true;
    options.highPassHz = 0.01;
    const int volumes = 100;
    const double tr = 2.0;
    const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), options, volumes, tr);
    QVERIFY2(design.ok(), qPrintable(design.error().toString()));
    const Eigen::MatrixXd &X = design.value();
    // Intercept, csf, trans_x, trans_x_derivative1 (table order), trend, K = floor(2 * 100 * 2 * 0.01) = 4 cosines.
    QCOMPARE(X.cols(), 1 + 3 + 1 + 4);
    QCOMPARE(X.col(0), Eigen::VectorXd::Ones(volumes));
    // The mean is taken over the 99 valid cells. The n/a cell becomes 0 after centring, which
    // amounts to filling it with the column mean.
    const Eigen::VectorXd derivative = table.value().values.col(3);
    const double mean = derivative.tail(volumes - 1).mean();
    QCOMPARE(X(0, 3), 0.0);
    for (int t = 1; t < volumes; ++t)
        QVERIFY(std::fabs(X(t, 3) - (derivative(t) - mean)) < 1e-12);
    QVERIFY(std::fabs(X.col(1).sum()) < 1e-9);
    // The trend is the volume number minus its mean, so it starts at 0 - 99 / 2 = -49.5.
    QCOMPARE(X(0, 4), -49.5);
    // Cosine k is sampled at the middle of each volume, hence the 0.5; row 17 serves as an
    // arbitrary probe. The cosines follow the trend in columns 5 to 8.
    for (int k = 1; k <= 4; ++k)
        QVERIFY(std::fabs(X(17, 4 + k) - std::cos(M_PI * (17 + 0.5) * k / volumes)) < 1e-15);
}

void TestDenoise::residualsMatchDirectLeastSquares_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("detrend");
    QTest::addColumn<double>("highPass");

    QTest::newRow("intercept only") << QStringList() << false << 0.0;
    QTest::newRow("motion and tissue") << QStringList({"trans_*", "rot_?", "csf", "white_matter"}) << false << 0.0;
    // The widest case has 11 columns: intercept, 6 confounds, trend and floor(2 * 100 * 2 * 0.008)
    // = 3 cosines.
    QTest::newRow("everything") << QStringList({"*"}) << true << 0.008;
}

void TestDenoise::residualsMatchDirectLeastSquares()
{
    QFETCH(QStringList, columns);
    QFETCH(bool, detrend);
    QFETCH(double, highPass);

    const core::Result<ConfoundTable> table = readConfounds(confounds);
    QVERIFY(table.ok());
    DenoiseOptions options{columns, detrend, highPass};
    const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), options, 100, 2.0);
    QVERIFY2(design.ok(), qPrintable(design.error().toString()));
    const Eigen::MatrixXd &X = design.value();

    // Region time courses that carry some of the confounds plus a slow drift.
    std::mt19937 random(3);
    std::normal_distribution<double> noise;
    Eigen::MatrixXd Y(100, 5);
    for (int t = 0; t < 100; ++t)
        for (int r = 0; r < 5; ++r)
            Y(t, r) = 1000 + noise(random) + 0.3 * r * table.value().values(t, 0) + 0.05 * t;
    const Eigen::MatrixXd residuals = regressOut(X, Y);

    // The normal equations, solved directly in double precision.
    const Eigen::MatrixXd beta = (X.transpose() * X).ldlt().solve(X.transpose() * Y);
    const Eigen::MatrixXd direct = Y - X * beta;
    QVERIFY2((residuals - direct).cwiseAbs().maxCoeff() < 1e-8,
             qPrintable(QString::number((residuals - direct).cwiseAbs().maxCoeff())));
    // What is left is orthogonal to every column of the design.
    QVERIFY((X.transpose() * residuals).cwiseAbs().maxCoeff() < 1e-7);
}

// The added column is twice csf, so the design has 5 columns but rank 4. The span is unchanged, so
// the residuals must be too, although the coefficients are no longer unique and a plain inverse of
// the normal equations would break down.
void TestDenoise::collinearConfoundsDoNoHarm()
{
    const core::Result<ConfoundTable> table = readConfounds(confounds);
    QVERIFY(table.ok());
    const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), {QStringList({"csf", "rot_z"}), true, 0}, 100, 2.0);
    QVERIFY(design.ok());
    Eigen::MatrixXd twice(100, design.value().cols() + 1);
    twice << design.value(), 2.0 * design.value().col(1);
    const Eigen::MatrixXd Y = Eigen::MatrixXd::Random(100, 3).array() + 5.0;
    QVERIFY((regressOut(twice, Y) - regressOut(design.value(), Y)).cwiseAbs().maxCoeff() < 1e-10);
}

void TestDenoise::errors_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: the fixture
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<double>("highPass");
    QTest::addColumn<QString>("error");

    QTest::newRow("no such column") << QByteArray() << QStringList({"global_signal"}) << 0.0
                                    << "has no confound column \"global_signal\"; its columns are csf, white_matter, trans_x, trans_x_derivative1, rot_z, framewise_displacement";
    // The file itself is valid and short. readConfounds() is not told the run length, so the
    // mismatch comes to light in designMatrix().
    QTest::newRow("too short") << QByteArray("csf\n1\n2\n3\n") << QStringList({"csf"}) << 0.0
                               << "has 3 rows of confounds, but the run has 100 volumes; a confounds file has one row per volume";
    QTest::newRow("a cell that is no number") << QByteArray("csf\trot_x\n1\t2\n3\tlots\n") << QStringList({"csf"}) << 0.0
                                              << "line 3: column \"rot_x\" holds \"lots\", neither a number nor n/a";
    // floor(2 * 100 * 2 * 0.25) = 100 cosines and the intercept make 101 columns. The column count
    // must stay below the number of volumes, or no degrees of freedom would remain.
    QTest::newRow("design as wide as the run") << QByteArray() << QStringList() << 0.25
                                               << "the denoising design has 101 columns (intercept, 0 confound(s), 100 cosine(s)) for a run of 100 volumes; it needs fewer columns than volumes";
}

void TestDenoise::errors()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, columns);
    QFETCH(double, highPass);
    QFETCH(QString, error);

    QString path = confounds;
    if (!file.isEmpty()) {
        path = dir.filePath(QStringLiteral("bad.tsv"));
        // The file object closes at the end of this block, which flushes the bytes before
        // readConfounds() opens the path. Truncating matters because the rows reuse one file name.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
    }
    const core::Result<ConfoundTable> table = readConfounds(path);
    QString got;
    if (!table.ok()) {
        got = table.error().toString();
    } else {
        const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), {columns, false, highPass}, 100, 2.0);
        // Checked before error() is read, so a row that unexpectedly succeeds fails here.
        QVERIFY(!design.ok());
        got = design.error().toString();
    }
    // Messages about a file start with its path, which changes with the temporary directory. The
    // path and the two characters after it are cut off; other messages stay whole.
    if (got.startsWith(path))
        got = got.mid(path.size() + 2);
    QCOMPARE(got, error);
}

QTEST_GUILESS_MAIN(TestDenoise)
#include "tst_denoise.moc"
