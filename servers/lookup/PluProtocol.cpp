/*
 * Turns a request datagram into an answer: the frame is checked and decoded, the product is
 * fetched through a hook, and a reply record is built, sealed and sent through another hook.
 * Nothing here touches sockets or the database, so the caller decides both. The reply has a narrow
 * layout with ANSI names or a wide one with UTF-16 names, chosen by the scale type in the request.
 * Prices arrive as text and are tested for the 32-bit range before a reply is built, because the
 * conversion itself gives 0 for a price that does not fit.
 */
#include "servers/lookup/PluProtocol.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/frame/TextFields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace servers::lookup {

using transfer::frame::putLe16;
using transfer::frame::putLe32;
using transfer::frame::putLeI32;

namespace {

// Control characters count as blank too, not just the space.
bool isBlank(char16_t c)
{
    return c <= 0x20;
}

// 1 when the printing flag is 1, 2 when it is 0, otherwise 0: the nibble the wide record uses
// for sell-by and use-by printing.
uint8_t dateNibble(uint8_t flag)
{
    return flag == 1 ? 1 : flag == 0 ? 2 : 0;
}

// The frame starts one byte into the answer, behind the prefix, and the returned length includes
// that byte. The builders call this last, when header and record are complete.
std::size_t sealAnswer(PluAnswer &answer, std::size_t recordSize)
{
    answer[0] = PluReplyPrefix;
    std::span<uint8_t> frame(answer.data() + 1, recordSize + FrameOverhead);
    SealFrame(frame);
    return recordSize + FrameOverhead + 1;
}

} // namespace

