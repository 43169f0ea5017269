#include "tools/batch/outputs.h"

#include "tools/batch/digest.h"

#include "core/savefile/savefile.h"
#include "tessela/csv.h"

#include <QDir>
#include <QFile>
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

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace batch
