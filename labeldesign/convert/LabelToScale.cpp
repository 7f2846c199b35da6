/*
 * Turns label files, read as plain lines, into fixed-layout binary packets in which element
 * records come first and their UTF-16 strings follow. A caller sets a file list, which also drops
 * earlier packets, then loads and converts one label after another, and the packets gather in
 * shared slots. parseLines fills a header template, records grouped by kind and pairs of strings,
 * and refuses the whole label at the first bad element. pack runs after parseLines has succeeded,
 * so a refused label leaves the slots as they were. LabelRebuilder reads the same layout back.
 */
#include "labeldesign/convert/LabelToScale.h"

#include "core/text/Gbk.h"
#include "labeldesign/convert/LabelText.h"
#include "labeldesign/convert/LabelUnits.h"
#include "transfer/frame/ScaleFrame.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace labeldesign::convert {

// Covers the bytes first to end - 1. An empty or reversed range gives 0, which a caller testing
// for 0 cannot tell from a matching checksum, so the length has to be checked beforehand.
std::uint16_t CalCRC(const std::uint8_t *buf, std::size_t first, std::size_t end)
{
    if (end <= first)
        return 0;
    return Crc16Xmodem(std::span<const std::uint8_t>(buf + first, end - first));
}

std::string GetAttrText(std::string_view line, std::string_view name)
{
    // The key has no boundary on its left: a search for Width would also match the tail of
    // LineWidth. The first match counts, so a line must carry Width before LineWidth, as
    // LabelRebuilder writes it.
    std::string key(name);
    key += "=\"";
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(at + key.size());
    const std::size_t quote = rest.find('"');
    // A value without its closing quote counts as missing; the empty text then makes the number
    // and flag readers fall back to their defaults.
    if (quote == std::string_view::npos)
        return {};
    return std::string(convert::trimControl(rest.substr(0, quote)));
}

int GetAttrInt(std::string_view line, std::string_view name, int def)
{
    int v = 0;
    return convert::parseInt(GetAttrText(line, name), v) ? v : def;
}

double GetAttrFloat(std::string_view line, std::string_view name)
{
    double v = 0;
    return convert::parseDouble(GetAttrText(line, name), v) ? v : 0.0;
}

// Case is ignored, so True and TRUE are equal. Other words, 1 and yes included, give def.
bool GetAttrBool(std::string_view line, std::string_view name, bool def)
{
    std::string t = GetAttrText(line, name);
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (t == "TRUE")
        return true;
    if (t == "FALSE")
        return false;
    return def;
}

std::string GetAttrHexText(std::string_view line, std::string_view name, bool *ok)
{
    if (ok)
        *ok = true;
    const std::string t = GetAttrText(line, name);
    // The prefix is case-sensitive, and a literal text that happens to begin with HEX is decoded
    // as well.
    if (t.rfind("HEX", 0) != 0)
        return t;
    convert::HexStatus st;
    std::string out = convert::hexToStr(std::string_view(t).substr(3), &st);
    // Truncated is accepted here: the text goes on with its first kMaxHexBytes bytes. Only a bad
    // digit turns ok false.
    if (st == convert::HexStatus::BadDigit && ok)
        *ok = false;
    return out;
}

