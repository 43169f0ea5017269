/*
 * Checks denoising in stages: the design matrix and the regression on their own, the refusals of
 * keys and plans, and the one call that goes from keys and a table to cleaned series. Numerical
 * results are compared with sums worked out separately in the tests, refusals with their texts.
 * initTestCase() runs first and writes a confounds table of 100 volumes into a temporary
 * directory; most slots read it, and those that need another table write their own file beside it.
 * Slots ending in _data fill the rows for the slot of the same name.
 */
#include "core/denoisekeys.h"
#include "core/denoising.h"
#include "core/denoise/regression.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <Eigen/Dense>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace core::denoise;

namespace {

// Sets the three fields that the regression tests vary and leaves the others at their defaults.
DenoiseOptions optionsOf(const QStringList &columns, bool detrend, double highPassHz)
{
    DenoiseOptions options;
    options.confounds = columns;
    options.detrend = detrend;
    options.highPassHz = highPassHz;
    return options;
}

} // namespace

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
    void planErrors_data();
    void planErrors();
    void keyErrors_data();
    void keyErrors();
    void denoiseWithKeysAsTheStudyFile();

private:
    QString writeConfounds(const QString &name, int rows);
    // Removed with the files in it when the test object is destroyed.
    QTemporaryDir dir;
    // The path of the shared table, not its contents; the tests parse it anew.
    QString confounds;
};

// Six columns as a preprocessing pipeline writes them; the derivative's
// first cell is n/a.
QString TestDenoise::writeConfounds(const QString &name, int rows)
{
    // A fixed seed gives the same table on each run. Standard libraries may still draw different
    // normal values from it, so the tests must not depend on particular cells.
    std::mt19937 random(7);
    std::normal_distribution<double> noise;
    QByteArray text = "csf\twhite_matter\ttrans_x\ttrans_x_derivative1\trot_z\tframewise_displacement\n";
    for (int t = 0; t < rows; ++t) {
        QStringList cells;
        // Each column gets its own level and slope: column 4 lies around 40 at the first volume
        // and around 42 at volume 50, while column 0 is noise alone.
        for (int c = 0; c < 6; ++c) {
            // The derivative and the displacement compare a volume with the one before it, which
            // the first volume does not have.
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
    // The reader keeps n/a as NaN; filling the gap is left to designMatrix().
    QVERIFY(std::isnan(table.value().values(0, 3)));
    DenoiseOptions options;
    // The wildcard matches trans_x and its derivative. csf is asked for last but comes first in
    // the design, which keeps the order of the table.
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
    const Eigen::VectorXd derivative = table.value().values.col(3);
    // The mean is taken over the 99 volumes that have a value, as the NaN in the first would spoil
    // it.
    const double mean = derivative.tail(volumes - 1).mean();
    // The missing cell becomes 0, which after centring is the column's mean, so it does not pull
    // the fit either way.
    QCOMPARE(X(0, 3), 0.0);
    for (int t = 1; t < volumes; ++t)
        QVERIFY(std::fabs(X(t, 3) - (derivative(t) - mean)) < 1e-12);
    // Confounds are centred, so their sum vanishes but for rounding and the intercept alone
    // carries the level.
    QVERIFY(std::fabs(X.col(1).sum()) < 1e-9);
    // The trend is the volume number less its mean: (0 + 99) / 2 = 49.5, so the first entry is
    // -49.5.
    QCOMPARE(X(0, 4), -49.5);
    // Cosine k sits in column 4 + k, after the intercept, three confounds and the trend. One row
    // off the centre is enough to tell frequency, phase and scale apart.
    for (int k = 1; k <= 4; ++k)
        QVERIFY(std::fabs(X(17, 4 + k) - std::cos(M_PI * (17 + 0.5) * k / volumes)) < 1e-15);
}

void TestDenoise::residualsMatchDirectLeastSquares_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("detrend");
    QTest::addColumn<double>("highPass");

    // With nothing but the intercept, the residuals are the series less their means.
    QTest::newRow("intercept only") << QStringList() << false << 0.0;
    // The question mark stands for one character, so "rot_?" finds rot_z.
    QTest::newRow("motion and tissue") << QStringList({"trans_*", "rot_?", "csf", "white_matter"}) << false << 0.0;
    // All six columns, the trend and floor(2 * 100 * 2 * 0.008) = 3 cosines make 11 columns with
    // the intercept.
    QTest::newRow("everything") << QStringList({"*"}) << true << 0.008;
}

void TestDenoise::residualsMatchDirectLeastSquares()
{
    QFETCH(QStringList, columns);
    QFETCH(bool, detrend);
    QFETCH(double, highPass);

    const core::Result<ConfoundTable> table = readConfounds(confounds);
    QVERIFY(table.ok());
    const DenoiseOptions options = optionsOf(columns, detrend, highPass);
    const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), options, 100, 2.0);
    QVERIFY2(design.ok(), qPrintable(design.error().toString()));
    const Eigen::MatrixXd &X = design.value();

    // Region time courses that carry some of the confounds plus a slow drift.
    std::mt19937 random(3);
    std::normal_distribution<double> noise;
    Eigen::MatrixXd Y(100, 5);
    // Region 0 carries no csf and region 4 carries 1.2 times csf, so the fit must differ by
    // region. The drift reaches 4.95 at the last volume.
    for (int t = 0; t < 100; ++t)
        for (int r = 0; r < 5; ++r)
            Y(t, r) = 1000 + noise(random) + 0.3 * r * table.value().values(t, 0) + 0.05 * t;
    const Eigen::MatrixXd residuals = regressOut(X, Y);

    // The normal equations, solved directly in double precision.
    const Eigen::MatrixXd beta = (X.transpose() * X).ldlt().solve(X.transpose() * Y);
    // This route shares only X and Y with regressOut(), so agreement is not built in.
    const Eigen::MatrixXd direct = Y - X * beta;
    // The tolerance is absolute; on values near 1000 it amounts to about 1e-11 of the signal.
    QVERIFY2((residuals - direct).cwiseAbs().maxCoeff() < 1e-8,
             qPrintable(QString::number((residuals - direct).cwiseAbs().maxCoeff())));
    // What is left is orthogonal to every column of the design.
    QVERIFY((X.transpose() * residuals).cwiseAbs().maxCoeff() < 1e-7);
}

