#pragma once
// The scale frame: the one message format of every exchange with a classic scale, on the network
// and inside data block files.
//
//   offset  width  field
//   0       1      start byte 0x02
//   1       2      length = recordSize * recordCount + 8, low 16 bits (bytes 7 .. last record byte)
//   3       2      record count
//   5       2      record size
//   7       1      0
//   8       2      table code (ScaleTableCode)
//   10      2      control word (FrameControlWord)
//   12      3      tail bytes, 0 when we build a frame; replies may echo a request's
//   15      n      records, back to back (n = count * size)
//   15 + n  2      CRC-16/XMODEM of bytes 1 .. 14 + n, high byte first
//
// Integers are little-endian except the CRC. A frame is n + 17 bytes. A scale's reply on the
// network is the byte 0x66 followed by a frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Table codes: what the records of a frame are. Frames read from the network may carry codes
// that are not listed; the frame keeps its code as a plain number.
enum class ScaleTableCode : uint16_t {
    SaleLine = 192, // one sale line, scale to the transaction receiver
    PluLookup = 207, // product look-up request, scale to the look-up server
    PrintImage101 = 101, // print-image stream a scale sends to the viewer: 101 .. 112
    PrintImage102 = 102,
    PrintImage104 = 104,
    PrintImage110 = 110,
    PrintImage112 = 112,
    FirmwareMode = 997,
    Operators = 1204,
    Plu = 1207, // PLU records and the PLU delete list
    AiPlu = 1208, // recognition PLU records of smart scales
    ExtraText = 1209,
    TicketText = 1211, // ticket header or footer
    ShopName = 1212, // shop name with store and logo number
    RunningMessage = 1213,
    Barcode = 1214,
    Tare = 1215,
    PresetKey = 1216,
    LayoutGroup = 1217,
    LayoutKey = 1218,
    Clock = 1238,
    LabelNumber = 1243, // general label numbers
    LabelFormat = 1262,
    Picture = 1817, // label picture chunks
    Permission = 1818, // password and permission items
    PublicTraceCode = 1832,
    PrivateTraceCode = 1837,
    ShopExtText = 1861,
    ScaleInfo = 1990, // scale information query
    ScaleParameter = 1991,
    MemoryImage = 1999, // travels as a raw file, never as frames
};

constexpr uint16_t tableCodeValue(ScaleTableCode code)
{
    return static_cast<uint16_t>(code);
}

// Bits 0..3 of the control word.
enum class FrameOperation : uint8_t {
    Data = 0,
    DeleteList = 1, // the records name items to delete
    ReadRequest = 3, // asks the scale for data
    Clear = 8, // clear the scale's table before the records that follow
};

// Bits 12..15 of the control word in replies.
enum class FrameStatus : uint8_t {
    Success = 0,
    Failure = 1, // failure or not found
    EndOfData = 4,
};

// The u16 at offset 10: operation (bits 0..3), type byte (bits 4..11), status (bits 12..15).
// Everything we build carries the type byte 0xDE; look-up requests carry the scale's type there.
struct FrameControlWord
{
    static constexpr uint8_t SuiteType = 0xDE;
    static constexpr uint16_t Data = 0x0DE0;
    static constexpr uint16_t DeleteList = 0x0DE1;
    static constexpr uint16_t ReadRequest = 0x0DE3;
    static constexpr uint16_t Clear = 0x0DE8;

    uint8_t operation = 0; // 4 bits
    uint8_t typeByte = SuiteType;
    uint8_t status = 0; // 4 bits

    constexpr uint16_t value() const
    {
        return static_cast<uint16_t>((operation & 0x0F) | (typeByte << 4)
                                     | ((status & 0x0F) << 12));
    }
    static constexpr FrameControlWord fromValue(uint16_t v)
    {
        return { static_cast<uint8_t>(v & 0x0F), static_cast<uint8_t>((v >> 4) & 0xFF),
                 static_cast<uint8_t>(v >> 12) };
    }
    static constexpr FrameControlWord make(FrameOperation op, FrameStatus st = FrameStatus::Success,
                                           uint8_t type = SuiteType)
    {
        return { static_cast<uint8_t>(op), type, static_cast<uint8_t>(st) };
    }
    constexpr bool operator==(const FrameControlWord &) const = default;
};

inline constexpr uint8_t FrameStartByte = 0x02;
inline constexpr uint8_t ScaleReplyPrefix = 0x66;
inline constexpr std::size_t FrameHeaderSize = 15;
inline constexpr std::size_t FrameOverhead = 17; // header + CRC

// CRC-16/XMODEM (polynomial 0x1021, MSB first, initial 0, no final XOR): "123456789" -> 0x31C3.
uint16_t Crc16Xmodem(std::span<const uint8_t> bytes);

