/*
 * Opens a file by path, decides from its mode and size whether it may be read, and then reads
 * exact byte counts from it. Failures come back as text, and an empty string means success. The
 * path is judged first and the opened descriptor again, and the size taken from that descriptor is
 * what later reads rely on. The object owns the descriptor until it is handed over, so open must
 * succeed before any read.
 */
#include "core/files/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

std::string systemReason(int code)
{
    return std::strerror(code);
}

std::string withRole(std::string reason, const std::string &role)
{
    if (!role.empty())
        reason += " (" + role + ")";
    return reason;
}

// Why a file of this mode is not read, or empty when it is a regular file.
std::string refusal(const struct stat &info, const std::string &role)
{
    if (S_ISDIR(info.st_mode))
        return withRole("is a folder, not a file", role);
    if (!S_ISREG(info.st_mode))
        return withRole("not a regular file but " + kindOfSpecialFile(unsigned(info.st_mode)), role);
    return std::string();
}

} // namespace

std::string kindOfSpecialFile(unsigned mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "a special file";
}

std::string describeBytes(std::int64_t bytes)
{
    char text[64];
    // Units are decimal: 9999 gives "9999 bytes", 10000 gives "10 kB", and 536870912 gives "537
    // MB".
    if (bytes < 10000)
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    else if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%.0f kB", double(bytes) / 1e3);
    else if (bytes < 1000000000LL)
        std::snprintf(text, sizeof text, "%.0f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    return text;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

int RegularFile::release()
{
    // With fd back at -1 the destructor leaves the handed-over descriptor alone; size and position
    // stay readable.
    const int handed = fd;
    fd = -1;
    return handed;
}

std::string RegularFile::open(const std::string &path, std::int64_t maxBytes, const std::string &role)
{
    // An object can be opened again: the earlier descriptor is closed first, or it would leak.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    fileSize = 0;
    offset = 0;
    if (path.empty())
        return withRole("no file name given", role);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int code = errno;
        struct stat link {};
        // stat follows links and lstat does not, so a path that only lstat finds is a link whose
        // target is missing.
        if (code == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return withRole("a link to a file that does not exist", role);
        if (code == ENOENT || code == ENOTDIR)
            return withRole("no such file", role);
        return withRole("cannot be read: " + systemReason(code), role);
    }
    // Looked at before opening: opening a device can have effects of its own.
    if (std::string why = refusal(info, role); !why.empty())
        return why;
    // Non-blocking, so that a pipe put in its place meanwhile cannot hang the
    // open; a regular file never blocks anyway.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return withRole(code == ENOENT ? std::string("no such file") : "cannot be read: " + systemReason(code), role);
    }
    if (::fstat(fd, &info) != 0)
        return withRole("cannot be read: " + systemReason(errno), role);
    // This judges the descriptor itself, which no longer changes if the path is pointed at
    // something else.
    if (std::string why = refusal(info, role); !why.empty()) {
        ::close(fd);
        fd = -1;
        return why;
    }
    // O_NONBLOCK was only for the open; it is cleared so that whoever gets the descriptor has an
    // ordinary blocking one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fileSize = std::int64_t(info.st_size);
    // A file of exactly maxBytes passes, and a bound of 0 admits only an empty file. A 300 MB
    // study file gives "is 300 MB; the study file may be at most 256 MB".
    if (maxBytes >= 0 && fileSize > maxBytes) {
        ::close(fd);
        fd = -1;
        const std::string what = role.empty() ? std::string("a file read whole") : role;
        return "is " + describeBytes(fileSize) + "; " + what + " may be at most " + describeBytes(maxBytes);
    }
    return std::string();
}

std::string RegularFile::read(char *data, std::int64_t count)
{
    std::int64_t done = 0;
    // A read may return fewer bytes than asked, so the loop goes on from what has arrived. A count
    // of 2.5 GiB takes at least three reads, as each asks for at most 1 GiB.
    while (done < count) {
        // Linux moves at most about 2 GB in one read.
        const size_t chunk = size_t(std::min<std::int64_t>(count - done, std::int64_t(1) << 30));
        const ssize_t got = ::read(fd, data + done, chunk);
        // A signal interrupted the call before any byte was moved, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return "cannot be read: " + systemReason(errno);
        // End of file before `count` is reached: the file is shorter than expected. The message
        // counts from the start of the file, so bytes from earlier reads are included.
        if (got == 0)
            return "the file ended after " + std::to_string(offset + done) + " bytes while being read; was it changed?";
        done += got;
    }
    offset += done;
    return std::string();
}

std::string RegularFile::readAll(std::string &bytes)
{
    if (fileSize > std::int64_t(std::numeric_limits<std::string::size_type>::max() / 2))
        return "is " + describeBytes(fileSize) + ", too large to be read whole";
    // Only what earlier reads left is fetched: after 100 bytes of a 1000-byte file, 900 remain.
    std::string data(size_t(fileSize - offset), '\0');
    if (std::string why = read(data.data(), std::int64_t(data.size())); !why.empty())
        return why;
    // The caller's string is replaced only after a complete read; on failure it keeps its old
    // content.
    bytes = std::move(data);
    return std::string();
}

} // namespace files
