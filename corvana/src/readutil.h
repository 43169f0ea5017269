#pragma once

#include "corvana/formats.h"

#include "core/files/regularfile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

// Small helpers shared by the readers and writers.

namespace corvana::util {

inline quint16 readU16(const char *bytes, int offset)
{
    unsigned char b[2];
    std::memcpy(b, bytes + offset, 2);
    return quint16(b[0] | (b[1] << 8));
}

inline qint32 readI32(const char *bytes, int offset)
{
    unsigned char b[4];
    std::memcpy(b, bytes + offset, 4);
    const quint32 u = quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
    qint32 v;
    std::memcpy(&v, &u, 4);
    return v;
}

inline float readF32(const char *bytes, int offset)
{
    const qint32 i = readI32(bytes, offset);
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

inline void appendU16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

inline void appendI32(QByteArray &out, qint32 v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xff));
}

inline void appendF32(QByteArray &out, float f)
{
    qint32 i;
    std::memcpy(&i, &f, 4);
    appendI32(out, i);
}

// True when the bytes are complete, valid UTF-8 without zero bytes.
bool isCleanUtf8(const char *data, int size);

// True when every byte is below 0x80.
bool isAscii(const char *data, int size);

// A file opened for reading through the core's one check
// (core/files/regularfile.h): a FIFO, a device or a socket is refused at once
// instead of blocking or streaming forever, a file over `maxBytes` (< 0: no
// bound) before it is read. Every failure names the file.
class RegularFile
{
public:
    bool open(const QString &path, core::Error *error, qint64 maxBytes = -1);
    qint64 size() const { return file.size(); }
    qint64 position() const { return file.position(); }
    // Reads exactly `count` bytes; a file that ends sooner is an error.
    bool read(char *data, qint64 count, core::Error *error);

    void setObserver(const ByteObserver &observer) { observe = observer; }

private:
    files::RegularFile file;
    QString path;
    ByteObserver observe;
};

// What tells a file from its earlier self without reading it: device, inode,
// size and the times of the last change of content and of metadata.
struct FileStamp
{
    qint64 device = 0, inode = 0, size = -1, modified = 0, changed = 0;

    CORVANA_READERS_EXPORT static FileStamp of(const QString &path); // invalid when the file cannot be looked at
    bool valid() const { return size >= 0; }
    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified == other.modified && changed == other.changed;
    }
};

// Reads a whole regular file; false with the reason (naming the file)
// otherwise.
bool readFile(const QString &path, QByteArray &bytes, core::Error *error, const ByteObserver &observe = {});

// Rounds and clamps to the int16 range; NaN gives 0.
CORVANA_READERS_EXPORT qint16 toInt16(float v);

} // namespace corvana::util
