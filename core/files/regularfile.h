#pragma once

#include <cstdint>
#include <string>

// The one check every front end opens an outside file through, the graph
// tool's included, so it stands on the C++ library and POSIX alone.
namespace files {

// A file opened for reading only when it is a regular file of at most a
// given size. A pipe would wait for a writer forever and a device such as
// /dev/zero streams without end, so anything but a regular file is refused
// before it is opened (and checked again once open, in case the path was
// swapped in between); a file over the bound is refused before it is read.
// Reasons are one sentence without the path, which the caller puts in front.
class RegularFile
{
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // `role` says what the file is read as ("the study file"), for the
    // reasons; `maxBytes` < 0 means no bound. Empty when the file is open.
    std::string open(const std::string &path, std::int64_t maxBytes, const std::string &role = std::string());

    std::int64_t size() const { return fileSize; }
    std::int64_t position() const { return offset; }
    int descriptor() const { return fd; }

    // Hands the descriptor over; the caller closes it.
    int release();

    // Reads exactly `count` bytes; a file that ends sooner is an error.
    std::string read(char *data, std::int64_t count);

    // Reads the whole file, as large as it was when opened.
    std::string readAll(std::string &bytes);

private:
    int fd = -1;
    std::int64_t fileSize = 0;
    std::int64_t offset = 0;
};

// What a stat mode is, when it is not a regular file: "a named pipe",
// "a character device", ...
std::string kindOfSpecialFile(unsigned mode);

// "312 MB", "4.5 GB", "700 bytes": a size for a person.
std::string describeBytes(std::int64_t bytes);

} // namespace files
