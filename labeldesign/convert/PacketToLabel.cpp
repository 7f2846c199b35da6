/*
 * Reads label packets coming back from the scale and rebuilds label text from them.
 * classifyRetrieveReply checks one raw reply and either fills a LabelPacket or tells the caller
 * how the exchange stands. LabelRebuilder then takes the packets one by one, groups them by label
 * number and page size, and appends one text line per element; fileText adds the closing tags on
 * request. The record offsets and bit positions mirror those in TXMLLabelToScaleFmt, and the
 * attribute names and their order suit its text search, so the two sides have to change together.
 */
#include "labeldesign/convert/PacketToLabel.h"

#include "core/text/Gbk.h"
#include "labeldesign/convert/LabelText.h"
#include "labeldesign/convert/LabelUnits.h"

#include <charconv>
#include <cstring>

namespace labeldesign::convert {

// std::to_chars ignores the locale, so the separator is a point, as parseDouble expects. A value
// too long for the buffer gives "0".
std::string formatFixed(double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return "0";
    return std::string(buf, r.ptr);
}

// out is written for a Packet result alone, and why for a Failure alone. The order of the tests
// matters: the length is checked before the checksum and the frame fields are read.
RetrieveStep classifyRetrieveReply(const std::uint8_t *reply, long r, LabelPacket &out,
                                   std::string *why)
{
    auto fail = [why](const char *text) {
        if (why)
            *why = text;
        return RetrieveStep::Failure;
    };
    if (r < 0 || reply == nullptr)
        return fail("no answer");
    const auto n = static_cast<std::size_t>(r);
    if (n < 1 || reply[0] != 0x66)
        return fail("answer without 0x66");
    // The shortest frame is a header and a checksum.
    if (n < 1 + 15 + 2)
        return fail("answer too short");
    // The range includes the checksum at the end of the reply; a CRC of this type run over data
    // plus its own checksum gives 0. It starts behind the first two bytes. The length test above
    // also rules out an empty range, for which CalCRC returns 0 too.
    if (CalCRC(reply, 2, n) != 0)
        return fail("bad checksum");
    const std::uint8_t *f = reply + 1;
    const std::uint16_t control = getLe16(f + 10);
    // A frame with a good checksum that belongs to something else is no failure but gives Repeat.
    // Example: control 0x4DE0 has 0xDE in bits 4-11 and 4 in the top bits, which leads to End.
    if (f[0] != 0x02 || getLe16(f + 8) != kLabelTable || ((control >> 4) & 0xFF) != 0xDE)
        return RetrieveStep::Repeat;
    switch (control >> 12) {
    case 0: {
        const std::size_t length = getLe16(f + 1);
        // The upper bound keeps the copy within out.data, the test after it keeps the read within
        // the reply. Example: length 52 means 20 data bytes and needs 16 + 44 + 2 = 62 reply
        // bytes.
        if (length < 32 || length > 32 + kMaxData)
            return fail("packet length out of range");
        // Header and data (length - 8 bytes) from reply byte 16, then the two checksum bytes.
        if (16 + (length - 8) + 2 > n)
            return fail("packet longer than the answer");
        out.dataLength = static_cast<std::uint16_t>(length - 32);
        std::memcpy(out.header.data(), reply + 16, kHeaderSize);
        // The slot may hold an earlier packet, so bytes behind the new data are cleared.
        out.data.fill(0);
        std::memcpy(out.data.data(), reply + 16 + kHeaderSize, out.dataLength);
        return RetrieveStep::Packet;
    }
    case 4:
        return RetrieveStep::End;
    case 1:
        return fail("the scale reports failure");
    default:
        return RetrieveStep::Repeat;
    }
}

namespace {

// Four decimals are enough to get the same dot back: 21 dots become 9.9213 pixels, which convert
// to 21.0001 and round to 21.
std::string px(double dots, int decimals = 4)
{
    return formatFixed(convert::dotsToPixels(dots), decimals);
}

const char *tf(bool v)
{
    return v ? "True" : "False";
}

// Inverse of alignmentByte; codes other than 2 and 3, zero included, read as left.
const char *hAlignName(unsigned code)
{
    return code == 2 ? "haCenter" : code == 3 ? "haRight" : "haLeft";
}

const char *vAlignName(unsigned code)
{
    return code == 2 ? "vaCenter" : code == 3 ? "vaBottom" : "vaTop";
}

struct Box
{
    int x, y, w, h;
    int rotation;
};

// Reverses putBox: positions are signed, sizes unsigned, and the swap comes first because the
// shift needs the unrotated size. Example for code 1: x 140, w 20, h 40 become w 40, h 20 and x
// 100, with rotation 270.
Box readBox(const std::uint8_t *r, unsigned code)
{
    Box b{ getLeI16(r), getLeI16(r + 2), getLe16(r + 4), getLe16(r + 6), 0 };
    if (code == 1 || code == 2)
        std::swap(b.w, b.h);
    if (code == 1) {
        b.x -= b.w;
        b.rotation = 270;
    } else if (code == 2) {
        b.y -= b.h;
        b.rotation = 90;
    }
    return b;
}

// A UTF-16 string of the packet as the hex of its GBK text with CR LF line ends.
std::string stringHex(const std::uint8_t *p, std::size_t units)
{
    std::u16string u;
    // units counts the closing zero, and reading stops at the first zero unit. An empty text comes
    // out as "20" and so reads back as one blank.
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t c = getLe16(p + 2 * i);
        if (c == 0)
            break;
        u.push_back(c);
    }
    const std::string gbk = text::utf16ToGbk(u);
    std::string crlf;
    for (const char c : gbk) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return convert::strToHex(crlf);
}

} // namespace

