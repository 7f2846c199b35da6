/*
 * Decides whether imported bytes are UTF-8 or GBK, and converts single lines from the decided
 * coding to UTF-16 or GBK. Whole buffers and files both go through ImportCodingProbe, whose state
 * carries a split character or byte-order mark from one piece to the next. The line converters do
 * not skip the mark, so the caller drops bomLength bytes first. utf8Char and scan hold the same
 * rules for well-formed characters and must change together.
 */
#include "core/text/ImportCoding.h"

#include "core/text/Gbk.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace text {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Length of the well-formed UTF-8 character at s[i], 0 when there is none.
std::size_t utf8Char(std::string_view s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF; // range of the second byte
    // C0 and C1 could only start overlong forms, 80..BF are continuation bytes, and F5..FF would
    // pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 80..9F would spell a value below U+0800, which has a shorter form; ED A0..BF would
        // give the surrogates U+D800..U+DFFF.
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (i + n > s.size())
        return 0;
    if (b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80)
            return 0;
    return n;
}

// Checks nothing itself: n must be what utf8Char returned for the same place. E4 B8 AD with n = 3
// gives 0x4000 | 0xE00 | 0x2D = U+4E2D.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t n)
{
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(s[i + k])); };
    switch (n) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

} // namespace

bool isUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8Char(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

void ImportCodingProbe::scan(std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (!m_valid)
            return;
        if (m_pending > 0) {
            unsigned lo = 0x80, hi = 0xBF;
            // Cleared after the second byte, so later bytes get the full range 80..BF. The lead
            // survives between calls: ED at the end of one piece still limits the first byte of
            // the next to 9F.
            if (m_lead != 0) { // the second byte of the character
                if (m_lead == 0xE0)
                    lo = 0xA0;
                else if (m_lead == 0xED)
                    hi = 0x9F;
                else if (m_lead == 0xF0)
                    lo = 0x90;
                else if (m_lead == 0xF4)
                    hi = 0x8F;
                m_lead = 0;
            }
            if (c < lo || c > hi) {
                m_valid = false;
                return;
            }
            --m_pending;
            continue;
        }
        if (c < 0x80)
            continue;
        m_nonAscii = true;
        if (c >= 0xC2 && c <= 0xDF)
            m_pending = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            m_pending = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            m_pending = 3;
        else {
            m_valid = false;
            return;
        }
        m_lead = c;
    }
}

void ImportCodingProbe::feed(std::string_view chunk)
{
    if (!m_started) {
        // The mark may arrive split over the first pieces.
        m_head.append(chunk.substr(0, std::min(chunk.size(), Bom.size() - m_head.size())));
        // Settled at three bytes or at the first mismatch: EF alone leaves the question open, 41
        // answers it at once.
        m_started = m_head.size() >= Bom.size() || m_head != Bom.substr(0, m_head.size());
        m_bom = m_head == Bom;
    }
    scan(chunk);
}

ImportCodingChoice ImportCodingProbe::choice() const
{
    if (m_bom)
        return { ImportCoding::Utf8, Bom.size() };
    // A character still pending here was cut off by the end and counts as malformed. Pure ASCII
    // falls through to Gbk, where its bytes mean the same.
    if (m_valid && m_pending == 0 && m_nonAscii)
        return { ImportCoding::Utf8, 0 };
    return { ImportCoding::Gbk, 0 };
}

ImportCodingChoice chooseImportCoding(std::string_view bytes)
{
    ImportCodingProbe probe;
    probe.feed(bytes);
    return probe.choice();
}

ImportCodingChoice chooseImportCodingOfFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    ImportCodingProbe probe;
    std::vector<char> buf(1 << 16);
    // The last read usually falls short and fails the stream, but gcount() still tells how many
    // bytes came, so they are fed too.
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        const auto got = std::size_t(in.gcount());
        if (got == 0)
            break;
        probe.feed(std::string_view(buf.data(), got));
    }
    return probe.choice();
}

std::u16string importLineToUtf16(std::string_view line, ImportCoding coding, bool *valid)
{
    bool ok = true;
    std::u16string out;
    if (coding == ImportCoding::Gbk) {
        out = gbkToUtf16(line, &ok);
    } else {
        out.reserve(line.size());
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t n = utf8Char(line, i);
            if (n == 0) {
                // Only one byte is skipped, so a cut E4 B8 gives two U+FFFD and decoding resumes
                // at the next good character.
                ok = false;
                out.push_back(u'\uFFFD');
                ++i;
                continue;
            }
            const char32_t cp = decodeAt(line, i, n);
            if (cp >= 0x10000) {
                // For U+1F600 the offset is 0xF600: its upper bits 0x3D give D83D, its low ten
                // bits 0x200 give DE00.
                out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                out.push_back(char16_t(cp));
            }
            i += n;
        }
    }
    if (valid)
        *valid = ok;
    return out;
}

std::string importLineToGbk(std::string_view line, ImportCoding coding, bool *valid)
{
    if (std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; })) {
        if (valid)
            *valid = true;
        return std::string(line);
    }
    if (coding == ImportCoding::Gbk) {
        bool ok = true;
        // Converted only to learn whether the bytes decode; the line is returned unchanged even
        // when they do not.
        gbkToUtf16(line, &ok);
        if (valid)
            *valid = ok;
        return std::string(line);
    }
    bool ok = isUtf8(line);
    bool lossless = true;
    std::string out = utf8ToGbk(line, &lossless);
    if (valid)
        *valid = ok && lossless;
    return out;
}

} // namespace text
