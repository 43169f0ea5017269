/*
 * Writes the connectivity results of a run into a folder and records the file names in a JSON
 * object. writeConnectivityFiles() is the entry point: it stores the matrices, then the optional
 * trees, then one CSV per feature and, if the analysis asks for it, one per feature over a range
 * of densities. Matrices, segment names and table columns are matched by position, so their order
 * must agree. Every step stops at the first error, and the JSON object is filled only after all
 * files are written.
 */
#include "tools/batch/resultfiles.h"

#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/graphfeatures.h"
#include "tessela/csv.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <limits>
#include <cstring>

namespace batch {

core::Error writeMatrix(const Eigen::MatrixXf &matrix, const QString &path)
{
    // The bytes of core::writeMatrix; in a staging folder committed with it.
    const std::string text = tessela::csv::format(matrix);
    return writeFileAtomically(path, QByteArray(text.data(), int(text.size())));
}

// Without segment names the matrix is that of the whole run and k plays no part in the name. So a
// caller that passes no names should pass a single matrix, or later ones would take the same file
// name.
QString segmentMatrixFile(const QString &base, const SegmentNames &names, int k)
{
    return names.segments.isEmpty() ? exportnames::matrixFile(base)
                                    : exportnames::intervalMatrixFile(base, k, names.segments.value(k));
}

// Returns bare file names in matrix order, so entry k of the array belongs to matrix k. On a
// failure the error is returned without the names, and files already written stay in the folder.
core::Result<QJsonArray> writeSegmentMatrices(const QString &folder, const QString &base, const SegmentNames &names,
                                              const QVector<Eigen::MatrixXf> &matrices)
{
    QJsonArray files;
    for (int k = 0; k < matrices.size(); ++k) {
        const QString name = segmentMatrixFile(base, names, k);
        if (const core::Error failed = writeMatrix(matrices.at(k), QDir(folder).filePath(name)); failed.isSet())
            return failed;
        files.append(name);
    }
    return files;
}

namespace {

// The file of one feature on every matrix, in the form of its kind.
QByteArray featureCsv(const QString &key, const SegmentNames &names, const QStringList &columns,
                      const QVector<Eigen::MatrixXf> &matrices, const tessela::FeatureParameters &parameters)
{
    const tessela::Feature *feature = graphfeatures::featureOf(key);
    const FeatureValues values = graphfeatures::values(key, matrices, {}, parameters);
    const QVector<QVector<float>> vectors(values.cbegin(), values.cend());
    // Scalars are tested first, as they get a simpler table than other features. Whatever is
    // neither scalar, global nor per level, including a key for which no feature is found, is
    // written as one row per seed.
    if (graphfeatures::isScalar(key)) {
        QVector<float> scalars;
        // A matrix without a value gives NaN instead of being skipped, so the scalars stay in line
        // with the columns.
        for (const QVector<float> &v : vectors)
            scalars.append(v.value(0, std::numeric_limits<float>::quiet_NaN()));
        return core::scalarFeatureCsv(key, columns, scalars);
    }
    if (feature && feature->kind == tessela::FeatureKind::Global)
        return core::globalValuesCsv(graphfeatures::valueNames(key), columns, vectors);
    if (feature && feature->kind == tessela::FeatureKind::PerLevel)
        return core::levelFeatureCsv(columns, vectors);
    return core::nodeFeatureCsv(names.seeds, columns, vectors);
}

// The feature at every density of the analysis, per matrix, with the areas.
QByteArray densityCsv(const QString &key, const SegmentNames &names, const QStringList &columns,
                      const QVector<Eigen::MatrixXf> &matrices, const std::vector<double> &densities,
                      const tessela::FeatureParameters &parameters)
{
    // One sweep per matrix, in the same order as the columns.
    QVector<tessela::density::Sweep> sweeps;
    for (const Eigen::MatrixXf &matrix : matrices)
        sweeps.append(graphfeatures::densitySweep(key, matrix, densities, parameters));
    const QStringList valueNames = graphfeatures::valueNames(key);
    // The row labels depend on what the feature yields: the key itself for a single number, the
    // names of the values if it has named ones, and otherwise the seeds.
    const QStringList labels = graphfeatures::isScalar(key) ? QStringList{key}
                               : valueNames.isEmpty()       ? names.seeds
                                                            : valueNames;
    return core::densitySweepCsv(labels, columns, sweeps);
}

} // namespace

// A caller that gets an error finds outputs unchanged, though some files may already be in the
// folder. Passing null for trees is allowed and records an empty "mst" list.
core::Error writeConnectivityFiles(const QString &folder, const SegmentNames &names,
                                   const QVector<Eigen::MatrixXf> &matrices, const QVector<Eigen::MatrixXf> *trees,
                                   const Analysis &analysis, QJsonObject *outputs)
{
    const core::Result<QJsonArray> connectivity =
        writeSegmentMatrices(folder, QStringLiteral("connectivity"), names, matrices);
    if (!connectivity)
        return connectivity.error();
    const core::Result<QJsonArray> mst =
        trees ? writeSegmentMatrices(folder, QStringLiteral("mst"), names, *trees) : core::Result<QJsonArray>(QJsonArray());
    if (!mst)
        return mst.error();

    const QStringList &features = analysis.features;
    QStringList columns;
    // The index in front keeps columns apart when a segment name occurs twice: "rest", "task",
    // "rest" become "0_rest", "1_task" and "2_rest".
    for (int k = 0; k < names.segments.size(); ++k)
        columns.append(QStringLiteral("%1_%2").arg(k).arg(names.segments.at(k)));
    if (names.segments.isEmpty())
        columns.append(QStringLiteral("run"));
    QJsonObject featureFiles;
    const QDir dir(folder);
    // Existence is checked first because mkdir() also returns false for a folder that is already
    // there. Without features no folder is made.
    if (!features.isEmpty() && !dir.exists(QStringLiteral("features")) && !dir.mkdir(QStringLiteral("features")))
        return core::Error::inFile(dir.filePath(QStringLiteral("features")),
                                   QStringLiteral("cannot be created: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    for (const QString &key : features) {
        // The recorded name keeps the "features/" part, so readers can resolve it against the same
        // folder as the matrix names.
        const QString name = QStringLiteral("features/%1.csv").arg(key);
        const QByteArray csv = featureCsv(key, names, columns, matrices, analysis.featureParameters);
        if (const core::Error failed = writeFileAtomically(dir.filePath(name), csv); failed.isSet())
            return failed;
        featureFiles.insert(key, name);
    }
    QJsonObject densityFiles;
    if (analysis.densitySweep) {
        std::string rangeError; // the study file's range was checked when it was read
        const std::vector<double> densities =
            tessela::density::steps(analysis.densityFrom, analysis.densityTo, analysis.densityStep, rangeError);
        for (const QString &key : features) {
            // Not every feature can be computed over densities. Those that can't are missing from
            // the "densities" record but still have their ordinary file.
            if (!graphfeatures::sweepable(key))
                continue;
            const QString name = QStringLiteral("features/%1_densities.csv").arg(key);
            const QByteArray csv = densityCsv(key, names, columns, matrices, densities, analysis.featureParameters);
            if (const core::Error failed = writeFileAtomically(dir.filePath(name), csv); failed.isSet())
                return failed;
            densityFiles.insert(key, name);
        }
    }
    // Both results were checked above, so value() may be called here. These inserts come last so
    // that the record lists only files that exist.
    outputs->insert(QStringLiteral("connectivity"), connectivity.value());
    outputs->insert(QStringLiteral("mst"), mst.value());
    outputs->insert(QStringLiteral("features"), featureFiles);
    // Only with a sweep, so that records of studies without one stay as they were.
    if (analysis.densitySweep)
        outputs->insert(QStringLiteral("densities"), densityFiles);
    return core::Error();
}

} // namespace batch
