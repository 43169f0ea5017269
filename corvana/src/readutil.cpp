/*
 * Checks text bytes, loads whole regular files and takes stamps that show whether a file has
 * changed. readFile() drives a RegularFile in a fixed order: open() sets the descriptor, size and
 * path, the observer is attached, and read() then pulls in the bytes. The destructor closes the
 * descriptor, also when open() failed after obtaining it. Failures return false, with the reason
 * stored only if the caller passed an error object; FileStamp::of() reports trouble through an
 * invalid stamp instead.
 */
#include "readutil.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvana::util {
namespace {

// Continuation bytes of a UTF-8 sequence: 10xxxxxx.
inline bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool isAscii(const char *data, int size)
{
    // ORs the bytes together and tests the top bit once at the end, with no branch per byte. An
    // empty range gives true.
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
            if (b == 0)
                return false;
            ++p;
            continue;
        }
        // The lead byte gives the length, the first payload bits and the smallest code point that
        // needs that length. E2 82 AC starts with code 2, becomes 0x82 and then 0x20AC, which is
        // above 0x800 and accepted; C0 80 gives 0, below 0x80, and is refused as overlong.
        int length = 0;
        unsigned int code = 0;
        unsigned int lowest = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            code = b & 0x1F;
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

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool RegularFile::open(const QString &name, core::Error *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = core::Error::inFile(name, why);
        return false;
    };
    path = name;
    if (name.isEmpty()) {
        if (error)
            *error = core::Error::plain(QStringLiteral("no file name given"));
        return false;
    }
    const QByteArray native = QFile::encodeName(name);
    // Non-blocking, so that opening a FIFO returns at once; a regular file
    // never blocks anyway.
    descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int code = errno;
        if (code == ENOENT)
            return fail(QStringLiteral("no such file"));
        return fail(QStringLiteral("cannot be read: %1").arg(reason(code)));
    }
    struct stat info {};
    // Asks the open descriptor, not the name, so type and size belong to the file that will be
    // read even if the name is replaced meanwhile.
    if (::fstat(descriptor, &info) != 0)
        return fail(QStringLiteral("cannot be read: %1").arg(reason(errno)));
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("is a folder, not a file"));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("not a regular file (a pipe, device or socket); the host reads only regular files"));
    fileSize = qint64(info.st_size);
    return true;
}

bool RegularFile::read(char *data, qint64 count, core::Error *error)
{
    qint64 done = 0;
    while (done < count) {
        // Linux moves at most about 2 GB in one read.
        const size_t chunk = size_t(std::min<qint64>(count - done, qint64(1) << 30));
        const ssize_t got = ::read(descriptor, data + done, chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (error)
                *error = core::Error::inFile(path, QStringLiteral("cannot be read: %1").arg(reason(errno)));
            return false;
        }
        if (got == 0) {
            if (error)
                *error = core::Error::inFile(
                    path, QStringLiteral("the file ended after %1 bytes while being read; was it changed?")
                              .arg(offset + done));
            return false;
        }
        // The observer gets the bytes piece by piece as they arrive, so it may have seen some even
        // if the read fails later.
        if (observe)
            observe(data + done, qint64(got));
        done += got;
    }
    // Moved on only after a full read; a failed one leaves position() where it was.
    offset += done;
    return true;
}

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    struct stat info {};
    // stat() follows symbolic links, so the stamp describes the target. On failure size keeps its
    // -1, which valid() tests.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.device = qint64(info.st_dev);
    stamp.inode = qint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool readFile(const QString &path, QByteArray &bytes, core::Error *error, const ByteObserver &observe)
{
    RegularFile file;
    if (!file.open(path, error))
        return false;
    // QByteArray holds at most about 2 GB.
    if (file.size() > qint64(std::numeric_limits<int>::max()) - 64) {
        if (error)
            *error = core::Error::inFile(path, QStringLiteral("too large (%1 bytes)").arg(file.size()));
        return false;
    }
    file.setObserver(observe);
    // Left uninitialized because read() either fills all of it or fails, and in that case the
    // caller's bytes stay untouched.
    QByteArray data(int(file.size()), Qt::Uninitialized);
    if (!file.read(data.data(), data.size(), error))
        return false;
    bytes = std::move(data);
    return true;
}

qint16 toInt16(float v)
{
    if (std::isnan(v))
        return 0;
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3. The range tests must precede the
    // cast, since converting an out-of-range float to an integer is undefined.
    const float r = std::round(v);
    if (r >= 32767.0f)
        return 32767;
    if (r <= -32768.0f)
        return -32768;
    return qint16(r);
}

} // namespace corvana::util
