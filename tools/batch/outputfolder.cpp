#include "tools/batch/outputfolder.h"

#include "tools/batch/messagetext.h"
#include "tools/batch/outputlock.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batch {
namespace {

// removeStaleStaging() finds leftovers by these two prefixes, so the names built in the
// StagingFolder constructor and in publish() have to start with one of them.
const QString StagingPrefix = QStringLiteral(".weftmap-staging-");
const QString SetAsidePrefix = QStringLiteral(".weftmap-old-");

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The result is a temporary at most call sites, so its constData() is valid only within that one
// expression; code that needs the bytes longer keeps the array.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

enum class Kind { Missing, Link, Folder, File, Other, Unknown };

// Uses lstat(), so a link is a Link even when it points to a folder. Only ENOENT counts as
// Missing; a path that fails for another reason, such as a parent without search permission, is
// Unknown and so is not taken for a free name. `code` is written only when lstat() fails.
Kind kindOf(const QString &path, int *code = nullptr)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0) {
        if (code)
            *code = errno;
        return errno == ENOENT ? Kind::Missing : Kind::Unknown;
    }
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return Kind::Other;
}

// The permissions a new folder gets from the umask. Read once, while the
// process has one thread: setting the umask to read it is process-wide.
mode_t folderMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A umask of 022 gives 0755, one of 077 gives 0700.
        return mode_t(0777) & ~mask;
    }();
    return mode;
}

// Removes a tree the tool made. A link is removed itself, never what it
// points to (Qt's recursive removal does not descend into links either).
bool removeOwnTree(const QString &path)
{
    const Kind kind = kindOf(path);
    // Nothing to remove is success, so false means that something is still there or could not be
    // examined.
    if (kind == Kind::Missing)
        return true;
    if (kind != Kind::Folder)
        return ::unlink(native(path).constData()) == 0;
    return QDir(path).removeRecursively();
}

// Opens a folder's marker without following a link and locks it; -1 when
// there is no marker or `wait` is false and another process holds it.
int lockMarker(const QString &folder, bool wait)
{
    // The lock belongs to the returned descriptor: the caller has to keep it open as long as the
    // lock is needed and close it afterwards.
    const int fd = ::open(native(folder + QLatin1Char('/') + folderMarker()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The files an earlier subject folder may hold: the marker, the record and
// the outputs the record lists. A record that cannot be read lists nothing:
// the tool before writes were checked left its files empty or cut short on
// a full disk, the record too. Such a folder may hold files of the names
// the tool gives its outputs, so that a rerun replaces it.
class OwnFiles
{
public:
    explicit OwnFiles(const QString &folder)
    {
        names = {folderMarker(), subjectRecordFile()};
        const core::Result<QByteArray> bytes =
            core::inputs::readWhole(folder + QLatin1Char('/') + subjectRecordFile(), core::inputs::SubjectRecord);
        const QJsonObject record = bytes ? QJsonDocument::fromJson(bytes.value()).object() : QJsonObject();
        const QJsonValue listed = record.value(QLatin1String("outputs"));
        cutShort = !listed.isObject();
        const QJsonObject outputs = listed.toObject();
        for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it) {
            const QJsonValue value = it.value();
            if (value.isString())
                names.insert(value.toString());
            for (const QJsonValue &item : value.toArray()) {
                names.insert(item.toString());
                // A map: {"seed", "segment", "files": [...]}.
                for (const QJsonValue &file : item.toObject().value(QLatin1String("files")).toArray())
                    names.insert(file.toString());
            }
            const QJsonObject map = value.toObject();
            for (auto m = map.constBegin(); m != map.constEnd(); ++m)
                names.insert(m.value().toString());
        }
        for (const QString &name : qAsConst(names)) {
            const int slash = name.lastIndexOf(QLatin1Char('/'));
            if (slash > 0)
                folders.insert(name.left(slash));
        }
        if (cutShort)
            folders.insert(QStringLiteral("features"));
    }

    bool ownsFile(const QString &relative) const
    {
        // timeseries.csv, connectivity.csv, mst_3_Rest.csv, covariance_0_Task.csv, features/degree.csv
        static const QRegularExpression outputName(QStringLiteral(
            "^(?:(?:timeseries|connectivity|mst|covariance)(?:_[^/]*)?|features/[^/]+)\\.csv$"));
        return names.contains(relative) || (cutShort && outputName.match(relative).hasMatch());
    }
    bool ownsFolder(const QString &relative) const { return folders.contains(relative); }

private:
    QSet<QString> names;
    QSet<QString> folders;
    bool cutShort = false;
};

// Entries below `folder` (relative paths) that its record does not account
// for; links count as foreign whatever their name.
QStringList foreignEntries(const QString &folder)
{
    const OwnFiles own(folder);
    QStringList foreign;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        const Kind kind = kindOf(path);
        const bool known = (kind == Kind::File && own.ownsFile(relative))
                           || (kind == Kind::Folder && own.ownsFolder(relative));
        if (!known)
            foreign.append(relative);
    }
    foreign.sort();
    return foreign;
}

} // namespace

