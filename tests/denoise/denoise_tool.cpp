// The core's denoising and quality control on files, for the comparison
// with numpy and scipy (tst_denoise_scipy.py):
//   denoise_tool denoise SERIES.csv CONFOUNDS.tsv|- KEYS.json TR OUT/
//       OUT/denoised.csv, OUT/kept.csv, OUT/fd.csv, OUT/plan.json
//   denoise_tool qc SERIES.csv OUT/          OUT/tsnr.csv, OUT/dvars.csv
//   denoise_tool qcfc EDGES.csv FD.csv DISTANCES.csv OUT/
//       OUT/r.csv, OUT/p.csv, OUT/summary.json
// An error goes to standard error with exit status 1.
#include "core/denoisekeys.h"
#include "core/denoise/denoiser.h"
#include "core/denoise/quality.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// Reads comma-separated numbers into a matrix with one row per line. Blank lines are skipped, so
// "1,2", an empty line and "3,4" give 2 x 2. A file that cannot be opened gives a 0 x 0 matrix,
// with no error reported here.
Eigen::MatrixXd readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::vector<double>> rows;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        std::vector<double> row;
        for (const QByteArray &cell : line.split(','))
            row.push_back(cell.toDouble());
        rows.push_back(row);
    }
    // The first row sets the width; the other rows must have the same number of cells.
    Eigen::MatrixXd m(Eigen::Index(rows.size()), rows.empty() ? 0 : Eigen::Index(rows.front().size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            m(Eigen::Index(r), Eigen::Index(c)) = rows[r][c];
    return m;
}

// Builds the whole text in memory and writes it once, so that a single size check covers a short
// write. False means the file could not be opened or was not written in full.
bool writeCsv(const QString &path, const Eigen::MatrixXd &m)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (Eigen::Index r = 0; r < m.rows(); ++r) {
        for (Eigen::Index c = 0; c < m.cols(); ++c) {
            if (c > 0)
                text += ',';
            // With 17 significant digits a double reads back exactly, so the comparison sees no
            // rounding from the text.
            text += QByteArray::number(m(r, c), 'g', 17);
        }
        text += '\n';
    }
    return file.write(text) == text.size();
}

// Returns the exit status, so that main() can report and leave in one statement.
int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

} // namespace

// Picks a branch by mode and exact argument count. The count includes the program and the mode:
// denoise has 5 operands, hence 7.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // value() tolerates a missing argument, so a call without a mode gets as far as the usage
    // text.
    const QString mode = args.value(1);
    if (mode == QLatin1String("denoise") && args.size() == 7) {
        const Eigen::MatrixXd series = readCsv(args.at(2));
        std::optional<core::denoise::ConfoundTable> table;
        // With "-" the table stays unset and the planner receives a null pointer, for runs that
        // use no confounds.
        if (args.at(3) != QLatin1String("-")) {
            core::Result<core::denoise::ConfoundTable> read = core::denoise::readConfounds(args.at(3));
            if (!read)
                return fail(read.error().toString());
            table = read.value();
        }
        QFile keysFile(args.at(4));
        if (!keysFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + args.at(4));
        core::denoise::DenoiseOptions options;
        const QVector<core::denoise::KeyProblem> problems =
            core::denoise::readDenoiseKeys(QJsonDocument::fromJson(keysFile.readAll()).object(), &options);
        // Several keys may be at fault; the first one is reported.
        if (!problems.isEmpty())
            return fail(problems.first().key + QStringLiteral(": ") + problems.first().reason);
        // The rows of the series are its volumes, so their number is the run length that the plan
        // is made for.
        core::Result<core::denoise::Plan> plan =
            core::denoise::planDenoising(table ? &*table : nullptr, options, int(series.rows()), args.at(5).toDouble());
        if (!plan)
            return fail(plan.error().toString());
        const QString out = args.at(6) + QLatin1Char('/');
        // The flags are copied into a one-column matrix because writeCsv() takes nothing else.
        Eigen::MatrixXd kept(plan.value().volumes, 1);
        for (int t = 0; t < plan.value().volumes; ++t)
            kept(t, 0) = plan.value().kept[std::size_t(t)];
        QFile planFile(out + QStringLiteral("plan.json"));
        // The chain stops at the first failure, leaving the files already written in place. The
        // folder OUT must exist beforehand, since QFile does not create it.
        if (!writeCsv(out + QStringLiteral("denoised.csv"), core::denoise::applyPlan(plan.value(), series))
            || !writeCsv(out + QStringLiteral("kept.csv"), kept)
            || !writeCsv(out + QStringLiteral("fd.csv"), plan.value().fd)
            || !planFile.open(QIODevice::WriteOnly)
            || planFile.write(QJsonDocument(core::denoise::describePlan(plan.value(), options)).toJson()) < 0)
            return fail(QStringLiteral("cannot write into ") + out);
        return 0;
    }
    if (mode == QLatin1String("qc") && args.size() == 4) {
        const Eigen::MatrixXd series = readCsv(args.at(2));
        const QString out = args.at(3) + QLatin1Char('/');
        if (!writeCsv(out + QStringLiteral("tsnr.csv"), core::denoise::temporalSnr(series))
            || !writeCsv(out + QStringLiteral("dvars.csv"), core::denoise::dvars(series)))
            return fail(QStringLiteral("cannot write into ") + out);
        return 0;
    }
    if (mode == QLatin1String("qcfc") && args.size() == 6) {
        const Eigen::MatrixXd edges = readCsv(args.at(2));
        // Only the first column is used, so FD and distances need one value per line.
        const Eigen::VectorXd fd = readCsv(args.at(3)).col(0);
        const Eigen::VectorXd distances = readCsv(args.at(4)).col(0);
        const core::denoise::QcFc qcfc = core::denoise::qcFc(edges, fd, distances);
        const QString out = args.at(5) + QLatin1Char('/');
        const QJsonObject summary{{QStringLiteral("median_r"), qcfc.medianR},
                                  {QStringLiteral("median_abs_r"), qcfc.medianAbsR},
                                  {QStringLiteral("share_significant"), qcfc.shareSignificant},
                                  {QStringLiteral("distance_correlation"), qcfc.distanceCorrelation},
                                  {QStringLiteral("edges"), qcfc.edges}};
        // The single figures go into the JSON summary, while r and p get a CSV file each.
        QFile summaryFile(out + QStringLiteral("summary.json"));
        if (!writeCsv(out + QStringLiteral("r.csv"), qcfc.r) || !writeCsv(out + QStringLiteral("p.csv"), qcfc.p)
            || !summaryFile.open(QIODevice::WriteOnly) || summaryFile.write(QJsonDocument(summary).toJson()) < 0)
            return fail(QStringLiteral("cannot write into ") + out);
        return 0;
    }
    // Also reached when the mode is known but the number of arguments is wrong.
    return fail(QStringLiteral("usage: denoise_tool denoise SERIES CONFOUNDS KEYS TR OUT | qc SERIES OUT | qcfc EDGES FD "
                               "DISTANCES OUT"));
}
