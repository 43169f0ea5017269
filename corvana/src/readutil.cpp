/*
 * Low-level help for the file readers: text checks, reading of regular files with errors returned
 * as core::Error, stamps that tell whether a file has changed, and rounding to 16 bits. readFile
 * is the whole path in one call: it opens through RegularFile with a size limit, passes the
 * observer on and reads everything into memory. A RegularFile has to be opened before it is read.
 */
#include "readutil.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/stat.h>

namespace corvana::util {
namespace {

// Continuation bytes of a UTF-8 sequence: 10xxxxxx.
inline bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// Collects the bits of all bytes and tests the top one once at the end, without a branch per byte.
// An empty range counts as ASCII.
bool isAscii(const char *data, int size)
{
    unsigned char any = 0;
    for (int i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

// By hand instead of QTextCodec: the text readers check every line, and the
// codec's set-up cost per call dominated reading a region file. Same rules:
// no overlong forms, no surrogates, nothing above U+10FFFF.
bool isCleanUtf8(const char *data, int size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            // A zero byte is valid UTF-8 but is refused here, as it would end a C string early.
            if (b == 0)
                return false;
            ++p;
            continue;
        }
        int length = 0;
        unsigned int code = 0;
        unsigned int lowest = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            code = b & 0x1F;
            // The smallest code that needs this length. The bytes C0 80 decode to 0, which is
            // below 0x80, and are refused as overlong; C3 A9 gives (3 << 6) | 0x29 = 0xE9 and
            // passes.
            lowest = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            code = b & 0x0F;
            lowest = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            code = b & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        // Must come before the loop, which would otherwise read past the end when the last
        // sequence is cut short.
        if (end - p < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if (!continuation(p[k]))
                return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

bool RegularFile::open(const QString &name, core::Error *error, qint64 maxBytes)
{
    path = name;
    // An empty string from file.open or file.read means success; any other text is the reason for
    // the failure.
    const std::string why = file.open(QFile::encodeName(name).toStdString(), maxBytes);
    if (why.empty())
        return true;
    if (error)
        *error = name.isEmpty() ? core::Error::plain(QString::fromStdString(why))
                                : core::Error::inFile(name, QString::fromStdString(why));
    return false;
}

bool RegularFile::read(char *data, qint64 count, core::Error *error)
{
    // In pieces, so that the observer sees the bytes as they come.
    constexpr qint64 Piece = qint64(1) << 24;
    // A piece is 16 MiB, so 40 MiB arrive as 16, 16 and 8. After a failure, data and the observer
    // have already received the earlier pieces, and the caller must discard them.
    for (qint64 done = 0; done < count;) {
        const qint64 step = std::min(count - done, Piece);
        const std::string why = file.read(data + done, step);
        if (!why.empty()) {
            if (error)
                *error = core::Error::inFile(path, QString::fromStdString(why));
            return false;
        }
        if (observe)
            observe(data + done, step);
        done += step;
    }
    return true;
}

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    struct stat info {};
    // stat follows symbolic links, so the stamp describes the target. A missing file, a folder or
    // a device gets the default stamp.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.device = qint64(info.st_dev);
    stamp.inode = qint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // The status change time also moves when a file is rewritten and its modification time is then
    // set back.
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

// On failure bytes keeps its old content, because the data is collected in a separate array and
// moved over only when complete.
bool readFile(const QString &path, QByteArray &bytes, core::Error *error, const ByteObserver &observe)
{
    RegularFile file;
    // QByteArray holds at most about 2 GB.
    if (!file.open(path, error, qint64(std::numeric_limits<int>::max()) - 64))
        return false;
    file.setObserver(observe);
    QByteArray data(int(file.size()), Qt::Uninitialized);
    if (!file.read(data.data(), data.size(), error))
        return false;
    bytes = std::move(data);
    return true;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and limits the result to the
// 16-bit range.
qint16 toInt16(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = std::round(v);
    // Both limits are tested before the cast, since converting a float outside the target's range
    // is undefined. NaN would pass both tests, which is why it is handled first.
    if (r >= 32767.0f)
        return 32767;
    if (r <= -32768.0f)
        return -32768;
    return qint16(r);
}

} // namespace corvana::util
