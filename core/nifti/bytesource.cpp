/*
 * Gives a file's bytes as one front-to-back stream, whether they are stored plain or as gzip. The
 * first two bytes of the file decide which source class open() builds. For gzip, a base class owns
 * the file, the compressed buffer and the step from one member to the next, while its two
 * subclasses wrap the inflate call of isa-l and of zlib. Both sides work on the same cursor into
 * the buffer: the base fills it, the subclass consumes from it and flags the end of a member.
 */
#include "core/nifti/bytesource.h"

#include "core/files/inputfile.h"

#include <QFile>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace core::nifti {
namespace {

// Also the upper bound of m_available, so casting that to the inflaters' narrower input counts
// loses nothing.
constexpr qint64 InputChunk = 1 << 20;
// read() may be asked for more than the inflaters count in one call.
constexpr qint64 MaxStep = qint64(1) << 30;

class PlainSource : public ByteSource
{
public:
    PlainSource(const QString &path, qint64 size, std::unique_ptr<QFile> file)
        : ByteSource(path, size, false), m_file(std::move(file))
    {
    }

    core::Result<qint64> read(char *data, qint64 size) override
    {
        qint64 done = 0;
        // A single read may return less than was asked, so only a read of 0 bytes counts as the
        // end of the file.
        while (done < size) {
            const qint64 got = m_file->read(data + done, size - done);
            if (got < 0)
                return core::Error::atByte(path(), m_file->pos(), QStringLiteral("cannot be read (%1)").arg(m_file->errorString()));
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

    core::Result<bool> atEnd() override { return m_file->atEnd(); }

private:
    std::unique_ptr<QFile> m_file;
};

// The input side shared by both inflaters: a buffer of compressed bytes that
// is refilled from the file, keeping what was not consumed yet.
class GzipSource : public ByteSource
{
public:
    GzipSource(const QString &path, qint64 size, std::unique_ptr<QFile> file)
        : ByteSource(path, size, true), m_file(std::move(file)), m_input(InputChunk)
    {
    }

    core::Result<qint64> read(char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            // The step to the next member waits until more output is wanted, so a read filled
            // exactly at a member's end does not look further. If no member follows, the caller
            // gets fewer bytes than it asked for.
            if (m_memberDone) {
                core::Result<bool> next = startNextMember();
                if (!next)
                    return next.error();
                if (!next.value())
                    break;
            }
            if (m_available == 0 && !m_fileEnded) {
                if (core::Error error = refill(); error.isSet())
                    return error;
            }
            const qint64 step = qMin(size - done, MaxStep);
            const qint64 before = m_available;
            core::Result<qint64> produced = inflate(reinterpret_cast<unsigned char *>(data + done), step);
            if (!produced)
                return produced.error();
            done += produced.value();
            // Producing nothing is normal while a header or trailer is being consumed. If no input
            // was consumed either and the file has no more to give, further passes would change
            // nothing, so without this test a cut-off file would loop forever.
            if (!m_memberDone && produced.value() == 0 && m_available == before && m_fileEnded)
                return core::Error::atByte(path(), fileSize(),
                                           QStringLiteral("the gzip data ends early: the file is truncated"));
        }
        return done;
    }

    core::Result<bool> atEnd() override
    {
        // Asking for one more byte drives the inflater through the trailer, which may still be
        // unread when the last data byte has been delivered. A byte that is found is consumed, so
        // call this only after the last expected read.
        char probe;
        core::Result<qint64> got = read(&probe, 1);
        if (!got)
            return got.error();
        return got.value() == 0;
    }

protected:
    // Inflates into `out`, consuming m_next/m_available; sets m_memberDone at
    // the end of a member whose trailer matched.
    virtual core::Result<qint64> inflate(unsigned char *out, qint64 size) = 0;
    virtual void resetMember() = 0;

    core::Error corrupt(const QString &why) const
    {
        return core::Error::atByte(path(), consumedOffset(),
                                   QStringLiteral("the gzip data is corrupt (%1)").arg(why));
    }

    // The file position of the first byte not yet inflated: with 1048576 bytes read and 576 still
    // in the buffer, it is 1048000.
    qint64 consumedOffset() const { return m_fileOffset - m_available; }

    unsigned char *m_next = nullptr;
    qint64 m_available = 0;
    bool m_memberDone = false;

private:
    core::Error refill()
    {
        // What is left moves to the front to make room behind it; source and target may overlap,
        // hence memmove. Callers come with at most one byte left. With a full buffer the read
        // below would ask for 0 bytes and be taken for the end of the file.
        if (m_available > 0 && m_next != m_input.data())
            std::memmove(m_input.data(), m_next, size_t(m_available));
        const qint64 got = m_file->read(reinterpret_cast<char *>(m_input.data()) + m_available,
                                        qint64(m_input.size()) - m_available);
        if (got < 0)
            return core::Error::atByte(path(), m_fileOffset, QStringLiteral("cannot be read (%1)").arg(m_file->errorString()));
        if (got == 0)
            m_fileEnded = true;
        m_fileOffset += got;
        m_available += got;
        m_next = m_input.data();
        return {};
    }

    // Concatenated gzip members form one stream, as gzip itself reads them;
    // bytes after the last member that are no gzip member end the data.
    core::Result<bool> startNextMember()
    {
        // The two magic bytes can be split between two refills, so one leftover byte is kept and
        // joined with the next chunk.
        while (m_available < 2 && !m_fileEnded) {
            if (core::Error error = refill(); error.isSet())
                return error;
        }
        // m_memberDone stays set here, so later reads end up here again and return no data.
        if (m_available < 2 || m_next[0] != 0x1f || m_next[1] != 0x8b)
            return false;
        m_memberDone = false;
        resetMember();
        return true;
    }

    std::unique_ptr<QFile> m_file;
    std::vector<unsigned char> m_input;
    qint64 m_fileOffset = 0;
    bool m_fileEnded = false;
};

class IsalSource : public GzipSource
{
public:
    using GzipSource::GzipSource;

protected:
    core::Result<qint64> inflate(unsigned char *out, qint64 size) override
    {
        // The first member needs the same set-up as the later ones, which get theirs from
        // startNextMember().
        if (!m_started) {
            resetMember();
            m_started = true;
        }
        m_state.next_in = m_next;
        m_state.avail_in = uint32_t(m_available);
        m_state.next_out = out;
        m_state.avail_out = uint32_t(size);
        const int rc = isal_inflate(&m_state);
        const qint64 produced = size - m_state.avail_out;
        // The cursor is taken back before the return code is looked at, so that corrupt() reports
        // the place the inflater had reached.
        m_next = m_state.next_in;
        m_available = m_state.avail_in;
        switch (rc) {
        // Running out of input or of output space is an ordinary pause; read() refills or returns.
        case ISAL_DECOMP_OK:
        case ISAL_END_INPUT:
        case ISAL_OUT_OVERFLOW:
            break;
        case ISAL_INCORRECT_CHECKSUM:
            return corrupt(QStringLiteral("the checksum does not match the data"));
        case ISAL_INVALID_WRAPPER:
        case ISAL_UNSUPPORTED_METHOD:
            return corrupt(QStringLiteral("not a valid gzip header"));
        default:
            return corrupt(QStringLiteral("invalid deflate data"));
        }
        // The accepted return codes do not tell whether the member is complete, but the block
        // state does.
        if (m_state.block_state == ISAL_BLOCK_FINISH)
            m_memberDone = true;
        return produced;
    }

