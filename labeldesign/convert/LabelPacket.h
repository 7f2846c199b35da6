#pragma once
// The scale's label format: each label travels as one or more packets of a 24-byte header and
// at most 1200 bytes of element records, each packet in one scale frame of table 1262.

#include "transfer/frame/ByteOrder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace labeldesign::convert {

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

    std::uint32_t key() const { return transfer::frame::getLe32(header.data()); }
};

// Packet fields are little-endian, read and written with the suite's byte-order helpers.
using transfer::frame::getLe16;
using transfer::frame::getLe32;
using transfer::frame::getLeI16;
using transfer::frame::putLe16;
using transfer::frame::putLe32;

// CRC-16/XMODEM (the scale frame's) over buf[first] .. buf[end - 1]; 0 for an empty range.
std::uint16_t CalCRC(const std::uint8_t *buf, std::size_t first, std::size_t end);

} // namespace labeldesign::convert