void TestDenoise::collinearConfoundsDoNoHarm()
{
    const core::Result<ConfoundTable> table = readConfounds(confounds);
    QVERIFY(table.ok());
    const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), optionsOf({"csf", "rot_z"}, true, 0), 100, 2.0);
    QVERIFY(design.ok());
    Eigen::MatrixXd twice(100, design.value().cols() + 1);
    // The extra column is twice the csf column. It adds no new direction, so the residuals must
    // stay as they were, although the normal equations of this wider design are singular.
    twice << design.value(), 2.0 * design.value().col(1);
    // Random() lies between -1 and 1, so these values lie between 4 and 6 and have a mean to
    // remove.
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
    // The table reads without error, because the reader is not told the run length; designMatrix()
    // finds the mismatch.
    QTest::newRow("too short") << QByteArray("csf\n1\n2\n3\n") << QStringList({"csf"}) << 0.0
                               << "has 3 rows of confounds, but the run has 100 volumes; a confounds file has one row per volume";
    QTest::newRow("a cell that is no number") << QByteArray("csf\trot_x\n1\t2\n3\tlots\n") << QStringList({"csf"}) << 0.0
                                              << "line 3: column \"rot_x\" holds \"lots\", neither a number nor n/a";
    // The cosines number floor(2 * 100 * 2 * 0.25) = 100, and the intercept makes 101 columns for
    // 100 volumes.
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
    // An empty file cell keeps the path of the shared table.
    if (!file.isEmpty()) {
        path = dir.filePath(QStringLiteral("bad.tsv"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
    }
    const core::Result<ConfoundTable> table = readConfounds(path);
    QString got;
    // A refusal may come from the reader or from the design. The first one met is compared, so a
    // row need not say which stage it expects.
    if (!table.ok()) {
        got = table.error().toString();
    } else {
        const core::Result<Eigen::MatrixXd> design = designMatrix(&table.value(), optionsOf(columns, false, highPass), 100, 2.0);
        QVERIFY(!design.ok());
        got = design.error().toString();
    }
    // The temporary directory differs from run to run, so the path and the ": " after it, two
    // characters, are cut off. Messages that do not start with the path are compared whole.
    if (got.startsWith(path))
        got = got.mid(path.size() + 2);
    QCOMPARE(got, error);
}

// The refusals of a plan: each names the file (or none, for the run) and
// the column at fault. The fixture table has csf, white_matter, trans_x,
// trans_x_derivative1, rot_z and framewise_displacement over 100 rows.
void TestDenoise::planErrors_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("file"); // empty: the fixture table
    QTest::addColumn<bool>("inTable");    // the error names the table
    QTest::addColumn<QString>("error");

    // The fixture has trans_x and its derivative but not the squared term, which the message
    // names.
    QTest::newRow("strategy column missing") << QByteArray(R"({"strategy": "36p"})") << QByteArray() << true
                                             << "needs column \"trans_x_power2\" (motion full), which the file lacks";
    QTest::newRow("compcor without components") << QByteArray(R"({"compcor": "temporal"})") << QByteArray() << true
                                                << "has no t_comp_cor_* column, which CompCor needs";
    // Five of the six motion columns are absent, so the displacement can be neither read nor
    // computed.
    QTest::newRow("FD missing, no motion columns")
        << QByteArray(R"({"fd_threshold": 0.5})") << QByteArray("csf\ttrans_x\n1\t0\n2\t0\n3\t0\n4\t0\n") << true
        << "has no column \"framewise_displacement\" and lacks the motion columns trans_y, trans_z, rot_x, rot_y, rot_z "
           "to compute it from; censoring by FD needs one or the other";
    QTest::newRow("DVARS column missing") << QByteArray(R"({"std_dvars_threshold": 1.5})") << QByteArray() << true
                                          << "needs column \"std_dvars\" (the standardised DVARS) for the DVARS "
                                             "threshold, which the file lacks";
    // The fixture's displacements lie around 50, far above 0.001. Only the first volume, whose
    // cell is n/a, escapes censoring, hence the 1 in the message.
    QTest::newRow("no volumes left") << QByteArray(R"({"fd_threshold": 0.001, "confounds": ["csf"]})") << QByteArray()
                                     << true
                                     << "censoring leaves 1 of the run's 100 volumes; at least 3 are needed (raise the "
                                        "thresholds or lower the neighbours and the segment length)";
    // The run is planned with a TR of 2 s, so the limit is 1 / (2 * 2) = 0.25 Hz.
    QTest::newRow("low-pass above Nyquist") << QByteArray(R"({"low_pass_hz": 0.3})") << QByteArray() << false
                                            << "the low-pass cut-off 0.3 Hz lies at or above the run's Nyquist frequency "
                                               "0.25 Hz (1 / (2 TR), TR 2 s)";
    // The two lines repeated 25 times give 50 volumes. Padding of 51 at each end needs at least
    // 52.
    QTest::newRow("run too short for the Butterworth")
        << QByteArray(R"({"high_pass_hz": 0.01, "low_pass_hz": 0.1, "filter": "butterworth", "filter_order": 8})")
        << QByteArray("csf\n" + QByteArray("1\n2\n").repeated(25)) << false
        << "the run's 50 volumes are too few for the Butterworth filter of order 8: its forward-backward pass pads "
           "each end with 51 volumes and needs more than that";
    // The table is written without a JSON file beside it, so the variance shares that the rule
    // needs cannot be found.
    QTest::newRow("50 % without the sidecar") << QByteArray(R"({"compcor": "anat", "n_compcor": "50%"})")
                                              << QByteArray("a_comp_cor_00\n1\n2\n3\n4\n") << false
                                              << "the confounds table's JSON sidecar is missing; the 50 % variance rule of "
                                                 "CompCor reads it";
}