QString folderMarker()
{
    return QStringLiteral(".weftmap-batch");
}

bool checkOutputFolder(const QString &outDir, const Study &study, QStringList *errors)
{
    // Called before any thread starts: reading the umask sets it for a moment.
    folderMode();
    // Canonical paths have their links resolved, so the comparison below is between real
    // locations. The result is empty for a folder that does not exist, which cannot hold any
    // inputs yet.
    const QString out = QFileInfo(outDir).canonicalFilePath();
    if (out.isEmpty())
        return true;
    QSet<QString> reported;
    for (const StudySubject &subject : study.subjects) {
        for (const InputFile &input : subject.namedFiles()) {
            // Only the folder part is resolved: an input that is itself a link is judged by where
            // the link stands, since that is what a replacement would remove.
            const QString folder = QFileInfo(QFileInfo(input.path).absolutePath()).canonicalFilePath();
            if (folder.isEmpty() || reported.contains(folder))
                continue;
            // The added slash keeps siblings apart: for /data/out, the folder /data/out/raw is
            // refused but /data/output is not.
            if (folder == out || folder.startsWith(out + QLatin1Char('/'))) {
                reported.insert(folder);
                errors->append(QStringLiteral("%1: the output folder holds the folder of %2's %3 (%4); the tool "
                                              "writes and replaces subject folders there, so it must lie outside "
                                              "the inputs' folders")
                                   .arg(shown(outDir), subject.name, input.key, shown(folder)));
            }
        }
    }
    return reported.isEmpty();
}

bool isOwnSubjectFolder(const QString &path)
{
    if (kindOf(path) != Kind::Folder || kindOf(path + QLatin1Char('/') + subjectRecordFile()) != Kind::File)
        return false;
    if (kindOf(path + QLatin1Char('/') + folderMarker()) == Kind::File)
        return true;
    // Folders of versions before the marker: their record names the folder.
    const core::Result<QByteArray> bytes =
        core::inputs::readWhole(path + QLatin1Char('/') + subjectRecordFile(), core::inputs::SubjectRecord);
    if (!bytes)
        return false;
    const QJsonObject record = QJsonDocument::fromJson(bytes.value()).object();
    return record.value(QLatin1String("folder")).toString() == QFileInfo(path).fileName()
           && record.value(QLatin1String("outputs")).isObject();
}

// The texts begin with a verb because publish() puts the path and a colon in front of them.
QString replacementRefusal(const QString &target)
{
    int code = 0;
    switch (kindOf(target, &code)) {
    case Kind::Missing:
        return QString();
    case Kind::Link:
        return QStringLiteral("is a symbolic link; the tool replaces only subject folders it wrote itself, so it "
                              "leaves the link and what it points to as they are (remove the link, or choose "
                              "another output folder)");
    case Kind::Unknown:
        return QStringLiteral("cannot be looked at: %1").arg(reason(code));
    case Kind::File:
    case Kind::Other:
        return QStringLiteral("is not a folder the tool wrote; it is left as it is (move it away, or choose another "
                              "output folder)");
    case Kind::Folder:
        break;
    }
    if (!isOwnSubjectFolder(target))
        return QStringLiteral("is a folder the tool did not write (it holds no %1 and %2); it is left as it is "
                              "(move it away, or choose another output folder)")
            .arg(folderMarker(), subjectRecordFile());
    // Replacing deletes the whole earlier tree, so even a genuine subject folder is refused while
    // it holds something its record does not list.
    const QStringList foreign = foreignEntries(target);
    if (!foreign.isEmpty())
        return QStringLiteral("holds files the tool did not write (%1); it is left as it is (move them out, then "
                              "run again)")
            .arg(foreign.mid(0, 5).join(QStringLiteral(", ")) + (foreign.size() > 5 ? QStringLiteral(", ...") : QString()));
    return QString();
}

QStringList removeStaleStaging(const QString &outDir)
{
    QStringList removed;
    const QStringList names = QDir(outDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(StagingPrefix) && !name.startsWith(SetAsidePrefix))
            continue;
        const QString path = QDir(outDir).filePath(name);
        // The listing can include links to folders; this drops them before anything is locked or
        // removed.
        if (kindOf(path) != Kind::Folder)
            continue;
        // A live run holds the lock on its marker; a folder without a marker
        // is either being made this instant or not the tool's.
        const int lock = lockMarker(path, false);
        if (lock < 0)
            continue;
        // The lock is held until the tree is gone, so another run cleaning up at the same time
        // passes this folder by. A name is reported only when its removal succeeded.
        if (removeOwnTree(path))
            removed.append(name);
        ::close(lock);
    }
    return removed;
}

core::Error removeOwnFile(const QString &path)
{
    int code = 0;
    switch (kindOf(path, &code)) {
    case Kind::Missing:
        return core::Error();
    case Kind::File:
        if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
            return core::Error();
        return core::Error::inFile(shown(path), QStringLiteral("cannot be removed: %1").arg(reason(errno)));
    case Kind::Unknown:
        return core::Error::inFile(shown(path), QStringLiteral("cannot be looked at: %1").arg(reason(code)));
    default:
        return core::Error::inFile(shown(path), QStringLiteral("a link or folder stands where the tool writes this "
                                                               "file; it is left as it is (remove it, or choose another "
                                                               "output folder)"));
    }
}

