/*
 * Turns keyboard positions into key codes, packs them into the poll bytes, and decodes the bytes
 * that come back into a snapshot of the display. KeyCode and KeyCaption share one bounds check, so
 * a position has a code exactly when it has a slot in the caption table. ParseRemoteReply reads
 * its fields at fixed offsets from a zero-padded copy and hands the display texts to
 * ReadDisplayText. DisplayGlyphs is a separate step for drawing, so the parsed text keeps the
 * scale's own characters. No state is kept between calls.
 */
#include "nettools/remote/RemoteCodec.h"

#include "transfer/frame/ByteOrder.h"

#include <algorithm>

namespace nettools::remote {

using transfer::frame::getLe16;
using transfer::frame::getLe32;
using transfer::frame::putLe16;

namespace {

// Rows from the top, columns from the right edge (index 0 = column 1).
const char *const kFullKeys[kKeyRows][kFullColumns] = {
    { "找零", "取消", "功能", "菜单", "F11", "F10", "F9", "F8", "F7", "F6", "F5", "F4", "F3", "F2",
      "F1" },
    { "走纸", "模式", "↑", "#", "", "P", "O", "I", "U", "Y", "T", "R", "E", "W", "Q" },
    { "X", "锁定", "清零", "去皮", "", "", "L", "K", "J", "H", "G", "F", "D", "S", "A" },
    { "%", "9", "8", "7", "", "", "", "M", "N", "B", "V", "C", "X", "Z", "" },
    { "+", "6", "5", "4", ")", "(", "*", "&", "^", "%", "$", "#", "@", "!", "~" },
    { "*", "3", "2", "1", "}", "{", "]", "[", ">", "<", "\"", "\"", ".", "'", "+" },
    { "V1", "清除", "00", "0", ".", "'", "_", "-", "|", "\\", "/", "?", ":", ";", "=" },
};

// Columns 1 to 4 match the full keyboard and the rest differ, so the layout flag matters: row 1,
// column 5 is D here and F11 there.
const char *const kSmallKeys[kKeyRows][kSmallColumns] = {
    { "找零", "取消", "功能", "菜单", "D", "C", "B", "A" },
    { "走纸", "模式", "↑", "#", "H", "G", "F", "E" },
    { "X", "锁定", "清零", "去皮", "L", "K", "J", "I" },
    { "%", "9", "8", "7", "P", "O", "N", "M" },
    { "+", "6", "5", "4", "T", "S", "R", "Q" },
    { "*", "3", "2", "1", "X", "W", "V", "U" },
    { "V1", "清除", "00", "0", "", ".", "Z", "Y" },
};

// Guards the table lookups as well as the codes, so these limits must stay equal to the array
// dimensions.
bool onKeyboard(int row, int column, bool keyboard56)
{
    return row >= 1 && row <= kKeyRows && column >= 1
            && column <= (keyboard56 ? kSmallColumns : kFullColumns);
}

// Values other than 1 and 2 fall to Right, including the 0 that the padding of a short reply
// yields.
Align alignOf(std::uint32_t v)
{
    return v == 1 ? Align::Left : v == 2 ? Align::Centre : Align::Right;
}

// Blanks and the control characters below the space; U+007F is a glyph of the scale's font.
bool blank(char16_t c)
{
    return c <= 0x20;
}

} // namespace

std::array<std::uint8_t, kPayloadSize> RemotePayload(std::uint16_t key, std::uint16_t previewPort)
{
    // Zero-initialised, so the bytes from offset 6 to the end go out as 0.
    std::array<std::uint8_t, kPayloadSize> p{};
    putLe16(p.data(), kMarker);
    putLe16(p.data() + 2, key);
    putLe16(p.data() + 4, previewPort);
    return p;
}

std::uint16_t KeyCode(int row, int column, bool keyboard56, bool longPress)
{
    if (!onKeyboard(row, column, keyboard56))
        return 0;
    // Row 2, column 3 gives 0x0203, or 0x8203 for a long press. Rows end at 7, so bit 15 is free
    // for the flag.
    const auto code = static_cast<std::uint16_t>(row * 256 + column);
    return longPress ? static_cast<std::uint16_t>(code | kLongPress) : code;
}

const char *KeyCaption(int row, int column, bool keyboard56)
{
    if (!onKeyboard(row, column, keyboard56))
        return "";
    return keyboard56 ? kSmallKeys[row - 1][column - 1] : kFullKeys[row - 1][column - 1];
}

std::u16string ReadDisplayText(std::span<const std::uint8_t> field)
{
    std::u16string units;
    // Testing i + 1 drops an odd last byte and copes with an empty field, where size() - 1 would
    // wrap around.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(getLe16(field.data() + i));
        if (c == 0) {
            // Zeros are skipped only before the first other unit; a space already counts as
            // content, so a zero after it ends the text.
            if (units.empty())
                continue;
            break;
        }
        units += c;
    }
    std::size_t b = 0;
    std::size_t e = units.size();
    while (b < e && blank(units[b]))
        ++b;
    while (e > b && blank(units[e - 1]))
        --e;
    return units.substr(b, e - b);
}

