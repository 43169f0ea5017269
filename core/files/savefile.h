#pragma once

#include "core/base/error.h"

#include <QByteArray>
#include <QString>

// The one way every front end writes a file: whole or not at all, and only
// over a regular file. Qt's QSaveFile alone reports success when buffered
// data fails to reach the disk (a full disk gave empty files and "done"), and
// replaces a device, a pipe or a socket standing at the path with a file.
namespace core {

// Why `path` may not be replaced by a regular file: a folder, a device, a
// named pipe or a socket stands there, or a symbolic link that leads to one;
// with `folder` given, also a link that leads out of that folder. No error
// when nothing or a regular file (or a link to one, or to where one is to be
// made) stands there.
Error checkReplaceable(const QString &path, const QString &folder = QString());

// Writes `bytes` as the whole content of `path`, or leaves what stands there
// as it was: into a new file beside it, every byte checked, synced to the
// disk, then renamed over it (through a link, over the file it leads to).
// Refuses what checkReplaceable refuses. The error names `path` and the
// system's reason ("cannot be written: No space left on device").
Error saveWholeFile(const QString &path, const QByteArray &bytes, const QString &folder = QString());

// The files of a folder that appears whole under its final name in one
// rename (a staging folder) are committed together rather than each with a
// sync of its own:
//
// writeFolderFile writes `bytes` as the whole content of `path` in such a
// folder, every byte and the close checked, without a sync; its write-back
// to the disk starts at once. commitFolder then makes the folder durable:
// each file's data (by then mostly on the disk), each folder's entries, the
// innermost first; after the rename that publishes it, syncFolderEntries on
// the folder it was renamed into makes the rename durable. A power cut
// before that sync leaves the folder unpublished (its staging name, or not
// there at all), never published with files missing or short.
Error writeFolderFile(const QString &path, const QByteArray &bytes);
Error commitFolder(const QString &folder);
Error syncFolderEntries(const QString &folder);

} // namespace core
