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

} // namespace core
