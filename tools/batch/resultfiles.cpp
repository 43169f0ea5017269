#include "tools/batch/resultfiles.h"

#include "tools/batch/outputs.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/graphfeatures.h"
#include "tessela/csv.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace batch {

bool writeMatrix(const Eigen::MatrixXf &matrix, const QString &path, QString *error)
{
    const std::string text = tessela::csv::format(matrix);
    return writeFileAtomically(path, QByteArray(text.data(), int(text.size())), error);
}

bool readMatrix(const QString &path, Eigen::MatrixXf *matrix, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read; run the subject again").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    int line = 0;
    std::string why;
    if (!tessela::csv::parse(std::string(bytes.constData(), size_t(bytes.size())), *matrix, line, why)) {
        *error = QStringLiteral("%1: line %2: %3").arg(QDir::toNativeSeparators(path)).arg(line)
                     .arg(QString::fromStdString(why));
        return false;
    }
    return true;
}

QString segmentMatrixFile(const QString &base, const SegmentNames &names, int k)
{
    return names.segments.isEmpty() ? exportnames::matrixFile(base)
                                    : exportnames::intervalMatrixFile(base, k, names.segments.value(k));
}

bool writeSegmentMatrices(const QString &folder, const QString &base, const SegmentNames &names,
                          const QVector<Eigen::MatrixXf> &matrices, QJsonArray *files, QString *error)
{
    for (int k = 0; k < matrices.size(); ++k) {
        const QString name = segmentMatrixFile(base, names, k);
        if (!writeMatrix(matrices.at(k), QDir(folder).filePath(name), error))
            return false;
        files->append(name);
    }
    return true;
}

bool writeConnectivityFiles(const QString &folder, const SegmentNames &names, const QVector<Eigen::MatrixXf> &matrices,
                            const QVector<Eigen::MatrixXf> *trees, const QStringList &features, QJsonObject *outputs,
                            QString *error)
{
    QJsonArray connectivity;
    if (!writeSegmentMatrices(folder, QStringLiteral("connectivity"), names, matrices, &connectivity, error))
        return false;
    QJsonArray mst;
    if (trees && !writeSegmentMatrices(folder, QStringLiteral("mst"), names, *trees, &mst, error))
        return false;

    QStringList columns;
    for (int k = 0; k < names.segments.size(); ++k)
        columns.append(QStringLiteral("%1_%2").arg(k).arg(names.segments.at(k)));
    if (names.segments.isEmpty())
        columns.append(QStringLiteral("run"));
    QJsonObject featureFiles;
    const QDir dir(folder);
    if (!features.isEmpty() && !dir.exists(QStringLiteral("features")) && !dir.mkdir(QStringLiteral("features"))) {
        *error = QStringLiteral("%1: cannot be created: %2")
                     .arg(dir.filePath(QStringLiteral("features")), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    for (const QString &key : features) {
        QByteArray text;
        if (graphfeatures::isScalar(key)) {
            text = core::scalarFeatureCsv(key, columns, graphfeatures::scalar(key, matrices));
        } else {
            const FeatureValues values = graphfeatures::nodeWise(key, matrices);
            text = core::nodeFeatureCsv(names.seeds, columns, QVector<QVector<float>>(values.cbegin(), values.cend()));
        }
        const QString name = QStringLiteral("features/%1.csv").arg(key);
        if (!writeFileAtomically(dir.filePath(name), text, error))
            return false;
        featureFiles.insert(key, name);
    }
    outputs->insert(QStringLiteral("connectivity"), connectivity);
    outputs->insert(QStringLiteral("mst"), mst);
    outputs->insert(QStringLiteral("features"), featureFiles);
    return true;
}

} // namespace batch
