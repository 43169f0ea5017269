/*
 * Records how denoising changed each subject's data and how connectivity relates to motion over
 * the study. writeSubjectQuality() compares the seed series before and after the plan, writes two
 * tables and two correlation matrices into the subject's folder, and returns a summary with the
 * file names. writeStudyQuality() later finds these in the subject records under "qc" and
 * "outputs"/"qc", reads the files back and relates every region pair to mean framewise
 * displacement. The subject files must therefore stand in their final folders before the study
 * step runs. Regions are matched by position throughout, so tables and matrices must keep the
 * seeds' order.
 */
#include "tools/batch/qualityfiles.h"

#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/qualitynames.h"
#include "tools/batch/resultfiles.h"

#include "core/denoise/denoiser.h"
#include "core/denoise/quality.h"
#include "core/estimators/estimators.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace batch {
namespace {

// JSON has no NaN: an unknown figure is null.
QJsonValue figure(double value)
{
    // Infinite values become null as well; writeStudyQuality() turns a null back into NaN.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// Infinite values are written as "nan" too, the one word readNumbersCsv() accepts in place of a
// number.
QByteArray cell(double value)
{
    return std::isfinite(value) ? QByteArray::number(value, 'g', 9) : QByteArray("nan");
}

// Quotes inside the text are doubled, so a"b becomes "a""b". Commas stay as they are, which is why
// readNumbersCsv() counts its cells from the end of the line.
QByteArray quotedCell(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + escaped.toUtf8() + '"';
}

// mkpath also succeeds when the folder exists already, so several files can go to the same place.
core::Error writeText(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return core::Error::inFile(QDir::toNativeSeparators(folder), QStringLiteral("the folder cannot be made"));
    return writeFileAtomically(path, bytes);
}

// Copies the rows whose flag is set, in their old order: flags 1, 0, 1 give rows 0 and 2. `kept`
// needs a flag for every row of `series`. With no flag set the result has no rows but keeps its
// columns.
Eigen::MatrixXd keptRows(const Eigen::MatrixXd &series, const std::vector<char> &kept)
{
    int n = 0;
    for (const char k : kept)
        n += k ? 1 : 0;
    Eigen::MatrixXd rows(n, series.cols());
    int at = 0;
    for (Eigen::Index t = 0; t < series.rows(); ++t) {
        if (kept[std::size_t(t)])
            rows.row(at++) = series.row(t);
    }
    return rows;
}

// The QC-FC figures of one side, for study-results.json.
QJsonObject describe(const core::denoise::QcFc &qcfc)
{
    return QJsonObject{{QStringLiteral("median_qcfc"), figure(qcfc.medianR)},
                       {QStringLiteral("median_abs_qcfc"), figure(qcfc.medianAbsR)},
                       {QStringLiteral("share_p_below_0.05"), figure(qcfc.shareSignificant)},
                       {QStringLiteral("distance_correlation"), figure(qcfc.distanceCorrelation)},
                       {QStringLiteral("edges"), qcfc.edges}};
}

// Appends the last `columns` - 1 cells of each line to `rows` and its first cell to `firstCells`.
// Neither list is cleared, so callers pass empty ones, and after an error they may hold the lines
// read so far. The first line is dropped as the header without a look at its text.
core::Error readNumbersCsv(const QString &path, int columns, QVector<QVector<double>> *rows, QStringList *firstCells)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return core::Error::inFile(shown, file.errorString());
    bool header = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (header) {
            header = false;
            continue;
        }
        if (line.isEmpty())
            continue;
        // The region's name is quoted and may hold commas: numbers are read from the end.
        QList<QByteArray> cells = line.split(',');
        if (cells.size() < columns)
            return core::Error::inFile(
                shown, QStringLiteral("a line has %1 cells; expected %2").arg(cells.size()).arg(columns));
        QVector<double> numbers;
        for (int c = cells.size() - (columns - 1); c < cells.size(); ++c) {
            bool ok = false;
            const double v = cells.at(c) == "nan" ? std::nan("") : cells.at(c).toDouble(&ok);
            if (!ok && cells.at(c) != "nan")
                return core::Error::inFile(
                    shown, QStringLiteral("\"%1\" is not a number").arg(QString::fromUtf8(cells.at(c))));
            numbers.append(v);
        }
        rows->append(numbers);
        firstCells->append(QString::fromUtf8(cells.first()));
    }
    return core::Error();
}

} // namespace

// A record without a denoising entry, or without the flag in it, counts as included, since missing
// JSON values read as false.
bool excludedFromGroup(const QJsonObject &record)
{
    return record.value(QLatin1String("denoising")).toObject().value(QLatin1String("excluded")).toBool();
}

