/*
 * Opens input files for Qt callers through files::RegularFile and turns its reasons, plain strings
 * without the path, into core::Error values that name the file. A Kind supplies the role for the
 * messages and the size bound. The memory check stands apart: it opens nothing and only compares a
 * stated need with the current budget.
 */
#include "core/files/inputfile.h"

#include "core/files/memorybudget.h"
#include "core/files/regularfile.h"

#include <QFile>

#include <algorithm>
#include <limits>


namespace core::inputs {
namespace {

std::string roleOf(const Kind &kind)
{
    // AnyInput has a null role, and a std::string must not be built from a null pointer.
    return kind.role ? std::string(kind.role) : std::string();
}

core::Error failure(const QString &path, const std::string &why)
{
    return core::Error::inFile(path, QString::fromStdString(why));
}

} // namespace

core::Result<QByteArray> readWhole(const QString &path, const Kind &kind)
{
    // QByteArray holds at most about 2 GB.
    const qint64 mostInArray = qint64(std::numeric_limits<int>::max()) - 64;
    // RegularFile takes a negative bound as none, so -1 becomes the array's own limit, 2147483583
    // bytes, while a study file keeps its 256000000. The cast of the size to int below relies on
    // this.
    const qint64 bound = kind.maxBytes < 0 ? mostInArray : std::min(kind.maxBytes, mostInArray);
    files::RegularFile file;
    if (std::string why = file.open(QFile::encodeName(path).toStdString(), bound, roleOf(kind)); !why.empty())
        return failure(path, why);
    QByteArray bytes(int(file.size()), Qt::Uninitialized);
    if (std::string why = file.read(bytes.data(), bytes.size()); !why.empty())
        return failure(path, why);
    return bytes;
}

core::Result<std::unique_ptr<QFile>> openStream(const QString &path, const Kind &kind)
{
    files::RegularFile file;
    if (std::string why = file.open(QFile::encodeName(path).toStdString(), kind.maxBytes, roleOf(kind)); !why.empty())
        return failure(path, why);
    auto stream = std::make_unique<QFile>(path);
    // The descriptor stays with `file` until the QFile has taken it, so a failed open still gets
    // it closed. Without the release after success, both objects would close it.
    const int descriptor = file.descriptor();
    if (!stream->open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return core::Error::inFile(path, QStringLiteral("cannot be read (%1)").arg(stream->errorString()));
    file.release();
    return stream;
}

QString describeBytes(qint64 bytes)
{
    return QString::fromStdString(files::describeBytes(bytes));
}

core::Error checkMemory(const QString &file, qint64 bytes, const QString &what)
{
    const files::MemoryBudget budget = files::memoryBudget();
    // A negative budget means nothing bounds it; a need equal to the budget passes.
    if (budget.bytes < 0 || bytes <= budget.bytes)
        return {};
    return core::Error::inFile(file, QStringLiteral("reading it takes %1 of memory for %2, more than the %3 %4")
                                         .arg(describeBytes(bytes), what, describeBytes(budget.bytes),
                                              QString::fromStdString(budget.limit)));
}

core::Error check(const QString &path, const Kind &kind)
{
    files::RegularFile file;
    if (std::string why = file.open(QFile::encodeName(path).toStdString(), kind.maxBytes, roleOf(kind)); !why.empty())
        return failure(path, why);
    return {};
}

} // namespace core::inputs
