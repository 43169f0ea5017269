/*
 * Takes a flock() on one file in the output folder and holds it for as long as the OutputLock
 * keeps its descriptor open. acquire() does not wait: it succeeds, goes on with a warning where
 * locks do not exist, or fails with a message. It is meant to be called once per object, since it
 * stores a new descriptor without looking at an earlier one.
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
    if (descriptor >= 0)
        ::close(descriptor);
}

bool withoutLocks(int code)
{
    // A lock held by another run gives EWOULDBLOCK, which is not among these codes, so it is never
    // mistaken for missing support.
    return code == ENOSYS || code == ENOLCK || code == EOPNOTSUPP;
}

bool OutputLock::acquire(const QString &outDir, Mode mode, QString *error, QString *warning)
{
    const QString shown = QDir::toNativeSeparators(outDir);
    const QByteArray path = QFile::encodeName(QDir(outDir).filePath(QStringLiteral(".weftmap-batch.lock")));
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and holding
    // the lock after the run has ended.
    descriptor = ::open(path.constData(), O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        *error = QStringLiteral("%1: the output folder cannot be written: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(descriptor, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
        return true;
    const int code = errno;
    if (withoutLocks(code)) {
        // Some cluster file systems are mounted without locks; a run there
        // goes on as it would have before locks existed.
        *warning = QStringLiteral("%1: the file system gives no locks (%2): nothing keeps another run from "
                                  "writing here at the same time")
                       .arg(shown, QString::fromLocal8Bit(std::strerror(code)));
        return true;
    }
    ::close(descriptor);
    descriptor = -1;
    // A shared request conflicts only with an exclusive holder, hence the different messages.
    if (code == EWOULDBLOCK) {
        *error = mode == Mode::Exclusive
                     ? QStringLiteral("%1: another weftmap-batch run is writing into this output folder; wait until "
                                      "it has ended, or choose another folder")
                           .arg(shown)
                     : QStringLiteral("%1: a whole-study weftmap-batch run or group is writing into this output "
                                      "folder; wait until it has ended, or choose another folder")
                           .arg(shown);
    } else {
        *error = QStringLiteral("%1: the output folder cannot be locked: %2").arg(shown, QString::fromLocal8Bit(std::strerror(code)));
    }
    return false;
}

} // namespace batch