    void resetMember() override
    {
        isal_inflate_init(&m_state);
        // Must follow the init call, which clears the flag. It makes isa-l parse the gzip header
        // and check the trailer.
        m_state.crc_flag = ISAL_GZIP;
    }

private:
    inflate_state m_state{};
    bool m_started = false;
};

class ZlibSource : public GzipSource
{
public:
    ZlibSource(const QString &path, qint64 size, std::unique_ptr<QFile> file)
        : GzipSource(path, size, std::move(file))
    {
        // Adding 16 to the window bits makes zlib expect a gzip wrapper. A constructor cannot
        // return an error, so a failure is kept in m_ready and reported by the first inflate().
        m_ready = inflateInit2(&m_stream, 16 + MAX_WBITS) == Z_OK;
    }
    ~ZlibSource() override { inflateEnd(&m_stream); }

protected:
    core::Result<qint64> inflate(unsigned char *out, qint64 size) override
    {
        if (!m_ready)
            return core::Error::inFile(path(), QStringLiteral("zlib could not be set up"));
        m_stream.next_in = m_next;
        m_stream.avail_in = uInt(m_available);
        m_stream.next_out = out;
        m_stream.avail_out = uInt(size);
        const int rc = ::inflate(&m_stream, Z_NO_FLUSH);
        const qint64 produced = size - m_stream.avail_out;
        m_next = m_stream.next_in;
        m_available = m_stream.avail_in;
        // Z_BUF_ERROR, no progress possible, deliberately has no branch: it returns 0 bytes, and
        // read() tells a need for input from a truncated file.
        if (rc == Z_STREAM_END)
            m_memberDone = true;
        else if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT)
            return corrupt(QString::fromLatin1(m_stream.msg ? m_stream.msg : "invalid deflate data"));
        else if (rc == Z_MEM_ERROR)
            return core::Error::inFile(path(), QStringLiteral("out of memory while inflating"));
        return produced;
    }

    // Keeps the allocated state and the gzip setting, so nothing has to be set again.
    void resetMember() override { inflateReset(&m_stream); }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

core::Result<std::unique_ptr<ByteSource>> ByteSource::open(const QString &path, Inflater inflater)
{
    core::Result<std::unique_ptr<QFile>> opened = inputs::openStream(path, inputs::Image);
    if (!opened)
        return opened.error();
    std::unique_ptr<QFile> file = std::move(opened).value();
    const qint64 size = file->size();
    unsigned char magic[2] = {0, 0};
    // A file of fewer than two bytes counts as plain.
    const bool gzip = file->read(reinterpret_cast<char *>(magic), 2) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    // The inflaters parse the gzip header themselves, and a plain file's first bytes are data, so
    // both need the file from its start.
    file->seek(0);
    std::unique_ptr<ByteSource> source;
    if (!gzip)
        source = std::make_unique<PlainSource>(path, size, std::move(file));
    else if (inflater == Inflater::Isal)
        source = std::make_unique<IsalSource>(path, size, std::move(file));
    else
        source = std::make_unique<ZlibSource>(path, size, std::move(file));
    return source;
}

} // namespace core::nifti
