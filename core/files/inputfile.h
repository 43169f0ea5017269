#pragma once

#include "core/base/error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// Every outside file the front ends open goes through files::RegularFile
// (core/files/regularfile.h); these are its Qt side, with each kind of file
// and the size it may have.
namespace core::inputs {

// What a file is read as, for the messages, and the most bytes it may hold
// (-1: no bound, for files streamed through bounded memory).
struct Kind
{
    const char *role;
    qint64 maxBytes;
};

constexpr qint64 MB = 1000 * 1000;

// Text read whole: the bounds lie far above any real file of the kind and
// keep a wrong file from filling the memory.
inline constexpr Kind StudyFile{"the study file", 256 * MB};
inline constexpr Kind Sidecar{"the run's JSON sidecar", 64 * MB};
inline constexpr Kind LabelsFile{"a labels file", 64 * MB};
inline constexpr Kind EventsFile{"an events file", 128 * MB};
inline constexpr Kind ConfoundsTable{"a confounds table", 256 * MB};
inline constexpr Kind ParticipantsTable{"a participants table", 256 * MB};
inline constexpr Kind ConfoundsSidecar{"the confounds table's JSON sidecar", 64 * MB};
inline constexpr Kind SettingsFile{"the plug-in's settings", 16 * MB};
inline constexpr Kind WorkspaceFile{"a workspace", 2000 * MB};
// The tool's own files, read back from an output folder.
inline constexpr Kind SubjectRecord{"a subject record", 256 * MB};
inline constexpr Kind MatrixFile{"a matrix file", 1000 * MB};
// Streamed, any size: images, and any input whose digest is taken.
inline constexpr Kind Image{"a NIfTI image", -1};
// Read whole by their libraries, within the memory budget.
inline constexpr Kind SurfaceFile{"a GIFTI or CIFTI file", -1};
inline constexpr Kind AnyInput{nullptr, -1};

// The whole file, when it is a regular file within the kind's bound; the
// error names the file.
core::Result<QByteArray> readWhole(const QString &path, const Kind &kind);

// The file open for reading as a stream, under the same check.
core::Result<std::unique_ptr<QFile>> openStream(const QString &path, const Kind &kind);

// Whether reading `file` may take `bytes` of memory for `what` ("its volume
// of 536870912 uint8 values") on this machine (files/memorybudget.h); an
// error naming the file, the size and the limit otherwise. Asked before the
// memory is taken, so that a run too large is refused, not aborted.
core::Error checkMemory(const QString &file, qint64 bytes, const QString &what);

// "537 MB", as the messages give sizes.
QString describeBytes(qint64 bytes);

// Whether the file would pass the check (it is opened and closed again); an
// error naming the file otherwise.
core::Error check(const QString &path, const Kind &kind);

} // namespace core::inputs
