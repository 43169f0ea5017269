#include "tools/batch/outputs.h"

#include "tools/batch/digest.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"

#include "tessela/csv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace batch {

bool describeFile(const QString &given, const QString &path, QJsonObject *record, QString *error)
{
    QString hex;
    qint64 size = 0;
    if (!sha256File(path, &hex, &size, error))
        return false;
    QJsonObject object;
    object.insert(QStringLiteral("path"), given);
    object.insert(QStringLiteral("size"), double(size));
    object.insert(QStringLiteral("sha256"), hex);
    *record = object;
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const core::Error failure = core::saveWholeFile(path, bytes);
    if (failure.isSet())
        *error = failure.toString();
    return !failure.isSet();
}

bool readMatrixFile(const QString &path, Eigen::MatrixXf *matrix, QString *error)
{
    const core::Result<QByteArray> read = core::inputs::readWhole(path, core::inputs::MatrixFile);
    if (!read) {
        *error = QStringLiteral("%1: %2; run the subject again").arg(QDir::toNativeSeparators(path), read.error().reason);
        return false;
    }
    const QByteArray &bytes = read.value();
    int line = 0;
    std::string why;
    if (!tessela::csv::parse(std::string(bytes.constData(), size_t(bytes.size())), *matrix, line, why)) {
        *error = QStringLiteral("%1: line %2: %3").arg(QDir::toNativeSeparators(path)).arg(line)
                     .arg(QString::fromStdString(why));
        return false;
    }
    return true;
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace batch
