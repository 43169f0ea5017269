#include "core/files/savefile.h"

#include "core/files/regularfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#if !defined(Q_OS_UNIX)
#  include <QSaveFile>
#endif

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#  include <fcntl.h>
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
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return QString::fromStdString(files::kindOfSpecialFile(unsigned(info.st_mode)));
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

#if defined(Q_OS_UNIX)
QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Written by hand rather than with QSaveFile, which syncs the data a second
// time and ignores a failure of that sync and of close(), where network file
// systems report a full disk. The bytes go into a new file beside the target
// (".NAME.XXXXXXXX", made with the umask's permissions, or the earlier
// file's), are synced, and the file is renamed over the target. 0, or the
// system's error code.
int writeBeside(const QString &target, const QByteArray &bytes)
{
    const QFileInfo info(target);
    const QByteArray final = QFile::encodeName(target);
    struct stat earlier {};
    const bool replacing = ::stat(final.constData(), &earlier) == 0;
    if (replacing && ::access(final.constData(), W_OK) != 0)
        return errno;
    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                      + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                  QLatin1Char('0')));
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return errno;
    }
    if (descriptor < 0)
        return EEXIST;
    const auto abandon = [&](int code) {
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temporary.constData());
        return code;
    };
    if (replacing && ::fchmod(descriptor, earlier.st_mode & 0777) != 0)
        return abandon(errno);
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return abandon(written < 0 ? errno : EIO);
        done += written;
    }
#  if defined(Q_OS_LINUX)
    if (::fdatasync(descriptor) != 0)
        return abandon(errno);
#  else
    if (::fsync(descriptor) != 0)
        return abandon(errno);
#  endif
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0)
        return abandon(errno);
    if (::rename(temporary.constData(), final.constData()) != 0)
        return abandon(errno);
    return 0;
}

// Writes `bytes` into a new file at `target` (replacing one there) with no
// sync, and starts its write-back: the folder's commit finds it mostly on
// the disk already. 0, or the system's error code.
int writeUnsynced(const QString &target, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(target);
    int descriptor = -1;
    do {
        descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno;
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            ::close(descriptor);
            ::unlink(name.constData());
            return code;
        }
        done += written;
    }
#  if defined(Q_OS_LINUX)
    ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#  endif
    if (::close(descriptor) != 0) {
        const int code = errno;
        ::unlink(name.constData());
        return code;
    }
    return 0;
}

// Syncs one file's data or one folder's entries. 0, or the system's error code.
int syncPath(const QByteArray &name, bool folder)
{
    const int descriptor = ::open(name.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
#  if defined(Q_OS_LINUX)
    const int synced = folder ? ::fsync(descriptor) : ::fdatasync(descriptor);
#  else
    const int synced = ::fsync(descriptor);
#  endif
    const int code = synced != 0 ? errno : 0;
    ::close(descriptor);
    return code;
}
#endif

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
#if defined(Q_OS_UNIX)
    if (const int code = writeBeside(target.value(), bytes); code != 0)
        return failed(systemReason(code));
#else
    // QSaveFile, unbuffered: every write reaches the system at once, so that
    // its failure is seen here and not lost in a flush that commit() does not
    // check; commit() syncs before it renames.
    QSaveFile file(target.value());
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
    if (!file.commit())
        return failed(file.errorString());
#endif
    return Error();
}

Error writeFolderFile(const QString &path, const QByteArray &bytes)
{
    const Result<QString> target = replaceableTarget(path, QString());
    if (!target)
        return target.error();
#if defined(Q_OS_UNIX)
    if (const int code = writeUnsynced(target.value(), bytes); code != 0)
        return Error::inFile(path, QStringLiteral("cannot be written: %1").arg(systemReason(code)));
    return Error();
#else
    return saveWholeFile(path, bytes);
#endif
}

Error commitFolder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    // Every file first (their write-back is under way), then the folders'
    // entries, the innermost first, the folder itself last.
    QStringList folders{folder};
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            folders.append(path);
            continue;
        }
        if (const int code = syncPath(QFile::encodeName(path), false); code != 0)
            return Error::inFile(path, QStringLiteral("cannot be written: %1").arg(systemReason(code)));
    }
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        if (const int code = syncPath(QFile::encodeName(*it), true); code != 0)
            return Error::inFile(*it, QStringLiteral("cannot be written: %1").arg(systemReason(code)));
    }
#else
    Q_UNUSED(folder);
#endif
    return Error();
}

Error syncFolderEntries(const QString &folder)
{
#if defined(Q_OS_UNIX)
    if (const int code = syncPath(QFile::encodeName(folder), true); code != 0)
        return Error::inFile(folder, QStringLiteral("cannot be written: %1").arg(systemReason(code)));
#else
    Q_UNUSED(folder);
#endif
    return Error();
}

} // namespace core
