/*
 * Decodes one sale datagram from a scale and derives two things from it: the text of the line
 * number and the acknowledgement. CheckFlowDatagram has to come first, because FlowNrBody works on
 * the record it fills and BuildFlowAck reads fixed offsets of the raw bytes that exist once the
 * length has been checked. No state is kept between calls.
 */
#include "servers/receiver/FlowProtocol.h"

#include "core/text/Gbk.h"
#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace servers::receiver {

using transfer::frame::getLe16;
using transfer::frame::getLe32;
using transfer::frame::getLeI32;

namespace {

// Works on views and returns a part of the caller's buffer, so that buffer must outlive the
// result. GBK bytes from 0x80 up are kept: even a negative char converts to a large uint32_t.
template <class S>
S trimBelow21(S s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<uint32_t>(s[b]) < 0x21)
        ++b;
    while (e > b && static_cast<uint32_t>(s[e - 1]) < 0x21)
        --e;
    s = s.substr(b, e - b);
    // A NUL left inside ends the text: the database keeps no NUL characters.
    const auto nul = s.find(typename S::value_type(0));
    if (nul != S::npos)
        s = s.substr(0, nul);
    return s;
}

} // namespace

FlowCheck CheckFlowDatagram(std::span<const uint8_t> d, FlowRecord &out)
{
    if (d.size() != FlowDatagramSize)
        return FlowCheck::WrongLength;
    // The CRC is stored high byte first, so running it over the contents and the stored CRC
    // together gives 0. The length field is 8 more than the record bytes: one record gives 224 * 1
    // + 8 = 232.
    if (d[0] != FrameStartByte || getLe16(d, 8) != FlowCommand
        || Crc16Xmodem(d.subspan(1, FlowDatagramSize - 1)) != 0 || getLe16(d, 5) != FlowRecordSize
        || getLe16(d, 1) != static_cast<uint16_t>(getLe16(d, 5) * getLe16(d, 3) + 8))
        return FlowCheck::Dropped;
    const std::span<const uint8_t> r = d.subspan(FrameHeaderSize, FlowRecordSize);
    // Reset only after the frame checks, so a dropped datagram leaves out as it was.
    out = FlowRecord();
    out.flowId = getLe32(r, 0);
    if (out.flowId == 0)
        return FlowCheck::ZeroFlowId;
    out.pluNr = getLeI32(r, 4);
    const std::string_view eanBytes(reinterpret_cast<const char *>(r.data() + 8), 13);
    const std::string_view ean = trimBelow21(eanBytes);
    // EAN codes are digits: plain ASCII is widened as it stands, GBK only for anything else.
    if (std::all_of(ean.begin(), ean.end(), [](char c) { return uint8_t(c) < 0x80; }))
        out.ean.assign(ean.begin(), ean.end());
    else
        out.ean = text::gbkToUtf16(ean);
    std::u16string name(28, u'\0');
    for (std::size_t i = 0; i < 28; ++i)
        name[i] = static_cast<char16_t>(getLe16(r, 24 + 2 * i));
    out.name = trimBelow21(std::u16string_view(name));
    out.oldPrice = getLe32(r, 80);
    out.price = getLe32(r, 84);
    out.weightOrCount = getLe32(r, 88);
    out.total = getLe32(r, 92);
    out.weighingMode = getLeI32(r, 96);
    for (std::size_t i = 0; i < 6; ++i)
        out.tradeTime[i] = r[100 + i];
    out.priceType = static_cast<int8_t>(r[106]);
    out.operatorNo = getLeI32(r, 108);
    out.scaleNr = getLeI32(r, 112);
    out.tradeType = getLeI32(r, 116);
    out.weightOrCountType = r[120];
    out.paperType = r[121];
    return FlowCheck::Ok;
}

std::string FlowNrBody(const FlowRecord &record)
{
    char buf[96];
    if (record.paperType == 0) {
        // Flow id 100000 from scale 1, operator 2 gives 001_0002_000003_161: 100000 >> 15 is 3 and
        // 100000 & 0x1FF is 160.
        std::snprintf(buf, sizeof buf, "%03d_%04d_%06u_%03u", record.scaleNr, record.operatorNo,
                      record.flowId >> 15, (record.flowId & 0x1FFu) + 1);
    } else {
        std::snprintf(buf, sizeof buf, "%03d_%u", record.scaleNr, record.flowId);
    }
    return buf;
}

std::array<uint8_t, FlowAckSize> BuildFlowAck(std::span<const uint8_t> d)
{
    std::array<uint8_t, FlowAckSize> ack{};
    ack[0] = FrameStartByte;
    // The answer carries one record of 5 bytes, the flow id and 06, hence 5 * 1 + 8 = 13.
    transfer::frame::putLe16(ack, 1, 13);
    transfer::frame::putLe16(ack, 3, 1);
    transfer::frame::putLe16(ack, 5, 5);
    for (std::size_t i = 8; i < 14; ++i)
        ack[i] = d[i];
    for (std::size_t i = 0; i < 4; ++i)
        ack[15 + i] = d[15 + i];
    ack[19] = 0x06;
    const uint16_t crc = Crc16Xmodem(std::span<const uint8_t>(ack).subspan(1, 19));
    transfer::frame::putBe16(ack, 20, crc);
    return ack;
}

} // namespace servers::receiver
