#pragma once
// The suite's one set of byte-order helpers, for the byte layouts of scale frames and records,
// label packets and import solution files. Every multi-byte integer a scale exchanges is
// little-endian except the frame CRC, which is stored high byte first.
// Two forms of each: at a position of a span (asserts the bounds; the callers check them once
// per record), and at a pointer, for layouts walked record by record whose bounds the caller
// has checked for the whole packet.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace transfer::frame {

inline void putLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void putLe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void putBe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline uint16_t getLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t getLe32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
            | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int16_t getLeI16(const uint8_t *p)
{
    return static_cast<int16_t>(getLe16(p));
}

inline int32_t getLeI32(const uint8_t *p)
{
    return static_cast<int32_t>(getLe32(p));
}

inline uint16_t getBe16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline void putU8(std::span<uint8_t> buf, std::size_t off, uint8_t v)
{
    assert(off + 1 <= buf.size());
    buf[off] = v;
}

inline void putLe16(std::span<uint8_t> buf, std::size_t off, uint16_t v)
{
    assert(off + 2 <= buf.size());
    putLe16(buf.data() + off, v);
}

inline void putLe32(std::span<uint8_t> buf, std::size_t off, uint32_t v)
{
    assert(off + 4 <= buf.size());
    putLe32(buf.data() + off, v);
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

inline void putBe16(std::span<uint8_t> buf, std::size_t off, uint16_t v)
{
    assert(off + 2 <= buf.size());
    putBe16(buf.data() + off, v);
}

inline uint8_t getU8(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 1 <= buf.size());
    return buf[off];
}

inline uint16_t getLe16(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 2 <= buf.size());
    return getLe16(buf.data() + off);
}

inline uint32_t getLe32(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 4 <= buf.size());
    return getLe32(buf.data() + off);
}

inline int16_t getLeI16(std::span<const uint8_t> buf, std::size_t off)
{
    return static_cast<int16_t>(getLe16(buf, off));
}

inline int32_t getLeI32(std::span<const uint8_t> buf, std::size_t off)
{
    return static_cast<int32_t>(getLe32(buf, off));
}

inline uint16_t getBe16(std::span<const uint8_t> buf, std::size_t off)
{
    assert(off + 2 <= buf.size());
    return getBe16(buf.data() + off);
}

} // namespace transfer::frame