// Everything that can be refused is tested before m_labels is touched, so a rejected packet leaves
// the rebuilt labels unchanged. The checks also keep the unchecked pointer walk further down
// inside the packet data.
bool LabelRebuilder::addPacket(const LabelPacket &packet, std::string *why)
{
    auto fail = [why](const char *text) {
        if (why)
            *why = text;
        return false;
    };
    const std::uint8_t *h = packet.header.data();
    const std::size_t length = packet.dataLength;
    if (length > kMaxData)
        return fail("data longer than a packet");
    std::size_t recordBytes = 0;
    for (int k = 0; k < KindCount; ++k)
        recordBytes += h[kCountOffset + static_cast<std::size_t>(k)] * kRecordSize[k];
    if (recordBytes > length)
        return fail("records beyond the packet data");
    // Strings follow the text records; check them all before anything is added.
    const std::size_t textCount = h[kCountOffset + Text];
    // Counts back from the end of the records, which works because Text is the last kind; the 20
    // must equal kRecordSize[Text].
    const std::uint8_t *textRecords = packet.data.data() + recordBytes - textCount * 20;
    std::size_t stringBytes = 0;
    for (std::size_t t = 0; t < textCount; ++t) {
        const std::size_t a = getLe16(textRecords + t * 20 + 8);
        const std::size_t b = getLe16(textRecords + t * 20 + 10);
        if (a > kMaxStringUnits + 1 || b > kMaxStringUnits + 1)
            return fail("text longer than 257 units");
        stringBytes += 2 * (a + b);
    }
    if (recordBytes + stringBytes > length)
        return fail("text strings beyond the packet data");

    // The lower 16 bits, the packet index, are not used: packets of one label are joined by number
    // and page size and keep the order of the calls. Label 3 with a page of 432 x 320 dots gets
    // the key "3_54x40".
    const std::uint32_t key = packet.key();
    const unsigned labelNo = key / 65536;
    const int direction = h[4];
    const auto widthMm = convert::roundHalfEven(getLe16(h + 6) / 8.0);
    const auto heightMm = convert::roundHalfEven(getLe16(h + 8) / 8.0);
    const std::string keyText = std::to_string(labelNo) + "_" + std::to_string(widthMm) + "x"
            + std::to_string(heightMm);

    Label *label = nullptr;
    for (Label &l : m_labels)
        if (l.keyText == keyText)
            label = &l;
    int number = 1;
    if (label) {
        // Numbers must stay unique within a label across packets, but may have gaps. Example:
        // after a first packet with 5 elements there are 8 lines, so the next element gets 10.
        number = static_cast<int>(label->lines.size()) + 2; // its line count with the key text, + 1
    } else {
        // The pointer is taken after push_back, which may move the elements. Page data comes from
        // the first packet of a label; a different direction in a later one has no effect.
        m_labels.push_back({ keyText, {} });
        label = &m_labels.back();
        label->lines.push_back("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
        label->lines.push_back("<TKorvaneLabel Name=\"\" PreviewOptions.Buttons=\"2047\" "
                               "PreviewOptions.Zoom=\"1\">");
        label->lines.push_back(
                "  <TKorvaneLabelPage Name=\"Label1\" Font.Charset=\"134\" PaperWidth=\""
                + std::to_string(widthMm) + "\" PaperHeight=\"" + std::to_string(heightMm)
                + "\" PaperSize=\"256\" LabelNo=\"" + std::to_string(labelNo)
                + "\" LabelDirection=\"" + std::to_string(direction) + "\">");
    }

    const std::uint8_t *r = packet.data.data();
    // Two cursors run side by side: r moves over the records in kind order, strings moves over the
    // texts behind them.
    const std::uint8_t *strings = packet.data.data() + recordBytes;
    for (int kind = 0; kind < KindCount; ++kind) {
        const int count = h[kCountOffset + static_cast<std::size_t>(kind)];
        for (int i = 0; i < count; ++i, r += kRecordSize[kind], ++number) {
            const std::string nr = std::to_string(number);
            std::string line;
            switch (kind) {
            case Barcode: {
                // Same bit positions as the Barcode case of parseLines. LineWidth, BarType, the
                // frame colours and Text are constants, as this record has no values for them.
                const std::uint32_t word = getLe32(r + 12);
                const Box b = readBox(r, word & 3);
                const unsigned align = (word >> 10) & 0xFF;
                line = "    <TKorvaneBarcode Name=\"Barcode" + nr + "\" Left=\"" + px(b.x)
                        + "\" Top=\"" + px(b.y) + "\" Width=\"" + px(b.w) + "\" Height=\""
                        + px(b.h, 8) + "\" LineWidth=\"2\" BarType=\"bcCode128C\" ZoomRate=\""
                        + std::to_string((word >> 3) & 15)
                        + "\" Frame.Color=\"0\" Frame.ShadowColor=\"32768\" HAlign=\""
                        + hAlignName(align & 15) + "\" VAlign=\"" + vAlignName(align >> 4)
                        + "\" Rotation=\"" + std::to_string(b.rotation)
                        + "\" Text=\"HEX303030\" BarcodeNo=\"" + std::to_string(getLe16(r + 8))
                        + "\" ErrorLevel=\"" + std::to_string((word >> 7) & 7) + "\" ShowText=\""
                        + tf(word & 4) + "\"/>";
                break;
            }
            case Line:
            case Rectangle: {
                // The corners are signed, and a line drawn leftwards or upwards gets a negative
                // Width or Height. A rectangle is written without a Shape attribute, which
                // parseLines takes as Rectangle.
                const int x1 = getLeI16(r), y1 = getLeI16(r + 2);
                const int x2 = getLeI16(r + 4), y2 = getLeI16(r + 6);
                line = std::string("    <TKorvane")
                        + (kind == Line ? "LineView Name=\"Line" : "ShapeView Name=\"Shape") + nr
                        + "\" Left=\"" + px(x1) + "\" Top=\"" + px(y1) + "\" Width=\"" + px(x2 - x1)
                        + "\" Height=\"" + px(y2 - y1) + "\" LineWidth=\"" + std::to_string(r[9])
                        + "\" DotLineFlag=\"" + tf(r[8] != 0) + "\"";
                line += kind == Line ? "/> " : " Frame.Color=\"0\" Frame.ShadowColor=\"32768\"/> ";
                break;
            }
            case Ellipse: {
                const int cx = getLeI16(r), cy = getLeI16(r + 2);
                const int rx = r[4], ry = r[5];
                // The record holds centre and radii, the label holds the enclosing box. Example:
                // cx 50 and rx 20 give left 30 and width 40 dots; reading back yields radius 20
                // and centre 30 + 20.
                line = "    <TKorvaneShapeView Name=\"Shape" + nr + "\" Left=\"" + px(cx - rx)
                        + "\" Top=\"" + px(cy - ry) + "\" Width=\"" + px(2 * rx) + "\" Height=\""
                        + px(2 * ry) + "\" LineWidth=\"" + std::to_string(r[6])
                        + "\" Frame.Color=\"0\" Frame.ShadowColor=\"32768\" Shape=\"skEllipse\"/> ";
                break;
            }
            case Picture: {
                const std::uint32_t word = getLe32(r + 12);
                const Box b = readBox(r, word & 3);
                const unsigned align = (word >> 6) & 0xFF;
                // ScaleReverseDisp is True when one or more of bits 14-17 are set; parseLines
                // itself sets just bit 14.
                line = "    <TKorvanePictureView Name=\"Pic" + nr + "\" Left=\"" + px(b.x)
                        + "\" Top=\"" + px(b.y) + "\" Width=\"" + px(b.w) + "\" Height=\"" + px(b.h)
                        + "\" LineWidth=\"2\" Frame.Color=\"0\" Frame.ShadowColor=\"32768\"  "
                          "Rotation=\""
                        + std::to_string(b.rotation) + "\" HAlign=\"" + hAlignName(align & 15)
                        + "\" VAlign=\"" + vAlignName(align >> 4) + "\" PicNo=\""
                        + std::to_string(getLe16(r + 8)) + "\" PicType=\""
                        + std::to_string((word >> 18) & 15) + "\" ZoomRate=\""
                        + std::to_string((word >> 2) & 15) + "\" ScaleReverseDisp=\""
                        + tf((word >> 14) & 15) + "\"/>";
                break;
            }
            case Text: {
                const std::uint32_t word = getLe32(r + 16);
                const Box b = readBox(r, (word >> 8) & 3);
                const std::size_t a = getLe16(r + 8);
                const std::size_t d = getLe16(r + 10);
                const std::string src = stringHex(strings, a);
                const std::string disp = stringHex(strings + 2 * a, d);
                // Moves by the declared unit counts, not by what stringHex consumed, because it
                // may stop early at a zero unit. Otherwise the following texts would start at the
                // wrong offset.
                strings += 2 * (a + d);
                // Bits 3-5 are read as one number: 1 is narrow, 2 bold, 3 both. With bit 5 set
                // neither flag is written.
                const unsigned style = (word >> 3) & 7;
                const bool multi = (word >> 10) & 1;
                // The blank before the closing quote of ScaleDispStr does no harm, since
                // GetAttrText trims the value. WordWrap follows the same bit as ScaleLimitOneLine,
                // inverted.
                line = "    <TKorvaneMemoView Name=\"String" + nr + "\" Left=\"" + px(b.x)
                        + "\" Top=\"" + px(b.y) + "\" Width=\"" + px(b.w) + "\" Height=\"" + px(b.h)
                        + "\" LineWidth=\"2\" ScaleDataSourceStr=\"HEX" + src
                        + "\" ScaleDispStr=\"HEX" + disp + " \" ScaleFontSize=\""
                        + std::to_string(word & 7)
                        + "\" ScaleObjTypeName=\"HEXCEC4B1BEB6D4CFF3\" HAlign=\""
                        + hAlignName((word >> 15) & 15) + "\" Rotation=\""
                        + std::to_string(b.rotation) + "\" VAlign=\"vaTop\" ScaleFontNarrowFlag=\""
                        + tf(style == 1 || style == 3) + "\" ScaleFontBold=\""
                        + tf(style == 2 || style == 3) + "\" ScaleFontStrikeOut=\""
                        + tf((word >> 7) & 1) + "\" ScaleFontReverseDisp=\"" + tf((word >> 6) & 1)
                        + "\" ScaleFontAutoFill=\"" + tf((word >> 23) & 1)
                        + "\" ScaleLimitOneLine=\"" + tf(!multi) + "\" ScaleLineGap=\""
                        + px(getLe16(r + 14)) + "\" StaticStringFlag=\""
                        + std::to_string((word >> 25) & 1) + "\" Memo.Text=\"HEX" + disp
                        + "\" WordWrap=\"" + tf(multi) + "\" WordBreak=\"" + tf((word >> 24) & 1)
                        + "\"/>";
                break;
            }
            default:
                break;
            }
            label->lines.push_back(std::move(line));
        }
    }
    return true;
}

// Leaves the stored lines unchanged, so more packets may be added afterwards and the text fetched
// again. An index out of range throws std::out_of_range.
std::string LabelRebuilder::fileText(std::size_t i) const
{
    std::string out;
    for (const std::string &l : m_labels.at(i).lines) {
        out += l;
        out += "\r\n";
    }
    // The closing tags are not kept in lines, because addPacket appends elements at the end.
    out += "  </TKorvaneLabelPage>\r\n</TKorvaneLabel>\r\n\r\n";
    return out;
}

} // namespace labeldesign::convert
