/*
 * Plans and applies the regression that takes confounds, trend and unwanted frequencies out of a
 * run's time courses. planDenoising checks the options, picks the columns, censors volumes and
 * reduces the design to an operator; applyPlan then needs only the Plan and the series, so one
 * plan can serve several sets of series from the same run. The Plan carries the mask and the
 * filter sections because the data must be interpolated, filtered and centred exactly as the
 * regressors were. The weights are estimated on the kept volumes, but the fit is subtracted at
 * every volume. denoiseSeries runs both steps.
 */
#include "core/denoise/denoiser.h"

#include "core/denoise/censoring.h"
#include "core/denoise/strategy.h"

#include "tessela/threads.h"

#include <Eigen/QR>

#include <cblas.h>

#include <QSet>

#include <cmath>

namespace core::denoise {
namespace {

// As the estimators refuse shorter segments.
constexpr int FewestKeptVolumes = 3;

// One part that is set is enough, even when the strategy has no name. nonSteadyState does not
// count: alone it asks for no table, and planDenoising applies it when a table is there.
bool strategyChosen(const Strategy &s)
{
    return s.name != StrategyName::None || s.motion != Expansion::None || s.wmCsf != Expansion::None
           || s.globalSignal != Expansion::None || s.compcor != CompCor::None || s.aroma == Aroma::Basic;
}

QString hz(double value)
{
    return QStringLiteral("%1 Hz").arg(value, 0, 'g', 6);
}

// Returns an unset Error when the cut-offs can be used. planDenoising calls it before any filter
// is designed, so the division by the repetition time further down is sound.
core::Error checkCutOffs(const DenoiseOptions &options, double repetitionTime)
{
    if (!options.filters())
        return core::Error();
    // Written as a negated comparison so that a NaN is refused along with 0 and negative times.
    if (!(repetitionTime > 0))
        return core::Error::plain(QStringLiteral("gives no repetition time; the temporal filter of \"denoise\" needs one"));
    // A repetition time of 2 s gives 0.25 Hz. A cut-off of 0 can never reach this limit, so an
    // unused side of the band passes both tests below.
    const double nyquist = 0.5 / repetitionTime;
    const auto above = [&](const char *name, double value) {
        return core::Error::plain(QStringLiteral("the %1 cut-off %2 lies at or above the run's Nyquist frequency %3 "
                                                 "(1 / (2 TR), TR %4 s)")
                                      .arg(QLatin1String(name), hz(value), hz(nyquist))
                                      .arg(repetitionTime));
    };
    if (options.highPassHz >= nyquist)
        return above("high-pass", options.highPassHz);
    if (options.lowPassHz >= nyquist)
        return above("low-pass", options.lowPassHz);
    if (options.highPassHz > 0 && options.lowPassHz > 0 && options.highPassHz >= options.lowPassHz)
        return core::Error::plain(QStringLiteral("the band-pass needs its high-pass cut-off (%1) below its low-pass "
                                                 "cut-off (%2)")
                                      .arg(hz(options.highPassHz), hz(options.lowPassHz)));
    return core::Error();
}

// The weights of the design from a series: p x volumes, zero at the
// censored volumes, the basic solution of a column-pivoted QR on the kept
// rows (collinear confounds do no harm): R11^-1 Q1^T for the r pivots above
// the rank threshold, zero rows for the others, as the QR's own solve gives
// it. Built from the thin Q (n x r) rather than by solving for the n x n
// identity, which costs n / r times more.
Eigen::MatrixXd fitOperator(const Eigen::MatrixXd &design, const std::vector<char> &kept)
{
    const Eigen::Index T = design.rows();
    const Eigen::Index p = design.cols();
    if (p == 0) // censoring alone: Eigen's QR of no columns reads out of range
        return Eigen::MatrixXd(0, T);
    // Maps the compact rows of the fit back to volumes: with volume 1 of 4 censored it holds 0, 2,
    // 3.
    std::vector<Eigen::Index> rows;
    for (Eigen::Index t = 0; t < T; ++t) {
        if (kept[std::size_t(t)])
            rows.push_back(t);
    }
    const Eigen::Index n = Eigen::Index(rows.size());
    Eigen::MatrixXd keptDesign(n, p);
    for (Eigen::Index i = 0; i < n; ++i)
        keptDesign.row(i) = design.row(rows[std::size_t(i)]);
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(keptDesign);
    const Eigen::Index r = qr.nonzeroPivots();
    Eigen::MatrixXd fit = Eigen::MatrixXd::Zero(p, T);
    // Without a usable pivot all weights stay zero, and the regressors take nothing from the
    // series.
    if (r == 0)
        return fit;
    // Applying the first r reflections to the first r columns of the identity gives just the thin
    // Q, never the full n x n matrix.
    Eigen::MatrixXd thinQ = Eigen::MatrixXd::Identity(n, r);
    thinQ.applyOnTheLeft(qr.householderQ().setLength(r));
    Eigen::MatrixXd weights = thinQ.transpose(); // r x n
    // Back substitution overwrites Q1^T with R11^-1 Q1^T, without forming the inverse.
    qr.matrixQR().topLeftCorner(r, r).triangularView<Eigen::Upper>().solveInPlace(weights);
    // The QR reorders the columns, so row k of the weights belongs to design column pivots(k): if
    // column 2 was taken first, row 0 goes to row 2 of the result.
    const auto &pivots = qr.colsPermutation().indices();
    for (Eigen::Index k = 0; k < r; ++k) {
        const Eigen::Index row = pivots(k);
        // The columns of censored volumes keep their zeros, so the operator can be multiplied with
        // a whole series and still give those volumes no weight.
        for (Eigen::Index i = 0; i < n; ++i)
            fit(row, rows[std::size_t(i)]) = weights(k, i);
    }
    return fit;
}

} // namespace

core::Result<Eigen::MatrixXd> confoundColumns(const ConfoundTable &table, const QStringList &columns)
{
    const Eigen::Index T = table.values.rows();
    Eigen::MatrixXd values(T, columns.size());
    for (int k = 0; k < columns.size(); ++k) {
        const int c = table.columns.indexOf(columns.at(k));
        if (c < 0)
            return core::Error::inFile(table.file, QStringLiteral("has no confound column \"%1\"").arg(columns.at(k)));
        // The mean is taken over the numeric cells, and an n/a cell becomes 0 after centring, that
        // is, the column's mean. The cells n/a, 1, 3 have mean 2 and give 0, -1, 1.
        double sum = 0;
        int numeric = 0;
        for (Eigen::Index t = 0; t < T; ++t) {
            if (!std::isnan(table.values(t, c))) {
                sum += table.values(t, c);
                ++numeric;
            }
        }
        if (numeric == 0)
            return core::Error::inFile(table.file, QStringLiteral("confound column \"%1\" holds only n/a").arg(columns.at(k)));
        const double mean = sum / numeric;
        for (Eigen::Index t = 0; t < T; ++t)
            values(t, k) = std::isnan(table.values(t, c)) ? 0.0 : table.values(t, c) - mean;
    }
    return values;
}

// The steps build on each other: the mask must be final before the design's width is judged, and
// the regressors must be filtered and centred before the operator is fitted. Any error returns
// before a Plan is handed out. The table may be null as long as the options ask nothing of it.
core::Result<Plan> planDenoising(const ConfoundTable *table, const DenoiseOptions &options, int volumes,
                                 double repetitionTime)
{
    Plan plan;
    plan.volumes = volumes;
    plan.repetitionTime = repetitionTime;
    plan.detrend = options.detrend;
    plan.filter = options.filter;
    plan.highPassHz = options.highPassHz;
    plan.lowPassHz = options.lowPassHz;
    plan.maxCensoredShare = options.censoring.maxShare;
    const Strategy &strategy = options.strategy;
    const Censoring &censoring = options.censoring;
    const bool needsTable = !options.confounds.isEmpty() || strategyChosen(strategy) || censoring.any();
    if (needsTable && !table)
        return core::Error::plain(QStringLiteral("\"denoise\" chooses confound columns, a strategy or censoring, but "
                                                 "no confounds file is given"));
    if (volumes < 1)
        return core::Error::plain(QStringLiteral("the run has no volumes"));
    // From here on, row t of the table is taken as volume t without further checks.
    if (table && table->values.rows() != volumes)
        return core::Error::inFile(table->file, QStringLiteral("has %1 rows of confounds, but the run has %2 volumes; a "
                                                               "confounds file has one row per volume")
                                                    .arg(table->values.rows())
                                                    .arg(volumes));
    if (core::Error refused = checkCutOffs(options, repetitionTime); refused.isSet())
        return refused;

    // The columns: the strategy's and the explicit ones, each once, in the table's order.
    QStringList columns;
    if (table) {
        // The set merges the strategy's columns with the explicit ones, and the walk over the
        // table's columns below restores their order.
        QSet<QString> chosen;
        if (strategyChosen(strategy)) {
            core::Result<QStringList> named = strategyColumns(*table, strategy);
            if (!named)
                return named.error();
            for (const QString &c : named.value())
                chosen.insert(c);
        }
        if (!options.confounds.isEmpty()) {
            core::Result<QStringList> explicitColumns = chooseColumns(*table, options.confounds);
            if (!explicitColumns)
                return explicitColumns.error();
            for (const QString &c : explicitColumns.value())
                chosen.insert(c);
        }
        for (const QString &c : table->columns) {
            if (chosen.contains(c))
                columns.append(c);
        }
    }
    plan.columns = columns;

    // Censoring.
    plan.kept.assign(std::size_t(volumes), 1);
    if (table) {
        Eigen::VectorXd fd;
        QString fdSource;
        // The displacement is recorded whenever it can be had, even with no FD threshold. Failing
        // to get it is an error only when a threshold depends on it; otherwise fd stays empty,
        // which censorMask accepts.
        if (core::Result<Eigen::VectorXd> displacement = runDisplacement(*table, censoring.headRadiusMm, &fdSource)) {
            fd = displacement.value();
            plan.fd = fd;
            plan.fdSource = fdSource;
        } else if (censoring.fdThreshold > 0) {
            return displacement.error();
        }
        Eigen::VectorXd dvars;
        if (censoring.dvarsThreshold > 0) {
            const int c = table->columns.indexOf(QStringLiteral("std_dvars"));
            if (c < 0)
                return core::Error::inFile(table->file, QStringLiteral("needs column \"std_dvars\" (the standardised "
                                                                       "DVARS) for the DVARS threshold, which the "
                                                                       "file lacks"));
            dvars = table->values.col(c);
        }
        const QVector<int> nonSteady = strategy.nonSteadyState ? nonSteadyStateVolumes(*table) : QVector<int>();
        plan.kept = censorMask(fd, dvars, censoring, volumes, nonSteady);
    }
    for (const char k : plan.kept)
        plan.censored += k ? 0 : 1;
    plan.censoredShare = double(plan.censored) / volumes;
    // An excluded run is only marked here and its plan is still completed, so the caller has to
    // look at the flag. The limit itself is allowed: 50 censored of 200 volumes is a share of 0.25
    // and passes a maxShare of 0.25.
    plan.excluded = plan.censoredShare > censoring.maxShare;
    if (plan.keptVolumes() < FewestKeptVolumes)
        return core::Error::inFile(table ? table->file : QString(),
                                   QStringLiteral("censoring leaves %1 of the run's %2 volumes; at least %3 are needed "
                                                  "(raise the thresholds or lower the neighbours and the segment length)")
                                       .arg(plan.keptVolumes())
                                       .arg(volumes)
                                       .arg(FewestKeptVolumes));

    // The regressors.
    Eigen::MatrixXd confounds(volumes, 0);
    if (table && !columns.isEmpty()) {
        core::Result<Eigen::MatrixXd> values = confoundColumns(*table, columns);
        if (!values)
            return values.error();
        confounds = std::move(values).value();
    }
    // The two kinds of filter exclude each other. Butterworth sections are run over the data and
    // the regressors, while the other kind adds cosine columns to the design. applyPlan tells them
    // apart by whether plan.sections is empty.
    const bool useButterworth = options.filter == FilterKind::Butterworth && options.filters();
    if (useButterworth) {
        plan.filterOrder = options.filterOrder;
        plan.sections = butterworth(options.filterOrder, options.highPassHz, options.lowPassHz, 1.0 / repetitionTime);
        const int padding = paddingOf(plan.sections);
        if (volumes <= padding)
            return core::Error::plain(QStringLiteral("the run's %1 volumes are too few for the Butterworth filter of "
                                                     "order %2: its forward-backward pass pads each end with %3 "
                                                     "volumes and needs more than that")
                                          .arg(volumes)
                                          .arg(options.filterOrder)
                                          .arg(padding));
    } else if (options.filters()) {
        plan.cosines = cosineCount(volumes, repetitionTime, options.highPassHz, options.lowPassHz);
    }
    // An intercept, 6 confounds, a trend and 4 cosines make 12 columns, so at least 13 kept
    // volumes are needed. The intercept counts although it is later fitted apart from the others.
    const int width = 1 + int(confounds.cols()) + (options.detrend ? 1 : 0) + plan.cosines;
    if (width >= plan.keptVolumes())
        return core::Error::plain(QStringLiteral("the denoising design has %1 columns (intercept, %2 confound(s)%3, %4 "
                                                 "cosine(s)) for %5 %6volumes; it needs fewer columns than volumes")
                                      .arg(width)
                                      .arg(confounds.cols())
                                      .arg(options.detrend ? QStringLiteral(", trend") : QString())
                                      .arg(plan.cosines)
                                      .arg(plan.keptVolumes())
                                      .arg(plan.censored > 0 ? QStringLiteral("kept ") : QString()));
    Eigen::MatrixXd design(volumes, width);
    design.col(0).setOnes();
    design.middleCols(1, confounds.cols()) = confounds;
    int at = 1 + int(confounds.cols());
    if (options.detrend) {
        // The trend is centred on the middle of the run: 5 volumes give -2, -1, 0, 1, 2.
        for (int t = 0; t < volumes; ++t)
            design(t, at) = t - (volumes - 1) / 2.0;
        ++at;
    }
    if (plan.cosines > 0)
        design.middleCols(at, plan.cosines) =
            cosineBasis(volumes, repetitionTime, options.highPassHz, options.lowPassHz);
    // The intercept is fitted by taking each column's mean over the kept
    // volumes, the regressors by the design of the other columns, each less
    // its mean over the kept volumes (the same residuals; Frisch-Waugh-
    // Lovell): a large common part such as a scanner's baseline leaves
    // before the least squares, and a constant column leaves exactly.
    Eigen::MatrixXd regressors = design.rightCols(width - 1);
    // The regressors go through the same interpolation and filter as the data in applyPlan;
    // unfiltered ones would bring back frequencies that the filter had removed. This comes before
    // the centring because filtering can shift a column's mean over the kept volumes.
    if (useButterworth && width > 1)
        interpolateAndFilter(plan.kept, plan.sections, regressors);
    for (Eigen::Index c = 0; c < regressors.cols(); ++c) {
        double sum = 0;
        // The mean comes from the kept volumes but is subtracted from all rows, so the censored
        // ones stay on the same scale.
        for (int t = 0; t < volumes; ++t)
            sum += plan.kept[std::size_t(t)] ? regressors(t, c) : 0.0;
        regressors.col(c).array() -= sum / plan.keptVolumes();
    }
    // The operator has to be computed before the next line moves the regressors away.
    plan.fit = fitOperator(regressors, plan.kept);
    plan.design = std::move(regressors);
    return plan;
}

// The series are volumes x columns, with as many rows as the plan has volumes, since the mask and
// the operator are indexed by volume. The work is done on a copy, so the caller's data stays as it
// was.
Eigen::MatrixXd applyPlan(const Plan &plan, const Eigen::Ref<const Eigen::MatrixXd> &series)
{
    Eigen::MatrixXd out = series;
    if (!plan.sections.empty())
        interpolateAndFilter(plan.kept, plan.sections, out);
    // The intercept: each column less its mean over the kept volumes, taken
    // about its first kept value so that a constant column becomes exactly 0.
    std::size_t first = 0;
    // planDenoising refuses a run with fewer than three kept volumes, so for its plans the search
    // ends on a valid index and the division by kept is never by zero.
    while (first < plan.kept.size() && !plan.kept[first])
        ++first;
    const double kept = plan.keptVolumes();
    for (Eigen::Index c = 0; c < out.cols(); ++c) {
        double *x = out.col(c).data();
        // The shift is copied out first because the second loop overwrites x[first]. Kept values
        // 100, 102, 104 give shift 100 and mean 2, and end as -2, 0, 2.
        const double shift = x[first];
        double sum = 0;
        for (Eigen::Index t = 0; t < out.rows(); ++t)
            sum += plan.kept[std::size_t(t)] ? x[t] - shift : 0.0;
        const double mean = sum / kept;
        for (Eigen::Index t = 0; t < out.rows(); ++t)
            x[t] = (x[t] - shift) - mean;
    }
    // Without regressors the series are finished once filtered and centred, and BLAS is not called
    // with empty matrices.
    if (plan.design.cols() > 0 && out.cols() > 0) {
        // Through the BLAS (OpenBLAS on Debian), whose kernels use the
        // processor's widest vectors: three times Eigen's products here.
        const int T = int(out.rows()), columns = int(out.cols()), p = int(plan.design.cols());
        // The matrix can stay uninitialised: with a factor of 0.0 for the old content, the first
        // product overwrites it without reading it.
        Eigen::MatrixXd weights(p, columns);
        // One OpenBLAS thread inside a subject's task; the free cores for a
        // large run denoised alone.
        const tessela::BlasThreads blas(4.0 * double(T) * columns * p);
        // First the weights, fit x series, p per column. All matrices are column-major, so each
        // leading dimension is the matrix's number of rows, p or T.
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, p, columns, T, 1.0, plan.fit.data(), p, out.data(), T,
                    0.0, weights.data(), p);
        // Then out = out - design x weights, in place. The weights had to be complete before this,
        // as it overwrites the series they come from. Censored volumes are corrected too.
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, T, columns, p, -1.0, plan.design.data(), T,
                    weights.data(), p, 1.0, out.data(), T);
    }
    return out;
}

core::Result<Eigen::MatrixXd> denoiseSeries(const Eigen::Ref<const Eigen::MatrixXd> &series, const ConfoundTable *table,
                                            const DenoiseOptions &options, double repetitionTime)
{
    // The number of volumes is taken from the series itself, so plan and data always agree in
    // length; a table of another length is refused in planning.
    core::Result<Plan> plan = planDenoising(table, options, int(series.rows()), repetitionTime);
    if (!plan)
        return plan.error();
    return applyPlan(plan.value(), series);
}

} // namespace core::denoise