void TestDenoise::planErrors()
{
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, file);
    QFETCH(bool, inTable);
    QFETCH(QString, error);
    QString path = confounds;
    int volumes = 100;
    if (!file.isEmpty()) {
        path = dir.filePath(QStringLiteral("plan.tsv"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        // One line is the header: 5 line ends make 4 volumes. Matching the run length to the table
        // keeps the row-count refusal from coming first.
        volumes = file.count('\n') - 1;
    }
    const core::Result<ConfoundTable> table = readConfounds(path);
    QVERIFY2(table.ok(), qPrintable(table.error().toString()));
    DenoiseOptions options;
    const QVector<KeyProblem> problems = readDenoiseKeys(QJsonDocument::fromJson(keys).object(), &options);
    // The keys must be acceptable in themselves, so that the refusal can come from planDenoising()
    // alone.
    QVERIFY(problems.isEmpty());
    const core::Result<Plan> plan = planDenoising(&table.value(), options, volumes, 2.0);
    QVERIFY(!plan.ok());
    // Where inTable is false, the error's file is left unchecked.
    if (inTable)
        QCOMPARE(plan.error().file, path);
    // The reason comes without the file's path, so nothing has to be cut off as in errors().
    QCOMPARE(plan.error().reason, error);
}

// These refusals need no table and no series: readDenoiseKeys() finds them in the keys alone.
void TestDenoise::keyErrors_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FD threshold out of range") << QByteArray(R"({"fd_threshold": 12})") << "fd_threshold"
                                               << "expected a framewise displacement from 0 (none) to 10 mm, such as 0.5";
    QTest::newRow("negative DVARS threshold") << QByteArray(R"({"std_dvars_threshold": -1})") << "std_dvars_threshold"
                                              << "expected a standardised DVARS from 0 (none) to 100, such as 1.5";
    QTest::newRow("unknown strategy") << QByteArray(R"({"strategy": "24p"})") << "strategy"
                                      << "expected one of \"simple\", \"scrubbing\", \"compcor\", \"aroma\", \"36p\"";
    // The valid threshold is there so that the complaint is about the fraction, not about a
    // censoring key without a threshold, as in the next row.
    QTest::newRow("scrub length a fraction") << QByteArray(R"({"fd_threshold": 0.5, "scrub": 2.5})") << "scrub"
                                             << "expected a whole number of volumes from 0 to 100: the shortest run of "
                                                "kept volumes";
    QTest::newRow("neighbours without a threshold") << QByteArray(R"({"censor_after": 2})") << "censor_after"
                                                    << "applies to censoring only; give an FD threshold or a "
                                                       "standardised DVARS threshold too";
    // The cut-off and the filter are valid, which leaves the order, one above its limit, as the
    // only fault.
    QTest::newRow("filter order too high") << QByteArray(R"({"high_pass_hz": 0.01, "filter": "butterworth", "filter_order": 9})")
                                           << "filter_order" << "expected a whole number from 1 to 8";
    // Each cut-off would do by itself; their order is refused, and the high-pass key is the one
    // named.
    QTest::newRow("band-pass upside down") << QByteArray(R"({"high_pass_hz": 0.1, "low_pass_hz": 0.01})") << "high_pass_hz"
                                           << "a band-pass needs the high-pass cut-off below the low-pass cut-off";
    // Tests the open end of the range: 0 is refused while 1 would be allowed.
    QTest::newRow("share of 0") << QByteArray(R"({"fd_threshold": 0.5, "max_censored_share": 0})") << "max_censored_share"
                                << "expected a share above 0 and at most 1, such as 0.5";
    QTest::newRow("n_compcor without compcor") << QByteArray(R"({"n_compcor": 5})") << "n_compcor"
                                               << "applies to CompCor only; choose CompCor components too";
}