namespace {

// The price text scaled, before it is fitted to 32 bits; nullopt for no number.
std::optional<double> scaledPrice(std::u16string_view text, int decimals)
{
    if (text.empty() || decimals < 0 || decimals > 5)
        return std::nullopt;
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    if (b == e || e - b > 64)
        return std::nullopt;
    std::string ascii;
    ascii.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        const char16_t c = text[i];
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    // An explicit plus sign is a number to the price editors too.
    std::string_view digits(ascii);
    // from_chars() rejects a leading plus, so it is dropped; a lone plus stays and fails as no
    // number.
    if (digits.size() > 1 && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up, so 12a is no number. from_chars() also reads inf and nan,
    // which the last test turns away.
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    for (int i = 0; i < decimals; ++i)
        value *= 10.0;
    // Rounds up, but forgives an excess of up to 0.005 of the last unit, which absorbs binary
    // noise. With two decimals, 12.34 becomes 1233.995 and gives 1234, while 12.341 becomes
    // 1234.095 and gives 1235.
    return std::ceil(value - 0.005);
}

// Converting a double outside the range to int32_t is undefined, so this comes before the cast.
// Infinity, which scaling a huge number can produce, fails as well.
bool fitsInt32(double v)
{
    return v >= static_cast<double>(std::numeric_limits<int32_t>::min())
            && v <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

} // namespace

// Gives 0 both for text that is no number and for a price too large; PriceTextFits() tells the
// second case apart.
int32_t PriceTextToCents(std::u16string_view text, int decimals)
{
    const std::optional<double> cents = scaledPrice(text, decimals);
    if (!cents || !fitsInt32(*cents))
        return 0;
    return static_cast<int32_t>(*cents);
}

// With two decimals 21474836.47 still fits and 21474836.48 does not. Text that is no number counts
// as fitting.
bool PriceTextFits(std::u16string_view text, int decimals)
{
    const std::optional<double> cents = scaledPrice(text, decimals);
    return !cents || fitsInt32(*cents);
}

PluRequestCheck ParsePluRequest(std::span<const uint8_t> datagram, PluRequest &out)
{
    if (datagram.empty() || datagram[0] != FrameStartByte)
        return PluRequestCheck::Ignored;
    // Shorter datagrams cannot hold the number and the CRC; they are not requests.
    if (datagram.size() < PluRequestMinSize)
        return PluRequestCheck::Ignored;
    const std::size_t n = datagram.size();
    // The CRC covers the bytes between the start byte and the two CRC bytes at the end. It is
    // stored high byte first, unlike the other fields.
    const uint16_t crc = Crc16Xmodem(datagram.subspan(1, n - 3));
    const uint16_t stored = transfer::frame::getBe16(datagram, n - 2);
    if (crc != stored)
        return PluRequestCheck::BadCrc;
    // Bits 0 to 3 hold the mode and bits 4 to 11 the scale type: 0x0781 gives mode 1 and type
    // 0x78, which is 120. Nothing is written to out before the CRC has matched.
    const uint16_t control = transfer::frame::getLe16(datagram, 10);
    out.command = transfer::frame::getLe16(datagram, 8);
    out.mode = static_cast<uint8_t>(control & 0x0F);
    out.scaleType = static_cast<uint8_t>((control >> 4) & 0xFF);
    out.number = transfer::frame::getLe32(datagram, 15);
    return PluRequestCheck::Ok;
}

void FillReplyHeader(std::span<uint8_t> frame, uint16_t command, uint8_t mode, uint8_t status,
                     uint8_t scaleType, uint16_t recordCount, uint16_t recordSize)
{
    // Cleared first, so header bytes not set below go out as 0.
    std::fill_n(frame.begin(), FrameHeaderSize, uint8_t(0));
    frame[0] = FrameStartByte;
    putLe16(frame, 1, static_cast<uint16_t>(recordSize * recordCount + 8));
    putLe16(frame, 3, recordCount);
    putLe16(frame, 5, recordSize);
    putLe16(frame, 8, command);
    // The same word as in the request, with the status in the top four bits: status 1, type 120
    // and mode 0 give 0x1780.
    putLe16(frame, 10,
            static_cast<uint16_t>(((status & 0x0F) << 12) | (scaleType << 4) | (mode & 0x0F)));
}

std::size_t BuildOnlinePluReply(PluAnswer &answer, uint8_t scaleType, const PluItem &item)
{
    answer.fill(0);
    std::span<uint8_t> frame(answer.data() + 1, OnlinePluRecordSize + FrameOverhead);
    const uint16_t code = tableCodeValue(ScaleTableCode::PluLookup);
    // Number 0 stands for not found: the reply has status 1 and a record of full size that stays
    // all zero.
    if (item.PluNr == 0) {
        FillReplyHeader(frame, code, 0, 1, scaleType, 1, OnlinePluRecordSize);
        return sealAnswer(answer, OnlinePluRecordSize);
    }
    FillReplyHeader(frame, code, 0, 0, scaleType, 1, OnlinePluRecordSize);
    std::span<uint8_t> rec = frame.subspan(FrameHeaderSize, OnlinePluRecordSize);
    putLeI32(rec, 0, item.PluNr);
    transfer::frame::putAnsiField(rec.subspan(4, 13), item.EAN);
    transfer::frame::putAnsiField(rec.subspan(17, 28), item.Name1);
    putLeI32(rec, 46, PriceTextToCents(item.UnitPrice1, 2));
    // Type in bit 0, price change in bit 1, discount in bit 5; with all three set the byte is 35.
    rec[60] = static_cast<uint8_t>((item.PluType & 1) | ((item.ChangePriceFlag & 1) << 1)
                                   | ((item.DiscountFlag & 1) << 5));
    putLe16(rec, 62, static_cast<uint16_t>(item.PrintUseByDateOffset));
    putLe16(rec, 64, static_cast<uint16_t>(item.PrintSellByDateOffset));
    putLe16(rec, 66, static_cast<uint16_t>(item.ExtractTextNr));
    return sealAnswer(answer, OnlinePluRecordSize);
}

std::size_t BuildOnlinePluReplyWide(PluAnswer &answer, uint8_t scaleType, const PluItem &item)
{
    answer.fill(0);
    std::span<uint8_t> frame(answer.data() + 1, OnlinePluRecordWideSize + FrameOverhead);
    const uint16_t code = tableCodeValue(ScaleTableCode::PluLookup);
    if (item.PluNr == 0) {
        FillReplyHeader(frame, code, 0, 1, scaleType, 1, OnlinePluRecordWideSize);
        return sealAnswer(answer, OnlinePluRecordWideSize);
    }
    FillReplyHeader(frame, code, 0, 0, scaleType, 1, OnlinePluRecordWideSize);
    std::span<uint8_t> rec = frame.subspan(FrameHeaderSize, OnlinePluRecordWideSize);
    putLeI32(rec, 0, item.PluNr);
    transfer::frame::putAnsiField(rec.subspan(4, 13), item.EAN);
    rec[19] = static_cast<uint8_t>(item.DepartmentNr);
    transfer::frame::putUtf16Field(rec.subspan(20, 56), item.Name1);
    putLeI32(rec, 76, PriceTextToCents(item.UnitPrice1, 2));
    rec[84] = static_cast<uint8_t>(item.LabelNr1);
    const uint8_t packed = item.PrintPacketDateFlag <= 1 ? 1 : 0;
    // The type takes two bits here, which moves the other flags up compared with the narrow
    // record: type 1 with price change and packed set gives 1 + 4 + 16 = 21.
    rec[104] = static_cast<uint8_t>((item.PluType & 3) | ((item.ChangePriceFlag & 1) << 2)
                                    | ((item.DiscountFlag & 1) << 3) | (packed << 4));
    // A sell-by flag of 1 and a use-by flag of 0 give 0x21.
    rec[105] = static_cast<uint8_t>(dateNibble(item.PrintSellByDateFlag)
                                    | (dateNibble(item.PrintUseByDateFlag) << 4));
    rec[106] = static_cast<uint8_t>((item.TraceablityPrintFlag & 1) << 4);
    putLeI32(rec, 108, item.PrintUseByDateOffset);
    putLeI32(rec, 112, item.PrintSellByDateOffset);
    putLeI32(rec, 116, item.ExtractTextNr);
    return sealAnswer(answer, OnlinePluRecordWideSize);
}

std::size_t HandlePluRequest(std::span<const uint8_t> datagram, std::string_view senderIp,
                             uint16_t senderPort, PluAnswer &answer, const PluRequestHooks &hooks)
{
    answer.fill(0);
    PluRequest req;
    switch (ParsePluRequest(datagram, req)) {
    case PluRequestCheck::Ignored:
        return 0;
    case PluRequestCheck::BadCrc:
        if (hooks.logging)
            hooks.log("Crc error, skip!");
        return 0;
    case PluRequestCheck::Ok:
        break;
    }

    const bool logging = hooks.logging;
    if (logging) {
        std::string line = "ScaleType=" + std::to_string(req.scaleType);
        line += req.command % 1000 == 207 ? "; PluNo=" : "; ETNo=";
        line += std::to_string(req.number);
        hooks.log(line);
    }

    // Stays 0 unless a reply is built, so an unknown command or a failed look-up ends at the
    // length test below with nothing sent.
    std::size_t length = 0;
    int result = LookupFailed;
    const uint16_t lookupCode = tableCodeValue(ScaleTableCode::PluLookup);
    if (req.command == lookupCode || req.command == lookupCode + 1000) {
        PluItem item;
        result = hooks.lookup(req.number, req.mode, item);
        if (result == LookupFound && !PriceTextFits(item.UnitPrice1, 2)) {
            // Sent as 0 the scale would sell at a wrong price: the product is not answered.
            if (logging) {
                std::string price;
                // At most 40 characters, with non-ASCII ones as question marks, keep the log line
                // short and valid UTF-8.
                for (const char16_t c : item.UnitPrice1.substr(0, 40))
                    price.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                hooks.log("PluNo=" + std::to_string(req.number) + ": price " + price
                          + " does not fit the answer, answered as not found");
            }
            // The builders judge by the item's number, not by result, so the item has to be reset
            // along with it.
            item = PluItem();
            result = LookupNotFound;
        }
        if (result == LookupFound || result == LookupNotFound) {
            if (req.command == lookupCode) {
                // Scale types 120 and 130 get the wide record, other types the narrow one.
                length = req.scaleType == 120 || req.scaleType == 130
                        ? BuildOnlinePluReplyWide(answer, req.scaleType, item)
                        : BuildOnlinePluReply(answer, req.scaleType, item);
            } else if (logging) {
                hooks.log("Wait for next version!");
            }
        } else if (logging) {
            hooks.log("Get Plu failed!");
        }
    }

    if (length < 1 || length > PluDatagramSize) {
        if (logging)
            hooks.log("No data,skip send...");
        return 0;
    }
    const std::string ip = logging ? std::string(senderIp) : std::string();
    if (logging)
        hooks.log("Try send Response to IP:" + ip + " port=" + std::to_string(senderPort)
                  + " len=" + std::to_string(length));
    // The hook returns 0 or an error number. A failed send makes this function return 0, the same
    // as when no answer was due.
    const int err = hooks.send(std::span<const uint8_t>(answer.data(), length));
    if (err != 0) {
        if (logging)
            hooks.log("Send Data Failed, Err:" + std::to_string(err));
        return 0;
    }
    if (!logging)
        return length;
    if (result == LookupFound)
        hooks.log("Found! Send Response to IP:" + ip + " len=" + std::to_string(length));
    else
        hooks.log("Not Found! Send Response to IP:" + ip + " len=" + std::to_string(length));
    return length;
}

} // namespace servers::lookup