// Returns an empty SubjectQuality and writes nothing when the subject has no denoising plan or a
// voxel region was chosen. That is no error: writeStudyQuality() passes over records whose figures
// are empty. When a write fails, files written before it stay in `folder`.
core::Result<SubjectQuality> writeSubjectQuality(const LoadedSubject &loaded, const core::AnalysisResult &result,
                                                 const QString &folder)
{
    const core::denoise::Plan *plan = loaded.data.denoising.get();
    if (!plan || loaded.choice.voxelRegion >= 0)
        return SubjectQuality();
    // Seeds x volumes before denoising, as the pipeline took them.
    const Eigen::MatrixXd raw = core::seedTimeSeries(loaded.data, result.seeds);
    const Eigen::MatrixXd before = raw.transpose(); // volumes x seeds
    // The plan works on volumes in rows, hence the transposed series. Its result still has a row
    // for every volume, censored ones included; keptRows() drops those further down.
    const Eigen::MatrixXd after = core::denoise::applyPlan(*plan, before);
    const core::denoise::RunQuality q = core::denoise::runQuality(*plan, before, after);
    const bool hasFd = q.hasFd;

    QByteArray volumes = "volume,framewise_displacement,censored,dvars_before,dvars_after\n";
    // Volumes are numbered from 1 in the table but from 0 in the code. The censored column is the
    // reverse of `kept`: a kept volume gets 0. plan->fd is read only when the run has displacement
    // values.
    for (int t = 0; t < plan->volumes; ++t)
        volumes += QByteArray::number(t + 1) + ',' + (hasFd ? cell(plan->fd(t)) : QByteArray("nan")) + ','
                   + (plan->kept[std::size_t(t)] ? "0" : "1") + ',' + cell(q.dvarsBefore(t)) + ',' + cell(q.dvarsAfter(t))
                   + '\n';
    QByteArray regions = "index,region,tsnr,x_mm,y_mm,z_mm\n";
    // Lines follow result.seeds, the order of the matrices' rows as well. The index column holds
    // the region's own number, while label and tSNR are looked up by position i.
    for (int i = 0; i < result.seeds.size(); ++i) {
        const int region = result.seeds.at(i);
        // A region without a centroid gets NaN coordinates, written as "nan"; the study step then
        // leaves this subject out of that region's mean position.
        const Eigen::Vector3d c = loaded.data.centroids.value(region, Eigen::Vector3d::Constant(std::nan("")));
        regions += QByteArray::number(region) + ',' + quotedCell(result.seedLabels.value(i)) + ',' + cell(q.tsnr(i)) + ','
                   + cell(c.x()) + ',' + cell(c.y()) + ',' + cell(c.z()) + '\n';
    }
    const QDir dir(folder);
    core::Error failed = writeText(dir.filePath(qualityfiles::volumes()), volumes);
    // Each write runs only if those before it succeeded, so the error returned is that of the
    // first failure.
    if (!failed.isSet())
        failed = writeText(dir.filePath(qualityfiles::regions()), regions);
    if (!failed.isSet())
        failed = writeMatrix(estimators::correlation(estimators::SeriesD(raw)), dir.filePath(qualityfiles::fcBefore()));
    // The matrix after denoising uses the kept volumes alone, whereas the one before uses them
    // all. The kept rows are turned back to seeds x volumes, the layout `raw` already has.
    if (!failed.isSet())
        failed = writeMatrix(estimators::correlation(estimators::SeriesD(keptRows(after, plan->kept).transpose())),
                             dir.filePath(qualityfiles::fcAfter()));
    if (failed.isSet())
        return failed;
    SubjectQuality quality;
    quality.summary = QJsonObject{
        {QStringLiteral("fd_source"), hasFd ? QJsonValue(plan->fdSource) : QJsonValue()},
        {QStringLiteral("mean_fd"), figure(q.meanFd)},
        {QStringLiteral("max_fd"), figure(q.maxFd)},
        {QStringLiteral("censored"), plan->censored},
        {QStringLiteral("censored_share"), plan->censoredShare},
        {QStringLiteral("excluded"), plan->excluded},
        {QStringLiteral("mean_tsnr"), figure(q.meanTsnr)},
        {QStringLiteral("mean_dvars_before"), figure(q.meanDvarsBefore)},
        {QStringLiteral("mean_dvars_after"), figure(q.meanDvarsAfter)}};
    // These names are relative to the subject's folder; writeStudyQuality() joins them to it
    // again.
    quality.files = QJsonObject{{QStringLiteral("volumes"), qualityfiles::volumes()},
                                {QStringLiteral("regions"), qualityfiles::regions()},
                                {QStringLiteral("fc_before"), qualityfiles::fcBefore()},
                                {QStringLiteral("fc_after"), qualityfiles::fcAfter()}};
    return quality;
}

