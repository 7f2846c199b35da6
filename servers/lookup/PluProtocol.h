#pragma once
// The scales' product look-up over UDP: one request datagram (a scale frame with the PLU number
// in its first record bytes), one answer datagram (0x06, then a frame with one product record).
//
// Request, at most 1200 bytes:
//   0      0x02 (anything else is dropped without a word)
//   8..9   command: 207 look-up, 1207 look-up of a later version, 209/1209 extra-text request
//   10..11 control word: bits 0-3 look-up mode, bits 4-11 scale type
//   15..18 u32 PLU number (extra-text number for 209/1209)
//   n-2    CRC-16/XMODEM of bytes 1 .. n-3, high byte first (its place follows from the length)
// Answer: 0x06 + frame of one 268-byte OnlinePluRecord (286 bytes) or, for scale types 120 and
// 130, one 424-byte OnlinePluRecordWide (442 bytes); control word status*4096 + type*16.
// Standard library only, so it can be fuzzed and benchmarked on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace servers::lookup {

inline constexpr std::size_t PluDatagramSize = 1200; // receive and answer areas
inline constexpr std::size_t PluRequestMinSize = 21; // header, PLU number, CRC
inline constexpr std::size_t OnlinePluRecordSize = 268;
inline constexpr std::size_t OnlinePluRecordWideSize = 424;
inline constexpr std::size_t OnlinePluReplySize = 286;
inline constexpr std::size_t OnlinePluReplyWideSize = 442;
inline constexpr uint8_t PluReplyPrefix = 0x06;

// The neutral item record a look-up fills (cleared by the caller: zero numbers, empty texts).
struct PluItem
{
    int32_t PluNr = 0; // 0 means no product to the answer builders
    std::u16string EAN;
    int16_t DepartmentNr = 0;
    std::u16string Name1;
    std::u16string UnitPrice1; // currency units with a decimal point, as the source gives it
    std::u16string UnitPrice2;
    std::u16string CountUnit;
    int16_t LabelNr1 = 0;
    int16_t LabelNr2 = 0;
    int16_t PluType = 0;
    uint8_t ChangePriceFlag = 0;
    uint8_t DiscountFlag = 0;
    uint8_t PrintPacketDateFlag = 0;
    uint8_t PrintSellByDateFlag = 0;
    uint8_t PrintUseByDateFlag = 0;
    uint8_t TraceablityPrintFlag = 0;
    int32_t PrintUseByDateOffset = 0;
    int32_t PrintSellByDateOffset = 0;
    int32_t ExtractTextNr = 0;
    int32_t NFNr = 0;
    std::u16string Name2;
};

// Look-up results.
enum [[nodiscard]] LookupResult : int{ LookupFailed = -1, LookupNotFound = 0, LookupFound = 1 };

// Price text in currency units -> whole units of 10^-decimals, rounded up with a tolerance of
// 0.005 unit: "12.344" -> 1235, "-1.5" -> -150. Empty text, not a number, decimals outside 0..5
// or a value outside the 32-bit range give 0.
int32_t PriceTextToCents(std::u16string_view text, int decimals);
// False when the text is a number whose scaled value lies outside the 32-bit range: such a
// product is answered as not found (with a log line) rather than sold at 0.
bool PriceTextFits(std::u16string_view text, int decimals);

struct PluRequest
{
    uint16_t command = 0;
    uint8_t mode = 0; // bits 0-3 of the control word
    uint8_t scaleType = 0; // bits 4-11
    uint32_t number = 0;
};

enum class PluRequestCheck {
    Ok,
    Ignored, // not starting with 0x02, or too short to hold a number and a CRC: no log line
    BadCrc,
};

PluRequestCheck ParsePluRequest(std::span<const uint8_t> datagram, PluRequest &out);

using PluAnswer = std::array<uint8_t, PluDatagramSize>;

// Clears the answer area and fills it with 0x06 + the frame; returns 286 (442 for the wide
// record). An item whose PluNr is 0 gives the not-found answer (status 1, zero record).
std::size_t BuildOnlinePluReply(PluAnswer &answer, uint8_t scaleType, const PluItem &item);
std::size_t BuildOnlinePluReplyWide(PluAnswer &answer, uint8_t scaleType, const PluItem &item);

// The 15 header bytes of an answer frame at frame[0].
void FillReplyHeader(std::span<uint8_t> frame, uint16_t command, uint8_t mode, uint8_t status,
                     uint8_t scaleType, uint16_t recordCount, uint16_t recordSize);

// What handling one request needs from the server around it.
struct PluRequestHooks
{
    // Fills the cleared item; returns a LookupResult.
    std::function<int(uint32_t number, uint8_t mode, PluItem &item)> lookup;
    // One log line (ASCII).
    std::function<void(const std::string &line)> log;
    // False while the server's log is switched off: no line is made at all.
    bool logging = true;
    // Sends the answer to the sender; returns 0 when all of it went out, else the error number.
    std::function<int(std::span<const uint8_t> answer)> send;
};

// Checks, looks up, answers and logs one received datagram. senderIp is the dotted address.
// Returns the length of the answer sent (0 when none was sent).
std::size_t HandlePluRequest(std::span<const uint8_t> datagram, std::string_view senderIp,
                             uint16_t senderPort, PluAnswer &answer, const PluRequestHooks &hooks);

} // namespace servers::lookup
