#pragma once

#include "core/base/error.h"

#include <QString>

#include <memory>

namespace core::nifti {

// How a .nii.gz is inflated. isa-l's igzip inflates this kind of data faster
// than zlib (bench/nifti); zlib stays for comparison and as the reference.
enum class Inflater { Isal, Zlib };

// The bytes of a file read front to back, inflated on the fly when the file
// is gzip (recognised by its magic, whatever its name). Only a small input
// buffer is held, so a run of any size streams through bounded memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    static core::Result<std::unique_ptr<ByteSource>> open(const QString &path, Inflater inflater = Inflater::Isal);

    // Reads up to `size` bytes; fewer only where the data ends. Truncated or
    // corrupt gzip data is an error.
    virtual core::Result<qint64> read(char *data, qint64 size) = 0;

    // Whether every byte has been read; for gzip this also checks the trailer
    // of the last member.
    virtual core::Result<bool> atEnd() = 0;

    bool compressed() const { return m_compressed; }
    qint64 fileSize() const { return m_fileSize; }
    const QString &path() const { return m_path; }

protected:
    ByteSource(const QString &path, qint64 fileSize, bool compressed)
        : m_path(path), m_fileSize(fileSize), m_compressed(compressed)
    {
    }

private:
    QString m_path;
    qint64 m_fileSize;
    bool m_compressed;
};

} // namespace core::nifti
