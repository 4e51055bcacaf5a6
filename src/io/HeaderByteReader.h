// Bounds-checked reads of a file's bytes for the header walks.
#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Bounds-checked reads: a read past the end gives 0 and marks the reader
// exhausted, so a walk over a truncated file stops at the damage.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes)
        : data(reinterpret_cast<const std::uint8_t *>(bytes.data()))
        , size(static_cast<std::size_t>(bytes.size()))
    {
    }

    bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
    std::size_t length() const { return size; }
    std::uint8_t u8(std::size_t at) const { return has(at, 1) ? data[at] : 0; }
    std::uint32_t u16le(std::size_t at) const { return has(at, 2) ? data[at] | data[at + 1] << 8 : 0; }
    std::uint32_t u16be(std::size_t at) const { return has(at, 2) ? data[at] << 8 | data[at + 1] : 0; }
    std::uint32_t u24le(std::size_t at) const
    {
        return has(at, 3) ? std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16
                          : 0;
    }
    std::uint32_t u32le(std::size_t at) const
    {
        return has(at, 4) ? std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8
                | std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24
                          : 0;
    }
    std::uint32_t u32be(std::size_t at) const
    {
        return has(at, 4) ? std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16
                | std::uint32_t(data[at + 2]) << 8 | std::uint32_t(data[at + 3])
                          : 0;
    }
    bool startsWith(std::size_t at, const char *text, std::size_t count) const
    {
        return has(at, count) && std::memcmp(data + at, text, count) == 0;
    }
    // The first `byte` at or after `at`, or length() when there is none.
    std::size_t find(std::size_t at, std::uint8_t byte) const
    {
        if (at >= size)
            return size;
        const void *found = std::memchr(data + at, byte, size - at);
        return found ? static_cast<const std::uint8_t *>(found) - data : size;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
};
