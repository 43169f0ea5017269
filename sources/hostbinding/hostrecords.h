#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Reading fields of host records at fixed byte offsets. Records are plain byte
// buffers; fields need not be aligned, so every read goes through memcpy.
namespace hostrecords {

template<typename T>
inline T readAt(const char *record, std::size_t size, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= size)
        std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

// The zero-terminated text at offset, never read past the end of the record.
inline QByteArray textAt(const char *record, std::size_t size, std::size_t offset)
{
    if (offset >= size)
        return QByteArray();
    const char *start = record + offset;
    const void *zero = std::memchr(start, 0, size - offset);
    const std::size_t length = zero ? static_cast<const char *>(zero) - start : size - offset;
    return QByteArray(start, static_cast<int>(length));
}

template<typename Record>
inline std::int32_t intAt(const Record &record, std::size_t offset)
{
    return readAt<std::int32_t>(record.data(), record.size(), offset);
}

template<typename Record>
inline float floatAt(const Record &record, std::size_t offset)
{
    return readAt<float>(record.data(), record.size(), offset);
}

template<typename Record>
inline QByteArray textAt(const Record &record, std::size_t offset)
{
    return textAt(record.data(), record.size(), offset);
}

} // namespace hostrecords
