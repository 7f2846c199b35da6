#pragma once
// Little-endian field access for the byte layouts of scale frames and records. Every multi-byte
// integer a scale exchanges is little-endian except the frame CRC, which is stored high byte first.
// The callers check bounds once per record; these helpers only assert them.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace transfer {

inline void putU8(std::span<uint8_t> buf, std::size_t off, uint8_t v)
{
    assert(off + 1 <= buf.size());
    buf[off] = v;
}

inline void putLe16(std::span<uint8_t> buf, std::size_t off, uint16_t v)
{
    assert(off + 2 <= buf.size());
    buf[off] = static_cast<uint8_t>(v);
    buf[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void putLe32(std::span<uint8_t> buf, std::size_t off, uint32_t v)
{
    assert(off + 4 <= buf.size());
    buf[off] = static_cast<uint8_t>(v);
    buf[off + 1] = static_cast<uint8_t>(v >> 8);
    buf[off + 2] = static_cast<uint8_t>(v >> 16);
    buf[off + 3] = static_cast<uint8_t>(v >> 24);
}

// Signed values keep their low bytes (two's complement), as a narrower field on the scale does.
inline void putLeI16(std::span<uint8_t> buf, std::size_t off, int32_t v)
{
    putLe16(buf, off, static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline void putLeI32(std::span<uint8_t> buf, std::size_t off, int32_t v)
{
    putLe32(buf, off, static_cast<uint32_t>(v));
}

inline uint8_t getU8(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 1 <= buf.size());
    return buf[off];
}

inline uint16_t getLe16(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 2 <= buf.size());
    return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

inline uint32_t getLe32(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 4 <= buf.size());
    return static_cast<uint32_t>(buf[off]) | (static_cast<uint32_t>(buf[off + 1]) << 8)
            | (static_cast<uint32_t>(buf[off + 2]) << 16)
            | (static_cast<uint32_t>(buf[off + 3]) << 24);
}

inline int16_t getLeI16(std::span<const uint8_t> buf, std::size_t off)
{
    return static_cast<int16_t>(getLe16(buf, off));
}

inline int32_t getLeI32(std::span<const uint8_t> buf, std::size_t off)
{
    return static_cast<int32_t>(getLe32(buf, off));
}

} // namespace transfer