void TestDenoise::keyErrors()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    DenoiseOptions options;
    const QVector<KeyProblem> problems = readDenoiseKeys(QJsonDocument::fromJson(keys).object(), &options);
    QVERIFY(!problems.isEmpty());
    // Further problems may follow; the first is the one users of the list report.
    QCOMPARE(problems.first().key, key);
    QCOMPARE(problems.first().reason, reason);
}

// The front ends' one call: the study file's keys on a block, its words for
// a key out of range, the file named for a table that is not there; the
// censored volume leaves the fit, which a direct least squares on the kept
// volumes reproduces at every volume.
void TestDenoise::denoiseWithKeysAsTheStudyFile()
{
    constexpr int T = 60;
    std::mt19937 random(11);
    std::normal_distribution<double> noise;
    QByteArray text = "trans_x\tframewise_displacement\n";
    Eigen::VectorXd motion(T);
    for (int t = 0; t < T; ++t) {
        motion(t) = noise(random);
        // Volume 20 alone exceeds the threshold of 0.5 used below. The first volume's n/a must not
        // count as motion. Writing 17 digits makes the file hold exactly the numbers kept in
        // motion.
        text += QByteArray::number(motion(t), 'g', 17) + '\t' + (t == 0 ? QByteArray("n/a") : t == 20 ? "0.9" : "0.1") + '\n';
    }
    const QString path = dir.filePath(QStringLiteral("keys.tsv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    // Closed here so that the text is on disk before denoiseWithKeys() reads the file.
    file.close();
    Eigen::MatrixXd Y(T, 3);
    // The jump of 40 at volume 20 would shift the fit visibly if that volume were not left out.
    for (int t = 0; t < T; ++t)
        for (int r = 0; r < 3; ++r)
            Y(t, r) = 500 + noise(random) + (r + 1) * motion(t) + 0.02 * r * t + (t == 20 ? 40 : 0);
    const QJsonObject keys{{"confounds", QJsonArray{"trans_x"}}, {"detrend", true}, {"fd_threshold", 0.5}};
    const core::Result<Denoised> done = denoiseWithKeys(Y, keys, path, 2.0);
    QVERIFY2(done.ok(), qPrintable(done.error().toString()));
    QCOMPARE(done.value().kept.size(), std::size_t(T));
    for (int t = 0; t < T; ++t)
        QCOMPARE(int(done.value().kept[std::size_t(t)]), t == 20 ? 0 : 1);
    // The record counts volumes from 1, so index 20 appears as 21.
    QCOMPARE(done.value().record.value("censored_volumes").toArray(), QJsonArray{21});

    // Motion and time are not centred here, unlike in the design. With an intercept present both
    // versions span the same space, so the residuals agree.
    Eigen::MatrixXd X(T, 3);
    for (int t = 0; t < T; ++t)
        X.row(t) << 1.0, motion(t), double(t);
    Eigen::MatrixXd keptX(T - 1, 3), keptY(T - 1, 3);
    // k moves on for kept volumes only: from volume 21 on, row t goes to row t - 1.
    for (int t = 0, k = 0; t < T; ++t) {
        if (t == 20)
            continue;
        keptX.row(k) = X.row(t);
        keptY.row(k++) = Y.row(t);
    }
    const Eigen::MatrixXd beta = keptX.colPivHouseholderQr().solve(keptY);
    // The weights come from 59 volumes but are applied to all 60, so the censored volume gets a
    // residual as well.
    const Eigen::MatrixXd direct = Y - X * beta;
    QVERIFY2((done.value().series - direct).cwiseAbs().maxCoeff() < 1e-9,
             qPrintable(QString::number((done.value().series - direct).cwiseAbs().maxCoeff())));

    // Censoring alone: the kept volumes less their mean, and no regressor to fit.
    const core::Result<Denoised> censoredOnly = denoiseWithKeys(Y, QJsonObject{{"fd_threshold", 0.5}}, path, 2.0);
    QVERIFY2(censoredOnly.ok(), qPrintable(censoredOnly.error().toString()));
    // The mean leaves out volume 20, whose jump would raise it by about 40 / 60 = 0.67.
    const Eigen::RowVectorXd keptMean = keptY.colwise().mean();
    for (int t = 0; t < T; ++t)
        QVERIFY(((censoredOnly.value().series.row(t) - (Y.row(t) - keptMean)).cwiseAbs().maxCoeff()) < 1e-9);

    // A refused key is reported under its own name, without a file in front.
    const core::Result<Denoised> outOfRange = denoiseWithKeys(Y, QJsonObject{{"fd_threshold", 12}}, path, 2.0);
    QVERIFY(!outOfRange.ok());
    QCOMPARE(outOfRange.error().toString(),
             QStringLiteral("fd_threshold: expected a framewise displacement from 0 (none) to 10 mm, such as 0.5"));
    // The keys are the valid ones from above, so the missing table is the only cause left.
    const core::Result<Denoised> missing = denoiseWithKeys(Y, keys, dir.filePath(QStringLiteral("gone.tsv")), 2.0);
    QVERIFY(!missing.ok());
    QVERIFY2(missing.error().file.endsWith(QStringLiteral("gone.tsv")), qPrintable(missing.error().toString()));
    // Keys that need confound columns are refused when no table is given, rather than dropped in
    // silence.
    const core::Result<Denoised> noTable = denoiseWithKeys(Y, keys, QString(), 2.0);
    QVERIFY(!noTable.ok());
    QVERIFY2(noTable.error().reason.contains(QStringLiteral("no confounds file is given")),
             qPrintable(noTable.error().toString()));
}

// Nothing here draws or shows a widget, so a core application is enough.
QTEST_GUILESS_MAIN(TestDenoise)
#include "tst_denoise.moc"
