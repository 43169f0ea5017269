#pragma once

#include "core/base/error.h"

#include <QString>
#include <QStringList>

// What the tool may do in its output folder. It replaces only subject folders
// it wrote itself (a real folder holding its marker, its subject.json and no
// file it did not write; with a subject.json that cannot be read, files of
// the names of its outputs), never follows a link out of OUT, and builds each
// subject in a hidden staging folder that appears under its final name in one
// rename when complete.
namespace batch {

struct Study;

// The marker file in every subject folder and staging folder the tool makes.
QString folderMarker();

// Refuses an output folder that is, or holds, the folder of an input file:
// publishing there could replace the inputs. One line per problem.
bool checkOutputFolder(const QString &outDir, const Study &study, QStringList *errors);

// Whether `path` is a subject folder the tool wrote: a folder, not a link,
// with the marker and a subject.json (or, as earlier versions wrote it
// without the marker, a subject.json that names this folder).
bool isOwnSubjectFolder(const QString &path);

// Why the tool may not replace what stands at `target` (empty: nothing
// stands there, or a subject folder it wrote itself with only its own files).
QString replacementRefusal(const QString &target);

// Removes the staging folders (and folders set aside while replacing) that
// runs no longer alive left in OUT. Returns their names.
QStringList removeStaleStaging(const QString &outDir);

// Removes a file the tool writes at the top of OUT (the summary and the group
// table) so that nothing describes results that are not there; a link or a
// folder of that name is left alone and refused; the error says why it
// cannot be removed.
core::Error removeOwnFile(const QString &path);

// Refuses to write `path` when a link or a folder stands there.
core::Error checkWritableTarget(const QString &path);

// Whether `path` lies inside a staging folder this process holds: its file
// is then committed with the folder when it is published.
bool insideStagingFolder(const QString &path);

// One subject's hidden staging folder in OUT, made with the permissions the
// umask gives and marked as the tool's. While it lives, this process holds a
// lock on its marker, which tells a live run's staging from a dead one's. It
// is removed on destruction unless it was published.
class StagingFolder
{
public:
    StagingFolder(const QString &outDir, const QString &folder);
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    bool isValid() const { return !stagingPath.isEmpty(); }
    // Why it could not be made.
    const core::Error &error() const { return failure; }
    QString path() const { return stagingPath; }
    QString finalPath() const { return target; }

    // Puts the folder in place of OUT/<folder>: an earlier subject folder of
    // the tool is replaced whole; anything else there is refused and left as
    // it is. One commit makes it durable first (core::commitFolder: its files'
    // data, its entries), one sync of OUT the rename after it.
    core::Error publish();

private:
    QString target;
    QString stagingPath;
    core::Error failure;
    int markerLock = -1;
    bool published = false;
};

} // namespace batch