std::u16string DisplayGlyphs(int line, const std::u16string &text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (line == 0) {
            switch (c) {
            case u'~':
                out += u'└';
                continue;
            case 0x7F:
                out += u'┘';
                continue;
            case u'{':
                out += u'┌';
                continue;
            case u'}':
                out += u'-';
                continue;
            case u'|':
                out += u'┐';
                continue;
            default:
                break;
            }
        } else if (line >= 1 && line <= 3) {
            switch (c) {
            case u'{':
                out += u'/';
                continue;
            case u'}':
                out += line == 3 ? std::u16string(u"——") : std::u16string(u"-");
                continue;
            case u'|':
                out += u'\\';
                continue;
            default:
                break;
            }
        }
        out += c;
    }
    return out;
}

std::optional<RemoteReply> ParseRemoteReply(std::span<const std::uint8_t> data)
{
    // The fields below end at byte 288, so the zero-filled copy spares each of them a length
    // check. Empty data fails the marker test.
    std::array<std::uint8_t, kReplyMaxSize> b{};
    const std::size_t n = std::min(data.size(), b.size());
    std::copy_n(data.begin(), n, b.begin());
    if (getLe16(b.data()) != kMarker)
        return std::nullopt;
    RemoteReply r;
    r.previewAvailable = getLe16(b.data() + 2) == 1;
    r.keyboard56 = getLe16(b.data() + 4) != 0;
    std::string version(reinterpret_cast<const char *>(b.data() + 6), 14);
    // Without a zero among the 14 bytes, find gives npos and substr keeps them all.
    version = version.substr(0, version.find('\0'));
    const auto first = version.find_first_not_of(" \t\r\n");
    const auto last = version.find_last_not_of(" \t\r\n");
    r.version =
            first == std::string::npos ? std::string() : version.substr(first, last - first + 1);
    for (std::size_t i = 0; i < 4; ++i) {
        // The records start at 20, 56, 92 and 128; the last ends at 164, where the text line
        // begins.
        const std::uint8_t *base = b.data() + 20 + i * 36;
        DisplayLine &l = r.lines[i];
        l.text = ReadDisplayText({ base, 24 });
        const std::uint32_t colour = getLe32(base + 24);
        // The fourth line marks red with 255, the other three with 1.
        l.red = i == 3 ? colour == 255 : colour == 1;
        l.align = alignOf(getLe32(base + 32));
    }
    r.text.text = ReadDisplayText({ b.data() + 164, 100 });
    r.cursor = getLe32(b.data() + 264);
    r.text.red = r.cursor > 0;
    r.text.align = alignOf(getLe32(b.data() + 272));
    r.struckOut = getLe32(b.data() + 276) == 1;
    // Low word first: bit 0 of the word at 284 becomes indicator 32. The cast must precede the
    // shift, as a 32-bit value cannot be shifted by 32.
    r.indicators = static_cast<std::uint64_t>(getLe32(b.data() + 280))
            | (static_cast<std::uint64_t>(getLe32(b.data() + 284)) << 32);
    return r;
}

} // namespace nettools::remote