int rotationCode(int rotation)
{
    // Integer division puts 90..179 into case 1 and 270..359 into case 3; 180, 450 and negative
    // angles end in the default.
    switch (rotation / 90) {
    case 1:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

int alignmentByte(std::string_view hAlign, std::string_view vAlign)
{
    // Missing or unknown names fall back to left and top. Example: haCenter with vaBottom gives 2
    // + 16 * 3 = 50.
    const int h = hAlign == "haCenter" ? 2 : hAlign == "haRight" ? 3 : 1;
    const int v = vAlign == "vaCenter" ? 2 : vAlign == "vaBottom" ? 3 : 1;
    return h + 16 * v;
}

// Needed between downloads: conversion appends behind m_packetCount and adds nothing once the
// slots are full.
void TXMLLabelToScaleFmt::ClearPackets()
{
    for (auto &p : m_packets) {
        p.dataLength = 0;
        p.header.fill(0);
        p.data.fill(0);
    }
    m_packetCount = 0;
    m_open = -1;
}

static bool fileExists(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

// A missing file leaves the list empty, so LabelFileCount() returning 0 is the only sign of it.
void TXMLLabelToScaleFmt::SetSingleLabelFile(const std::string &path)
{
    m_files.clear();
    ClearPackets();
    if (fileExists(path))
        m_files.push_back(path);
}

void TXMLLabelToScaleFmt::SetLabelFiles(const std::string &appPath,
                                        const std::vector<std::string> &entries)
{
    m_files.clear();
    ClearPackets();
    std::string root = appPath;
    if (!root.empty() && root.back() != '/')
        root += '/';
    root += "Labels/";
    // Entries whose file is missing are skipped, so a list index can differ from the index in
    // entries. Example: appPath "/app" and entry "G\A" look for "/app/Labels/G/A.Label".
    for (std::string e : entries) {
        std::replace(e.begin(), e.end(), '\\', '/');
        const std::string path = root + e + ".Label";
        if (fileExists(path))
            m_files.push_back(path);
    }
}

std::string TXMLLabelToScaleFmt::FileTitle(int index) const
{
    // FilePath throws std::out_of_range for a bad index. The title keeps the .Label extension.
    const std::string &p = FilePath(index);
    const std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

void TXMLLabelToScaleFmt::SetLabelText(std::string_view text)
{
    m_lines.clear();
    std::size_t start = 0;
    // Blank lines inside the text are kept and count towards the minimum in LoadLabelText; a final
    // line break adds no extra line.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view l = text.substr(start, nl - start);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        m_lines.emplace_back(l);
        start = nl + 1;
    }
}

// The result has to be checked before converting: a bad index or an unreadable file leaves the
// lines of the previously loaded label in place, while a file that is too short has already
// replaced them.
bool TXMLLabelToScaleFmt::LoadLabelText(int index)
{
    if (index < 0 || index >= LabelFileCount())
        return false;
    std::ifstream f(FilePath(index), std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    SetLabelText(ss.str());
    return m_lines.size() > 4;
}

namespace {

// Indexed by kind, so the order must follow the kind constants.
const char *const kKindName[KindCount] = { "条码", "直线", "矩形", "圆", "图片", "文本" };

// Example: -1 pixel is about -2.12 dots, rounds to -2 and is kept as 0xFFFE, which a signed 16-bit
// read turns back into -2.
std::uint32_t dots(double px)
{
    // Positions are signed 16-bit, sizes unsigned: both are the low 16 bits of the whole dots.
    return static_cast<std::uint32_t>(convert::pixelsToDots(px)) & 0xFFFF;
}

// The low 16 bits, as the packet's 16-bit fields keep a value.
std::uint16_t low16(std::uint32_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFF);
}

// x, y, width, height of barcode, picture and text records, adjusted for the rotation code.
void putBox(std::uint8_t *r, std::string_view line, int code)
{
    std::uint32_t x = dots(GetAttrFloat(line, "Left"));
    std::uint32_t y = dots(GetAttrFloat(line, "Top"));
    std::uint32_t w = dots(GetAttrFloat(line, "Width"));
    std::uint32_t h = dots(GetAttrFloat(line, "Height"));
    // The rotated box is anchored at another corner, and the shift uses the unrotated size, so it
    // must come before the swap. Example for code 1: x 100, w 40, h 20 become x 140, w 20, h 40.
    // readBox undoes this.
    if (code == 1)
        x += w;
    else if (code == 2)
        y += h;
    if (code == 1 || code == 2)
        std::swap(w, h);
    putLe16(r, low16(x));
    putLe16(r + 2, low16(y));
    putLe16(r + 4, low16(w));
    putLe16(r + 6, low16(h));
}

// A field of the attribute words: the value kept within its bits.
std::uint32_t field(long long value, int bits, int shift)
{
    // Values too large lose their upper bits instead of spilling into the neighbouring field: 20
    // in 4 bits becomes 4. bits must stay below 32 for the mask. Because the fields of a word do
    // not overlap, callers can simply add them.
    return (static_cast<std::uint32_t>(value) & ((1u << bits) - 1)) << shift;
}

// Returns the number of units including the closing zero, so an empty text counts as 1. A text
// over the limit returns 0 and sets tooLong; the flag is not reset here, which lets one flag cover
// two calls.
std::size_t toUtf16(const std::string &gbk, std::array<char16_t, kMaxStringUnits + 1> &out,
                    bool &tooLong)
{
    std::string s;
    s.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        // Line ends travel as a bare LF; stringHex puts the CR back. A CR that is not followed by
        // LF stays.
        if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n')
            continue;
        s.push_back(gbk[i]);
    }
    const std::u16string u = text::gbkToUtf16(s);
    if (u.size() > kMaxStringUnits) {
        tooLong = true;
        return 0;
    }
    std::copy(u.begin(), u.end(), out.begin());
    out[u.size()] = 0;
    return u.size() + 1;
}

} // namespace

bool TXMLLabelToScaleFmt::parseLines()
{
    // Records and strings keep values of the previous label; m_counts alone says which slots are
    // valid, so it must be zeroed here. Without a page line the header template stays zero.
    m_template.fill(0);
    m_counts.fill(0);
    for (const std::string &raw : m_lines) {
        const std::string_view line = convert::trimControl(raw);
        int kind = -1;
        if (line.find("</TKorvaneLabelPage>") != std::string_view::npos
            || line.find("</TKorvaneLabel>") != std::string_view::npos)
            continue;
        if (line.find("<TKorvaneLabelPage") != std::string_view::npos) {
            // The label number takes the upper 16 bits of the key; openPacket adds the packet
            // index in the lower ones.
            putLe32(m_template.data(),
                    static_cast<std::uint32_t>(GetAttrInt(line, "LabelNo", 1)) * 65536u);
            m_template[4] = static_cast<std::uint8_t>(GetAttrInt(line, "LabelDirection", 0) & 0xFF);
            m_template[5] = 0;
            // Whole millimetres become dots at 8 per millimetre: the default width of 54 is stored
            // as 432.
            putLe16(m_template.data() + 6,
                    static_cast<std::uint32_t>(GetAttrInt(line, "PaperWidth", 54) * 8) & 0xFFFF);
            putLe16(m_template.data() + 8,
                    static_cast<std::uint32_t>(GetAttrInt(line, "PaperHeight", 40) * 8) & 0xFFFF);
            continue;
        }
        bool ellipse = false;
        // The tag, one blank and the start of the name must match together. An element with
        // another name prefix falls through to the last branch and is ignored without an error.
        if (line.find("<TKorvaneLineView Name=\"Line") != std::string_view::npos) {
            kind = Line;
        } else if (line.find("<TKorvaneShapeView Name=\"Shape") != std::string_view::npos) {
            ellipse = GetAttrText(line, "Shape") == "skEllipse";
            kind = ellipse ? Ellipse : Rectangle;
        } else if (line.find("<TKorvaneBarcode Name=\"Barcode") != std::string_view::npos) {
            kind = Barcode;
        } else if (line.find("<TKorvaneMemoView Name=\"String") != std::string_view::npos) {
            kind = Text;
        } else if (line.find("<TKorvanePictureView Name=\"Pic") != std::string_view::npos) {
            kind = Picture;
        } else {
            continue;
        }
        // Checked before the slot is addressed, since a further element would land outside the
        // kind's row of m_records. Rows have kMaxTexts slots, so kMaxFixedPerKind must not exceed
        // that number.
        const int limit = kind == Text ? kMaxTexts : kMaxFixedPerKind;
        if (m_counts[static_cast<std::size_t>(kind)] >= limit) {
            m_error = std::string("标签中的") + kKindName[kind] + "超过" + std::to_string(limit)
                    + "个！";
            return false;
        }
        std::uint8_t *r =
                m_records[static_cast<std::size_t>(kind)]
                         [static_cast<std::size_t>(m_counts[static_cast<std::size_t>(kind)])]
                                 .data();
        // Slots are reused from label to label, and some record bytes are not written below, such
        // as 10 and 11 of a barcode; they would carry old values into the packet.
        std::memset(r, 0, 20);
        switch (kind) {
        case Line:
        case Rectangle: {
            const double left = GetAttrFloat(line, "Left");
            const double top = GetAttrFloat(line, "Top");
            const double width = GetAttrFloat(line, "Width");
            const double height = GetAttrFloat(line, "Height");
            const std::uint32_t x1 = dots(left);
            const std::uint32_t y1 = dots(top);
            putLe16(r, low16(x1));
            putLe16(r + 2, low16(y1));
            // A line rounds its end point once, a rectangle rounds position and size separately,
            // and the results can differ by a dot. Example: Left 5 and Width 5 end at 21 for a
            // line (10 pixels are 21.17 dots), but at 11 + 11 = 22 for a rectangle.
            if (kind == Line) {
                putLe16(r + 4, low16(dots(left + width)));
                putLe16(r + 6, low16(dots(top + height)));
            } else {
                putLe16(r + 4, (x1 + dots(width)) & 0xFFFF);
                putLe16(r + 6, (y1 + dots(height)) & 0xFFFF);
            }
            // Only lines and rectangles carry the dotted flag.
            r[8] = GetAttrBool(line, "DotLineFlag", false) ? 1 : 0;
            r[9] = static_cast<std::uint8_t>(GetAttrInt(line, "LineWidth", 1) & 0xFF);
            break;
        }
        case Ellipse: {
            const std::int64_t rx = convert::pixelsToDots(GetAttrFloat(line, "Width") / 2);
            const std::int64_t ry = convert::pixelsToDots(GetAttrFloat(line, "Height") / 2);
            // Each radius is stored in a single byte, so it is tested while still a signed 64-bit
            // value. Example: Width 240 gives radius 254 and passes; Width 242 gives 256 and is
            // refused.
            if (rx < 0 || rx > 255 || ry < 0 || ry > 255) {
                m_error = "圆的半径超过255点！";
                return false;
            }
            putLe16(r,
                    (dots(GetAttrFloat(line, "Left")) + static_cast<std::uint32_t>(rx)) & 0xFFFF);
            putLe16(r + 2,
                    (dots(GetAttrFloat(line, "Top")) + static_cast<std::uint32_t>(ry)) & 0xFFFF);
            r[4] = static_cast<std::uint8_t>(rx);
            r[5] = static_cast<std::uint8_t>(ry);
            r[6] = static_cast<std::uint8_t>(GetAttrInt(line, "LineWidth", 1) & 0xFF);
            r[7] = 0;
            break;
        }
        case Barcode: {
            const int code = rotationCode(GetAttrInt(line, "Rotation", 0));
            putBox(r, line, code);
            putLe16(r + 8, static_cast<std::uint32_t>(GetAttrInt(line, "BarcodeNo", 1)) & 0xFFFF);
            // Bits: 0-1 rotation, 2 ShowText, 3-6 ZoomRate, 7-9 ErrorLevel, 10-17 alignment. With
            // all defaults this is 4 + 24 + 128 + 17 * 1024 = 17564. LabelRebuilder::addPacket
            // uses the same positions, so both must change together.
            const std::uint32_t word = field(code, 2, 0)
                    + field(GetAttrBool(line, "ShowText", true) ? 1 : 0, 1, 2)
                    + field(GetAttrInt(line, "ZoomRate", 3), 4, 3)
                    + field(GetAttrInt(line, "ErrorLevel", 1), 3, 7)
                    + field(alignmentByte(GetAttrText(line, "HAlign"), GetAttrText(line, "VAlign")),
                            8, 10);
            putLe32(r + 12, word);
            break;
        }
        case Picture: {
            const int code = rotationCode(GetAttrInt(line, "Rotation", 0));
            putBox(r, line, code);
            putLe16(r + 8, static_cast<std::uint32_t>(GetAttrInt(line, "PicNo", 0)) & 0xFFFF);
            // Bits: 0-1 rotation, 2-5 ZoomRate, 6-13 alignment, 14 ScaleReverseDisp, 18-21
            // PicType; bits 15-17 stay zero.
            const std::uint32_t word = field(code, 2, 0)
                    + field(GetAttrInt(line, "ZoomRate", 1), 4, 2)
                    + field(alignmentByte(GetAttrText(line, "HAlign"), GetAttrText(line, "VAlign")),
                            8, 6)
                    + field(GetAttrBool(line, "ScaleReverseDisp", false) ? 1 : 0, 1, 14)
                    + field(GetAttrInt(line, "PicType", 0), 4, 18);
            putLe32(r + 12, word);
            break;
        }
        case Text: {
            const int code = rotationCode(GetAttrInt(line, "Rotation", 0));
            putBox(r, line, code);
            // The strings share the index of their text record; pack relies on this pairing.
            TextStrings &s = m_strings[static_cast<std::size_t>(m_counts[Text])];
            bool ok1 = true;
            bool ok2 = true;
            const std::string src = GetAttrHexText(line, "ScaleDataSourceStr", &ok1);
            const std::string disp = GetAttrHexText(line, "ScaleDispStr", &ok2);
            if (!ok1 || !ok2) {
                m_error = "标签文本的十六进制编码有误！";
                return false;
            }
            bool tooLong = false;
            s.sourceUnits = toUtf16(src, s.source, tooLong);
            s.dispUnits = toUtf16(disp, s.disp, tooLong);
            if (tooLong) {
                m_error = "标签文本超过256个字符！";
                return false;
            }
            putLe16(r + 8, static_cast<std::uint16_t>(s.sourceUnits));
            putLe16(r + 10, static_cast<std::uint16_t>(s.dispUnits));
            // The gap is narrowed to float before it is converted, so it rounds from the float
            // value rather than from the parsed double.
            putLe16(r + 14,
                    low16(dots(static_cast<double>(
                            static_cast<float>(GetAttrFloat(line, "ScaleLineGap"))))));
            const int staticFlag = GetAttrInt(line, "StaticStringFlag", 0);
            // Bit 10 is the inverse of ScaleLimitOneLine: set means several lines. The vertical
            // alignment is fixed to top, whatever VAlign the line holds, and StaticStringFlag
            // keeps its lowest bit alone, so 2 is stored as 0.
            const std::uint32_t word = field(GetAttrInt(line, "ScaleFontSize", 2), 3, 0)
                    + field(GetAttrBool(line, "ScaleFontNarrowFlag", false) ? 1 : 0, 1, 3)
                    + field(GetAttrBool(line, "ScaleFontBold", false) ? 1 : 0, 1, 4)
                    + field(GetAttrBool(line, "ScaleFontReverseDisp", false) ? 1 : 0, 1, 6)
                    + field(GetAttrBool(line, "ScaleFontStrikeOut", false) ? 1 : 0, 1, 7)
                    + field(code, 2, 8)
                    + field(GetAttrBool(line, "ScaleLimitOneLine", false) ? 0 : 1, 1, 10)
                    + field(alignmentByte(GetAttrText(line, "HAlign"), "vaTop"), 8, 15)
                    + field(GetAttrBool(line, "ScaleFontAutoFill", false) ? 1 : 0, 1, 23)
                    + field(GetAttrBool(line, "WordBreak", false) ? 1 : 0, 1, 24)
                    + field(staticFlag, 1, 25);
            putLe32(r + 16, word);
            break;
        }
        default:
            break;
        }
        // Counted after the record is complete, so the slot index used above stays the same
        // throughout the element.
        ++m_counts[static_cast<std::size_t>(kind)];
    }
    return true;
}

bool TXMLLabelToScaleFmt::openPacket(int &index)
{
    if (m_packetCount >= kMaxPackets)
        return false;
    m_open = m_packetCount;
    LabelPacket &p = m_packets[static_cast<std::size_t>(m_open)];
    p.header = m_template;
    // Example: label 3, second packet: 3 * 65536 + 1 = 196609. The template holds the key and page
    // fields but no element counts, so these start at zero in a new packet.
    putLe32(p.header.data(), getLe32(m_template.data()) + static_cast<std::uint32_t>(index));
    p.data.fill(0);
    p.dataLength = 0;
    ++index;
    return true;
}

// m_packetCount grows here and not in openPacket, so a packet becomes visible to PacketCount()
// once its length is set. An open packet occupies slot m_packetCount.
void TXMLLabelToScaleFmt::closePacket(std::size_t length)
{
    m_packets[static_cast<std::size_t>(m_open)].dataLength = static_cast<std::uint16_t>(length);
    ++m_packetCount;
    m_open = -1;
}

// Fixed-size kinds go first in kind order, then texts, which may share the last packet begun by
// the others. When the slots run out, the remaining elements are left out and the packets filled
// so far stay.
void TXMLLabelToScaleFmt::pack()
{
    std::size_t used = 0; // record bytes of the open packet
    int index = 0; // the label's next packet index
    for (int kind = Barcode; kind < Text; ++kind) {
        const std::size_t size = kRecordSize[kind];
        for (int i = 0; i < m_counts[static_cast<std::size_t>(kind)]; ++i) {
            // used == 0 stands for "no packet open"; closing a packet must therefore reset it.
            if (used == 0 && !openPacket(index))
                return;
            LabelPacket &p = m_packets[static_cast<std::size_t>(m_open)];
            std::memcpy(
                    p.data.data() + used,
                    m_records[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)].data(),
                    size);
            used += size;
            ++p.header[kCountOffset + static_cast<std::size_t>(kind)];
            // A record is added while used is below 1180 and takes at most 20 bytes, so used can
            // reach 1199; kMaxData must not be smaller.
            if (used >= 1180) {
                closePacket(used);
                used = 0;
            }
        }
    }

    std::size_t staged = 0;
    // Strings have to follow the last record of the packet, whose position is not known yet, so
    // they are collected in m_staging: source first, then display text, in record order.
    auto place = [&](int t) {
        const TextStrings &s = m_strings[static_cast<std::size_t>(t)];
        LabelPacket &p = m_packets[static_cast<std::size_t>(m_open)];
        std::memcpy(p.data.data() + used, m_records[Text][static_cast<std::size_t>(t)].data(), 20);
        used += 20;
        for (std::size_t u = 0; u < s.sourceUnits; ++u, staged += 2)
            putLe16(m_staging.data() + staged, s.source[u]);
        for (std::size_t u = 0; u < s.dispUnits; ++u, staged += 2)
            putLe16(m_staging.data() + staged, s.disp[u]);
        ++p.header[kCountOffset + Text];
    };
    // Appends the collected strings behind the records. With nothing staged it simply closes a
    // packet of fixed records.
    auto flush = [&] {
        LabelPacket &p = m_packets[static_cast<std::size_t>(m_open)];
        std::memcpy(p.data.data() + used, m_staging.data(), staged);
        closePacket(used + staged);
        used = 0;
        staged = 0;
    };
    for (int t = 0; t < m_counts[Text]; ++t) {
        if (used == 0) {
            if (!openPacket(index))
                return;
            staged = 0;
        }
        const TextStrings &s = m_strings[static_cast<std::size_t>(t)];
        const std::size_t units = s.sourceUnits + s.dispUnits;
        const std::size_t bytes = 2 * units;
        bool placed = false;
        if (used + 20 + staged + bytes <= kMaxData) {
            place(t);
            placed = true;
        }
        // The look-ahead compares in units after a placed text and in bytes otherwise.
        const std::size_t ahead = placed ? units : bytes;
        // A text that did not fit has a sum above kMaxData, so this condition holds for it and the
        // text moves to a new packet instead of being lost. After a placed text it closes the
        // packet early: 15 units placed first in an empty packet give used 20 and staged 30, and
        // the test is 20 + 20 + 30 + 15 >= kMaxData.
        if (used + 20 + staged + ahead >= kMaxData && m_packetCount < kMaxPackets) {
            flush();
            if (!placed) {
                if (!openPacket(index))
                    return;
                // There is no size test here because the packet is empty; kMaxData must hold one
                // record plus two strings of full length.
                place(t);
            }
        }
        if (m_packetCount >= kMaxPackets)
            return;
    }
    // Covers the last packet, whether it holds texts or just fixed records. closePacket sets
    // m_open to -1, so a packet closed in the loop is not closed twice.
    if (m_open >= 0) {
        if (staged > 0 || used > 0)
            flush();
    }
}

bool TXMLLabelToScaleFmt::ConvertToScaleFormat()
{
    m_error.clear();
    // With the slots full, a further label reports success although it adds nothing.
    if (m_packetCount >= kMaxPackets)
        return true;
    if (!parseLines())
        return false;
    pack();
    m_open = -1;
    // Judges the whole download: a label without elements adds no packet, yet gives true when
    // earlier labels have left some.
    return m_packetCount > 0;
}

} // namespace labeldesign::convert
