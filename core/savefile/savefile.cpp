#include "core/savefile/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace core {
namespace {

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int MaxLinks = 40;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What stands at `path` when it is neither a regular file nor a link.
QString specialKind(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return QStringLiteral("a folder");
        if (S_ISCHR(info.st_mode))
            return QStringLiteral("a character device");
        if (S_ISBLK(info.st_mode))
            return QStringLiteral("a block device");
        if (S_ISFIFO(info.st_mode))
            return QStringLiteral("a named pipe");
        if (S_ISSOCK(info.st_mode))
            return QStringLiteral("a socket");
    }
#endif
    return QFileInfo(path).isDir() ? QStringLiteral("a folder") : QStringLiteral("a special file");
}

bool insideFolder(const QString &file, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(file);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // A link may lead into a folder yet to be made.
    const QString where = parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                           : parent + QLatin1Char('/') + info.fileName();
    return where.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The file a write to `path` replaces or makes: `path` itself, or where its
// chain of links ends.
Result<QString> replaceableTarget(const QString &path, const QString &folder)
{
    QString target = QFileInfo(path).absoluteFilePath();
    bool linked = false;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        const QFileInfo info(target);
        if (info.isSymLink()) {
            linked = true;
            target = info.symLinkTarget();
            if (target.isEmpty())
                break;
            continue;
        }
        if (info.exists() && !info.isFile()) {
            const QString kind = specialKind(target);
            if (!linked)
                return Error::inFile(path, QStringLiteral("is %1, not a regular file; it is left as it is (remove it, "
                                                          "or choose another file)")
                                               .arg(kind));
            return Error::inFile(path, QStringLiteral("is a symbolic link to %1, which is %2, not a regular file; the "
                                                      "link and what it leads to are left as they are (remove the "
                                                      "link, or choose another file)")
                                           .arg(shown(target), kind));
        }
        if (linked && !folder.isEmpty() && !insideFolder(target, folder))
            return Error::inFile(path, QStringLiteral("is a symbolic link to %1, outside %2; the link and what it "
                                                      "leads to are left as they are (remove the link, or choose "
                                                      "another file)")
                                           .arg(shown(target), shown(QFileInfo(folder).absoluteFilePath())));
        return target;
    }
    return Error::inFile(path, QStringLiteral("is a symbolic link that leads nowhere a file can be written (a loop, "
                                              "or more than %1 links); it is left as it is")
                                   .arg(MaxLinks));
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Syncs the bytes written to the disk: 0, or the system's error code.
// commit() syncs too but ignores a failure, and the rename must not outrun
// the data.
int syncData(const QSaveFile &file)
{
#if defined(Q_OS_LINUX)
    return ::fdatasync(file.handle()) == 0 ? 0 : errno;
#elif defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0 ? 0 : errno;
#else
    Q_UNUSED(file);
    return 0;
#endif
}

} // namespace

Error checkReplaceable(const QString &path, const QString &folder)
{
    const Result<QString> target = replaceableTarget(path, folder);
    return target ? Error() : target.error();
}

Error saveWholeFile(const QString &path, const QByteArray &bytes, const QString &folder)
{
    const Result<QString> target = replaceableTarget(path, folder);
    if (!target)
        return target.error();
    const auto failed = [&](const QString &reason) {
        return Error::inFile(path, QStringLiteral("cannot be written: %1").arg(reason));
    };
    QSaveFile file(target.value());
    // Unbuffered: every write reaches the system at once, so that its failure
    // is seen here and not lost in a flush that commit() does not check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(file.errorString());
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return failed(reason);
        }
        done += written;
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (const int code = syncData(file); code != 0) {
        file.cancelWriting();
        return failed(systemReason(code));
    }
    if (!file.commit())
        return failed(file.errorString());
    return Error();
}

} // namespace core
