/*
 * Reads and writes the files of a study run as whole units and turns failures into errors that
 * name the file. Writes take one of two paths, depending on whether the target lies in a staging
 * folder this process holds. Matrices written by one step come back through readMatrixFile() in a
 * later one.
 */
#include "tools/batch/outputs.h"

#include "tools/batch/digest.h"
#include "tools/batch/outputfolder.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"

#include "tessela/csv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace batch {

core::Result<QJsonObject> describeFile(const QString &given, const QString &path)
{
    const core::Result<FileDigest> digest = sha256File(path);
    if (!digest)
        return digest.error();
    QJsonObject object;
    object.insert(QStringLiteral("path"), given);
    // JSON numbers are doubles, which hold sizes exactly up to 2^53 bytes.
    object.insert(QStringLiteral("size"), double(digest.value().size));
    object.insert(QStringLiteral("sha256"), digest.value().sha256);
    return object;
}

core::Error writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Inside a staging folder the folder's commit makes the file durable.
    if (insideStagingFolder(path))
        return core::writeFolderFile(path, bytes);
    // Outside staging no later commit covers the file, so it is saved on its own.
    return core::saveWholeFile(path, bytes);
}

core::Result<Eigen::MatrixXf> readMatrixFile(const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    const core::Result<QByteArray> read = core::inputs::readWhole(path, core::inputs::MatrixFile);
    if (!read)
        return core::Error::inFile(shownPath, read.error().reason + QStringLiteral("; run the subject again"));
    const QByteArray &bytes = read.value();
    Eigen::MatrixXf matrix;
    int line = 0;
    std::string why;
    // The size is passed explicitly, so a zero byte in the file does not cut the text short before
    // the parser sees it.
    if (!tessela::csv::parse(std::string(bytes.constData(), size_t(bytes.size())), matrix, line, why))
        return core::Error::atLine(shownPath, line, QString::fromStdString(why));
    return matrix;
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace batch