core::Error checkWritableTarget(const QString &path)
{
    const Kind kind = kindOf(path);
    if (kind == Kind::Missing || kind == Kind::File)
        return core::Error();
    return core::Error::inFile(shown(path), QStringLiteral("a link or folder stands where the tool writes this file; "
                                                           "it is left as it is (remove it, or choose another output "
                                                           "folder)"));
}

namespace {

// The staging folders this process holds, for writeFileAtomically: a file
// inside one is committed with its folder, not synced alone.
struct LiveStaging
{
    QMutex mutex;
    QSet<QString> paths;
};

LiveStaging &liveStaging()
{
    static LiveStaging live;
    return live;
}

} // namespace

bool insideStagingFolder(const QString &path)
{
    LiveStaging &live = liveStaging();
    const QMutexLocker lock(&live.mutex);
    for (QString folder = QFileInfo(path).absolutePath(); !folder.isEmpty();) {
        if (live.paths.contains(folder))
            return true;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return false;
}

StagingFolder::StagingFolder(const QString &outDir, const QString &folder)
    : target(QDir(outDir).absoluteFilePath(folder))
{
    QByteArray name = native(QDir(outDir).absoluteFilePath(StagingPrefix + folder + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(name.data())) {
        failure = core::Error::inFile(shown(target), QStringLiteral("cannot be created: %1").arg(reason(errno)));
        return;
    }
    const QString made = QFile::decodeName(name);
    // mkdtemp makes the folder for its owner alone; the results follow the umask.
    ::chmod(name.constData(), folderMode());
    const QByteArray marker = native(made + QLatin1Char('/') + folderMarker());
    markerLock = ::open(marker.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    static const char text[] = "A subject folder written by weftmap-batch.\n";
    // Without locks on the file system a dead run's staging cannot be told
    // from a live one's; it is then left for the user.
    if (markerLock < 0 || (::flock(markerLock, LOCK_EX) != 0 && !withoutLocks(errno))
        || ::write(markerLock, text, sizeof text - 1) != ssize_t(sizeof text - 1)) {
        failure = core::Error::inFile(shown(target), QStringLiteral("cannot be created: %1").arg(reason(errno)));
        removeOwnTree(made);
        return;
    }
    stagingPath = made;
    LiveStaging &live = liveStaging();
    const QMutexLocker lock(&live.mutex);
    live.paths.insert(QFileInfo(stagingPath).absoluteFilePath());
}

StagingFolder::~StagingFolder()
{
    if (!stagingPath.isEmpty()) {
        LiveStaging &live = liveStaging();
        const QMutexLocker lock(&live.mutex);
        live.paths.remove(QFileInfo(stagingPath).absoluteFilePath());
    }
    if (!published && !stagingPath.isEmpty())
        removeOwnTree(stagingPath);
    if (markerLock >= 0)
        ::close(markerLock);
}

core::Error StagingFolder::publish()
{
    const QString refusal = replacementRefusal(target);
    if (!refusal.isEmpty())
        return core::Error::inFile(shown(target), refusal);
    // One durable commit of the whole folder before it takes its name.
    if (const core::Error unsynced = core::commitFolder(stagingPath); unsynced.isSet())
        return unsynced;
    QString aside;
    int asideLock = -1;
    if (kindOf(target) == Kind::Folder) {
        // The earlier folder is set aside under a lock, so that a run cleaning
        // up stale staging leaves it to this one.
        aside = QFileInfo(target).absolutePath() + QLatin1Char('/') + SetAsidePrefix + QFileInfo(target).fileName()
                + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
        asideLock = lockMarker(target, true);
        if (::rename(native(target).constData(), native(aside).constData()) != 0) {
            const core::Error failed = core::Error::inFile(
                shown(target), QStringLiteral("the earlier results cannot be replaced: %1").arg(reason(errno)));
            if (asideLock >= 0)
                ::close(asideLock);
            return failed;
        }
    }
    if (::rename(native(stagingPath).constData(), native(target).constData()) != 0) {
        const int code = errno;
        if (!aside.isEmpty())
            ::rename(native(aside).constData(), native(target).constData());
        if (asideLock >= 0)
            ::close(asideLock);
        return core::Error::inFile(shown(target), QStringLiteral("cannot be created: %1").arg(reason(code)));
    }
    published = true;
    // The rename made durable; a failure here is reported, the folder stays.
    const core::Error unsynced = core::syncFolderEntries(QFileInfo(target).absolutePath());
    if (!aside.isEmpty())
        removeOwnTree(aside);
    if (asideLock >= 0)
        ::close(asideLock);
    ::close(markerLock);
    markerLock = -1;
    if (unsynced.isSet())
        return core::Error::inFile(shown(target), QStringLiteral("was written but may not survive a power cut: %1")
                                                      .arg(unsynced.reason));
    return core::Error();
}

} // namespace batch
