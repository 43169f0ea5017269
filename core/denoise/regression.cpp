#include "core/denoise/regression.h"

#include <Eigen/QR>

#include <cmath>

namespace core::denoise {

core::Result<Eigen::MatrixXd> designMatrix(const ConfoundTable *table, const DenoiseOptions &options, int volumes,
                                           double repetitionTime)
{
    QStringList columns;
    if (!options.confounds.isEmpty()) {
        // The table may be null as long as no confounds are chosen.
        if (!table)
            return core::Error::plain(QStringLiteral("confound columns are chosen but no confounds file is given"));
        core::Result<QStringList> chosen = chooseColumns(*table, options.confounds);
        if (!chosen)
            return chosen.error();
        columns = chosen.value();
        if (table->values.rows() != volumes)
            return core::Error::inFile(table->file, QStringLiteral("has %1 rows of confounds, but the run has %2 volumes; a confounds file has one row per volume")
                                                        .arg(table->values.rows())
                                                        .arg(volumes));
    }
    // Cosine k has the frequency k / (2 x volumes x repetitionTime), so this counts those up to
    // the cutoff. With 200 volumes of 2 s and 0.008 Hz it is floor(6.4) = 6.
    const int cosines = options.highPassHz > 0 ? int(std::floor(2.0 * volumes * repetitionTime * options.highPassHz)) : 0;
    // Must agree with the columns filled below, as the matrix is allocated once with this width.
    const int width = 1 + columns.size() + (options.detrend ? 1 : 0) + cosines;
    if (width >= volumes)
        return core::Error::plain(QStringLiteral("the denoising design has %1 columns (intercept, %2 confound(s)%3, %4 cosine(s)) for a run of %5 volumes; it needs fewer columns than volumes")
                                      .arg(width)
                                      .arg(columns.size())
                                      .arg(options.detrend ? QStringLiteral(", trend") : QString())
                                      .arg(cosines)
                                      .arg(volumes));

    Eigen::MatrixXd design(volumes, width);
    int at = 0;
    design.col(at++).setOnes();
    for (const QString &name : columns) {
        const Eigen::VectorXd values = table->values.col(table->columns.indexOf(name));
        double sum = 0;
        int numeric = 0;
        for (int t = 0; t < volumes; ++t) {
            if (!std::isnan(values(t))) {
                sum += values(t);
                ++numeric;
            }
        }
        if (numeric == 0)
            return core::Error::inFile(table->file, QStringLiteral("confound column \"%1\" holds only n/a").arg(name));
        const double mean = sum / numeric;
        // A missing value becomes 0, the mean after centring: n/a, 1, 3 turns into 0, -1, 1.
        for (int t = 0; t < volumes; ++t)
            design(t, at) = std::isnan(values(t)) ? 0.0 : values(t) - mean;
        ++at;
    }
    if (options.detrend) {
        // Centred on the middle of the run: 5 volumes give -2 to 2.
        for (int t = 0; t < volumes; ++t)
            design(t, at) = t - (volumes - 1) / 2.0;
        ++at;
    }
    // Starts at 1 because k = 0 would be constant and repeat the intercept.
    for (int k = 1; k <= cosines; ++k) {
        for (int t = 0; t < volumes; ++t)
            design(t, at) = std::cos(M_PI * (t + 0.5) * k / volumes);
        ++at;
    }
    return design;
}

QVector<core::Error> unfittableColumns(const ConfoundTable &table, const QStringList &columns)
{
    QVector<core::Error> warnings;
    for (const QString &name : columns) {
        const int c = table.columns.indexOf(name);
        if (c < 0)
            continue;
        const Eigen::VectorXd values = table.values.col(c);
        double sum = 0;
        int numeric = 0;
        int largest = -1;
        for (int t = 0; t < values.size(); ++t) {
            if (std::isnan(values(t)))
                continue;
            sum += values(t);
            ++numeric;
            if (largest < 0 || std::abs(values(t)) > std::abs(values(largest)))
                largest = t;
        }
        if (numeric == 0)
            continue;
        const double mean = sum / numeric;
        double squares = 0;
        for (int t = 0; t < values.size(); ++t) {
            if (!std::isnan(values(t)))
                squares += (values(t) - mean) * (values(t) - mean);
        }
        if (std::isfinite(squares))
            continue;
        warnings.append(core::Error::atLine(table.file, table.lines.value(largest),
                                            QStringLiteral("column \"%1\" holds %2, too large for the regression (the sum "
                                                           "of its squares exceeds double precision); every denoised "
                                                           "time course is NaN")
                                                .arg(name)
                                                .arg(values(largest), 0, 'g', 6)));
    }
    return warnings;
}

Eigen::MatrixXd regressOut(const Eigen::MatrixXd &design, const Eigen::MatrixXd &timeCourses)
{
    // Column pivoting copes with dependent columns, such as a constant confound that centring has
    // turned into zeros.
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
    // One decomposition serves every time course column. With the intercept in the design, the
    // residuals also lose their mean.
    return timeCourses - design * qr.solve(timeCourses);
}

} // namespace core::denoise
