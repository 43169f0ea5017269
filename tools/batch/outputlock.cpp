/*
 * Guards an output folder with an advisory flock() on a hidden file inside it. The lock lives in
 * the open descriptor: acquire() opens the file and asks for the lock without waiting, and the
 * destructor closes the descriptor, which gives the lock up. Call acquire() once per object, since
 * it stores the new descriptor over the old one.
 */
#include "tools/batch/outputlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace batch {

OutputLock::~OutputLock()
{
    // The descriptor is -1 when acquire() was never called or failed, so there is nothing to close
    // then.
    if (descriptor >= 0)
        ::close(descriptor);
}

// A lock held by another run gives EWOULDBLOCK, which must stay out of this list: acquire() would
// otherwise go on beside that run.
bool withoutLocks(int code)
{
    return code == ENOSYS || code == ENOLCK || code == EOPNOTSUPP;
}

core::Error OutputLock::acquire(const QString &outDir, Mode mode, QString *warning)
{
    const QString shown = QDir::toNativeSeparators(outDir);
    const QByteArray path = QFile::encodeName(QDir(outDir).filePath(QStringLiteral(".weftmap-batch.lock")));
    // O_NOFOLLOW makes the open fail when a link stands at this name, so no file outside the
    // folder is created or locked. O_CREAT without O_EXCL takes up the file an earlier run left.
    // O_CLOEXEC keeps a started program from inheriting the descriptor and holding the lock on.
    descriptor = ::open(path.constData(), O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return core::Error::inFile(shown, QStringLiteral("the output folder cannot be written: %1")
                                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // LOCK_NB returns at once instead of waiting for the other run to end.
    if (::flock(descriptor, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return core::Error();
    // Saved first, because the close and the string calls below may change errno.
    const int code = errno;
    // `warning` is written without a check, so callers must pass a valid pointer.
    if (withoutLocks(code)) {
        // Some cluster file systems are mounted without locks; a run there
        // goes on as it would have before locks existed.
        *warning = QStringLiteral("%1: the file system gives no locks (%2): nothing keeps another run from "
                                  "writing here at the same time")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(code)));
        return core::Error();
    }
    ::close(descriptor);
    // Otherwise the destructor would close this number again, and by then it could belong to
    // another file.
    descriptor = -1;
    // An exclusive request fails on a holder of either mode, a shared one just on an exclusive
    // holder, hence the two texts.
    if (code == EWOULDBLOCK)
        return core::Error::inFile(shown, mode == Mode::Exclusive
                                              ? QStringLiteral("another weftmap-batch run is writing into this output "
                                                               "folder; wait until it has ended, or choose another folder")
                                              : QStringLiteral("a whole-study weftmap-batch run or group is writing into "
                                                               "this output folder; wait until it has ended, or choose "
                                                               "another folder"));
    return core::Error::inFile(shown, QStringLiteral("the output folder cannot be locked: %1")
                                          .arg(QString::fromLocal8Bit(std::strerror(code))));
}

} // namespace batch
