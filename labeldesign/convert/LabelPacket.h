#pragma once
// The scale's label format: each label travels as one or more packets of a 24-byte header and
// at most 1200 bytes of element records, each packet in one scale frame of table 1262.

#include <array>
#include <cstddef>
#include <cstdint>

namespace labelpack {

inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kMaxData = 1200;
inline constexpr int kMaxPackets = 48;
inline constexpr std::uint16_t kLabelTable = 1262;

// Record sizes and header count offsets, in the order the packet groups them.
enum Kind { Barcode = 0, Line, Rectangle, Ellipse, Picture, Text, KindCount };
inline constexpr std::size_t kRecordSize[KindCount] = { 16, 10, 10, 8, 16, 20 };
inline constexpr std::size_t kCountOffset = 10;
// Capacities of one label (the converter's tables).
inline constexpr int kMaxFixedPerKind = 30;
inline constexpr int kMaxTexts = 60;
inline constexpr std::size_t kMaxStringUnits = 256; // without the closing zero unit

struct LabelPacket
{
    std::uint16_t dataLength = 0;
    std::array<std::uint8_t, kHeaderSize> header{};
    std::array<std::uint8_t, kMaxData> data{};

    std::uint32_t key() const
    {
        return static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8
                | static_cast<std::uint32_t>(header[2]) << 16
                | static_cast<std::uint32_t>(header[3]) << 24;
    }
};

// Little-endian helpers for the packet fields.
inline void putU16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void putU32(std::uint8_t *p, std::uint32_t v)
{
    putU16(p, v & 0xFFFF);
    putU16(p + 2, v >> 16);
}
inline std::uint16_t getU16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::int16_t getS16(const std::uint8_t *p)
{
    return static_cast<std::int16_t>(getU16(p));
}
inline std::uint32_t getU32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(getU16(p)) | static_cast<std::uint32_t>(getU16(p + 2)) << 16;
}

// CRC-16/XMODEM (the scale frame's) over buf[first] .. buf[end - 1]; 0 for an empty range.
std::uint16_t CalCRC(const std::uint8_t *buf, std::size_t first, std::size_t end);

} // namespace labelpack
