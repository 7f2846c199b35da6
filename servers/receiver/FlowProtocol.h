#pragma once
// Sale lines from the scales: one UDP datagram per printed line, a scale frame of exactly
// 241 bytes with command 192 and one 224-byte FlowRecord; the receiver answers with a 22-byte
// FlowAck once the line is stored. Standard library only.
//
// FlowRecord (offset in the record; in the datagram add 15):
//   0 u32 flow id (0 refused)   4 i32 PLU (0: subtotal)     8 char[13] EAN (GBK)
//   24 UTF-16LE name, 28 units  80 u32 old price  84 u32 price (hundredths)
//   88 u32 weight (1/10000) or piece count        92 u32 line total (hundredths)
//   96 i32 weighing mode (0 or 171 weighed)       100 day, month, year-2000, hour, min, sec
//   106 i8 price type   108 i32 operator   112 i32 scale   116 i32 trade type
//   120 u8 weight-or-count type   121 u8 paper type (0 receipt, 1 label)
// FlowAck: 02, u16 13, u16 1, u16 5, 0, the received bytes 8..13, 0, the flow id, 06, CRC of
// bytes 1..19 high byte first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace servers::receiver {

inline constexpr std::size_t FlowDatagramSize = 241;
inline constexpr std::size_t FlowRecordSize = 224;
inline constexpr std::size_t FlowAckSize = 22;
inline constexpr std::size_t FlowBufferSize = 2048; // receive and send buffers
inline constexpr uint16_t FlowCommand = 192;

struct FlowRecord
{
    uint32_t flowId = 0;
    int32_t pluNr = 0;
    std::u16string ean; // trimmed of bytes below 0x21, cut at a NUL
    std::u16string name; // trimmed of characters below 0x21, cut at a NUL
    uint32_t oldPrice = 0;
    uint32_t price = 0;
    uint32_t weightOrCount = 0;
    uint32_t total = 0;
    int32_t weighingMode = 0;
    std::array<uint8_t, 6> tradeTime{}; // day, month, year - 2000, hour, minute, second
    int8_t priceType = 0;
    int32_t operatorNo = 0;
    int32_t scaleNr = 0;
    int32_t tradeType = 0;
    uint8_t weightOrCountType = 0;
    uint8_t paperType = 0;

    bool weighed() const { return weighingMode == 0 || weighingMode == 171; }
};

enum class FlowCheck {
    Ok,
    WrongLength, // not 241 bytes: logged
    Dropped, // start byte, command, CRC, record size or length field wrong: silent
    ZeroFlowId, // silent, no row, no acknowledgement
};

// Checks a received datagram in the order the scales' firmware expects and decodes its record.
FlowCheck CheckFlowDatagram(std::span<const uint8_t> datagram, FlowRecord &out);

// The line number without the receiver's date: "%03d_%04d_%06d_%03d" (scale, operator,
// id >> 15, (id & 0x1FF) + 1) for receipts, "%03d_" + id for other paper.
std::string FlowNrBody(const FlowRecord &record);

// The acknowledgement of a checked datagram.
std::array<uint8_t, FlowAckSize> BuildFlowAck(std::span<const uint8_t> datagram);

} // namespace servers::receiver