// The CRC with its two bytes swapped, so that storing it little-endian puts the high byte first.
// Callers pass the block from offset 1 with count * size + 14 bytes and store the result at
// offset 15 + count * size.
uint16_t BlockCrc16(std::span<const uint8_t> bytes);

// Fills the first 15 bytes of block (at least 15 bytes long) as a frame header whose control word
// is 0x0DE0 + operation. Touches nothing else.
void FillBlockHeader(std::span<uint8_t> block, uint16_t tableCode, uint16_t recordSize,
                     uint16_t recordCount, uint8_t operation);
inline void FillBlockHeader(std::span<uint8_t> block, ScaleTableCode tableCode, uint16_t recordSize,
                            uint16_t recordCount, FrameOperation operation)
{
    FillBlockHeader(block, tableCodeValue(tableCode), recordSize, recordCount,
                    static_cast<uint8_t>(operation));
}

// Computes the CRC of the frame whose header is at block[0] and stores it after the last record.
// block must hold the whole frame.
void SealFrame(std::span<uint8_t> block);

// One frame, decoded. records holds recordCount * recordSize bytes.
struct ScaleFrame
{
    uint16_t tableCode = 0;
    uint16_t controlWord = FrameControlWord::Data;
    uint16_t recordSize = 0;
    uint16_t recordCount = 0;
    std::array<uint8_t, 3> tail{}; // bytes 12..14
    std::vector<uint8_t> records;

    // A frame of the given records (records.size() must be a multiple of recordSize; an empty
    // record size allows only empty records).
    static ScaleFrame make(uint16_t tableCode, uint16_t controlWord, uint16_t recordSize,
                           std::span<const uint8_t> records);
    static ScaleFrame make(ScaleTableCode tableCode, uint16_t controlWord, uint16_t recordSize,
                           std::span<const uint8_t> records)
    {
        return make(tableCodeValue(tableCode), controlWord, recordSize, records);
    }

    FrameControlWord control() const { return FrameControlWord::fromValue(controlWord); }
    std::span<const uint8_t> record(std::size_t index) const
    {
        return std::span<const uint8_t>(records).subspan(index * recordSize, recordSize);
    }
    std::size_t encodedSize() const { return records.size() + FrameOverhead; }

    // The frame's bytes, CRC included. The length field keeps only the low 16 bits.
    std::vector<uint8_t> encode() const;
    // Writes encodedSize() bytes at out[0]; out must be large enough.
    void encodeInto(std::span<uint8_t> out) const;

    bool operator==(const ScaleFrame &) const = default;
};

enum class [[nodiscard]] FrameError{
    None = 0,
    Truncated, // fewer bytes than the header promises
    BadStartByte, // not 0x02 (or, for a reply, not 0x66 before it)
    BadLength, // the length field disagrees with count * size + 8
    BadCrc,
    BadTableCode, // not the table code the caller expects
};

// A short English text for logs.
const char *frameErrorText(FrameError error);

// Parses one frame at the start of bytes. Checks the start byte, that the length field equals
// count * size + 8 (low 16 bits), that all bytes are there, the CRC and, when expectedCode is
// given, the table code. Bytes after the frame are ignored; *used gets the frame's size.
// out is only written on success.
FrameError parseScaleFrame(std::span<const uint8_t> bytes, ScaleFrame &out,
                           std::size_t *used = nullptr,
                           std::optional<uint16_t> expectedCode = std::nullopt);

// The fields of a frame checked in place: what parseScaleFrame checks, without copying the
// records. bytes is the whole frame, CRC included.
struct FrameView
{
    uint16_t tableCode = 0;
    uint16_t controlWord = 0;
    uint16_t recordSize = 0;
    uint16_t recordCount = 0;
    std::span<const uint8_t> bytes;

    FrameControlWord control() const { return FrameControlWord::fromValue(controlWord); }
    std::span<const uint8_t> records() const
    {
        return bytes.subspan(FrameHeaderSize, std::size_t(recordCount) * recordSize);
    }
    std::span<const uint8_t> record(std::size_t index) const
    {
        return records().subspan(index * recordSize, recordSize);
    }
};
FrameError checkScaleFrame(std::span<const uint8_t> bytes, FrameView &out,
                           std::optional<uint16_t> expectedCode = std::nullopt);

// The same for a scale's reply: 0x66, then the frame. *used counts the prefix.
FrameError parseScaleReply(std::span<const uint8_t> bytes, ScaleFrame &out,
                           std::size_t *used = nullptr,
                           std::optional<uint16_t> expectedCode = std::nullopt);

// For stream readers: the whole frame size that a header promises, once at least 7 bytes of it
// (start byte, length, count, size) are in hand; nullopt when fewer bytes are given.
std::optional<std::size_t> frameSizeFromHeader(std::span<const uint8_t> header);