// Gathers the subjects' files, computes the figures before and after denoising, then writes two
// tables. records[s] must belong to study.subjects[s], as the two are paired by index alone.
// Returns an empty object and writes nothing when no included subject has quality figures. An
// unreadable file of one included subject ends the whole step with an error.
core::Result<QJsonObject> writeStudyQuality(const Study &study, const QString &outDir,
                                            const QVector<QJsonObject> &records)
{
    const auto failed = [](const QString &name, const core::Error &error) {
        return core::Error::plain(QStringLiteral("qc: %1: %2").arg(name, error.toString()));
    };
    QVector<Eigen::VectorXd> before, after;
    QVector<double> fds;
    QStringList names, excluded, labels;
    Eigen::MatrixXd centroidSum;
    Eigen::VectorXd centroidCount;
    QByteArray subjects = "subject,mean_fd,max_fd,censored,censored_share,excluded,mean_dvars_before,"
                          "mean_dvars_after,mean_tsnr\n";
    // Stays -1 until the first included subject sets the number of regions.
    int regions = -1;
    for (int s = 0; s < records.size() && s < study.subjects.size(); ++s) {
        const QJsonObject &record = records.at(s);
        const QJsonObject qc = record.value(QLatin1String("qc")).toObject();
        const QJsonObject files = record.value(QLatin1String("outputs")).toObject().value(QLatin1String("qc")).toObject();
        // Subjects without quality figures appear neither in the table nor in the lists of the
        // result.
        if (qc.isEmpty() || files.isEmpty())
            continue;
        const QString name = study.subjects.at(s).name;
        const auto number = [&](const char *key) {
            const QJsonValue v = qc.value(QLatin1String(key));
            return v.isDouble() ? v.toDouble() : std::nan("");
        };
        // Added before the exclusion test, so excluded subjects still get their line in the table.
        subjects += quotedCell(name) + ',' + cell(number("mean_fd")) + ',' + cell(number("max_fd")) + ','
                    + QByteArray::number(qc.value(QLatin1String("censored")).toInt()) + ',' + cell(number("censored_share"))
                    + ',' + (qc.value(QLatin1String("excluded")).toBool() ? "true" : "false") + ','
                    + cell(number("mean_dvars_before")) + ',' + cell(number("mean_dvars_after")) + ','
                    + cell(number("mean_tsnr")) + '\n';
        if (excludedFromGroup(record)) {
            excluded.append(name);
            continue;
        }
        const QDir folder(QDir(outDir).absoluteFilePath(study.subjects.at(s).folder));
        const core::Result<Eigen::MatrixXf> readBefore =
            readMatrixFile(folder.filePath(files.value(QLatin1String("fc_before")).toString()));
        if (!readBefore)
            return failed(name, readBefore.error());
        const core::Result<Eigen::MatrixXf> readAfter =
            readMatrixFile(folder.filePath(files.value(QLatin1String("fc_after")).toString()));
        if (!readAfter)
            return failed(name, readAfter.error());
        const Eigen::MatrixXf &fcBefore = readBefore.value();
        const Eigen::MatrixXf &fcAfter = readAfter.value();
        // Made anew for each subject, because readNumbersCsv() appends to what it is given.
        QVector<QVector<double>> rows;
        QStringList regionNames;
        // index, region, then tsnr, x, y, z
        if (const core::Error unread =
                readNumbersCsv(folder.filePath(files.value(QLatin1String("regions")).toString()), 5, &rows, &regionNames);
            unread.isSet())
            return failed(name, unread);
        const int n = int(fcBefore.rows());
        // The first included subject fixes the region count and supplies the labels for the whole
        // table. Later subjects are matched to it by position.
        if (regions < 0) {
            regions = n;
            centroidSum = Eigen::MatrixXd::Zero(n, 3);
            centroidCount = Eigen::VectorXd::Zero(n);
            for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
                labels.append(seed.toObject().value(QLatin1String("label")).toString());
        }
        // Must come before the loop below, which indexes the table's lines up to n, and before the
        // values are stacked, which needs equally long rows.
        if (n != regions || fcAfter.rows() != n || rows.size() != n)
            return core::Error::plain(QStringLiteral("qc: %1: %2 regions, but the first subject with QC has %3; "
                                                     "QC-FC compares the same regions in every subject")
                                          .arg(name)
                                          .arg(n)
                                          .arg(regions));
        for (int i = 0; i < n; ++i) {
            // Value 0 is the tSNR, so the coordinates start at 1.
            const Eigen::Vector3d c(rows.at(i).value(1), rows.at(i).value(2), rows.at(i).value(3));
            // A subject with an unknown position adds to neither sum nor count. A region found in
            // 3 of 5 subjects is thus averaged over 3.
            if (c.allFinite()) {
                centroidSum.row(i) += c.transpose();
                centroidCount(i) += 1;
            }
        }
        // The loops below number the pairs by i, then by j > i, and these values must come in that
        // same order to line up with the distances and labels.
        before.append(core::denoise::upperTriangle(fcBefore.cast<double>()));
        after.append(core::denoise::upperTriangle(fcAfter.cast<double>()));
        fds.append(number("mean_fd"));
        names.append(name);
    }
    if (regions < 0)
        return QJsonObject();
    // Pairs of different regions, each counted once: 4 regions give 4 * 3 / 2 = 6 edges, a single
    // region none.
    const int edges = regions * (regions - 1) / 2;
    Eigen::MatrixXd valuesBefore(before.size(), edges), valuesAfter(after.size(), edges);
    Eigen::VectorXd meanFd(fds.size());
    // The lists grew together in the loop above, so index s means the same included subject in all
    // of them.
    for (int s = 0; s < before.size(); ++s) {
        valuesBefore.row(s) = before.at(s).transpose();
        valuesAfter.row(s) = after.at(s).transpose();
        meanFd(s) = fds.at(s);
    }
    // Distances between the regions' mean centroids over the subjects.
    Eigen::VectorXd distances(edges);
    {
        // With 4 regions, e runs 0 to 5 over the pairs 0-1, 0-2, 0-3, 1-2, 1-3, 2-3.
        int e = 0;
        for (int i = 0; i < regions; ++i) {
            for (int j = i + 1; j < regions; ++j, ++e) {
                const Eigen::Vector3d a = centroidSum.row(i).transpose() / centroidCount(i);
                const Eigen::Vector3d b = centroidSum.row(j).transpose() / centroidCount(j);
                // A region with no known position in any included subject has a count of 0, and
                // dividing by it gives NaN rather than a usable point. Its distances are set to
                // NaN and show as "nan" in the table.
                distances(e) = centroidCount(i) > 0 && centroidCount(j) > 0 ? (a - b).norm() : std::nan("");
            }
        }
    }
    // Both calls get the same displacements and distances, so the two sides differ just in the
    // connectivity values.
    const core::denoise::QcFc qcBefore = core::denoise::qcFc(valuesBefore, meanFd, distances);
    const core::denoise::QcFc qcAfter = core::denoise::qcFc(valuesAfter, meanFd, distances);
    QByteArray table = "region_i,region_j,distance_mm,qcfc_before,p_before,qcfc_after,p_after\n";
    {
        // Has to walk the pairs exactly as the distance loop does, since e is the only link
        // between a line's labels and its figures.
        int e = 0;
        for (int i = 0; i < regions; ++i) {
            for (int j = i + 1; j < regions; ++j, ++e)
                table += quotedCell(labels.value(i)) + ',' + quotedCell(labels.value(j)) + ',' + cell(distances(e)) + ','
                         + cell(qcBefore.r(e)) + ',' + cell(qcBefore.p(e)) + ',' + cell(qcAfter.r(e)) + ','
                         + cell(qcAfter.p(e)) + '\n';
        }
    }
    const QDir out(outDir);
    // Both targets are checked before either is written, so a refusal of the second does not leave
    // a new first table behind.
    for (const QString &file : {qualityfiles::studyQcFc(), qualityfiles::studySubjects()}) {
        if (const core::Error refused = checkWritableTarget(out.filePath(file)); refused.isSet())
            return core::Error::plain(QStringLiteral("qc: ") + refused.toString());
    }
    core::Error unwritten = writeText(out.filePath(qualityfiles::studyQcFc()), table);
    if (!unwritten.isSet())
        unwritten = writeText(out.filePath(qualityfiles::studySubjects()), subjects);
    if (unwritten.isSet())
        return core::Error::plain(QStringLiteral("qc: ") + unwritten.toString());
    // "subjects" names those that entered the figures and "excluded" those left out by their
    // denoising record. File names are relative to `outDir`.
    return QJsonObject{{QStringLiteral("subjects"), QJsonArray::fromStringList(names)},
                           {QStringLiteral("excluded"), QJsonArray::fromStringList(excluded)},
                           {QStringLiteral("before"), describe(qcBefore)},
                           {QStringLiteral("after"), describe(qcAfter)},
                           {QStringLiteral("files"), QJsonObject{{QStringLiteral("qcfc"), qualityfiles::studyQcFc()},
                                                                 {QStringLiteral("subjects"), qualityfiles::studySubjects()}}}};
}

} // namespace batch
