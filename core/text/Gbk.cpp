/*
 * Converts text between GBK, UTF-8 and UTF-16 and finds where a text can be cut to a size limit
 * without splitting a character. All GBK conversion goes through iconv on UTF-8; the UTF-16
 * functions add a hand-written step before or after it. Text that cannot be converted is replaced
 * and reported through an optional flag, not by an error.
 */
#include "core/text/Gbk.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace text {
namespace {

// One converter per direction and thread: iconv_open is far too slow to call per field, and a
// converter keeps state, so threads never share one.
class Converter
{
public:
    // iconv_open takes the target first, then the source. If it fails the constructor throws, so
    // the destructor never closes an invalid handle.
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts in; an input sequence that cannot be converted is skipped (its bytes counted by
    // badUnitBytes) and replaced by `replacement`. Returns false when anything was replaced.
    bool convert(std::string_view in, std::string &out, std::string_view replacement,
                 std::size_t badUnitBytes)
    {
        // Returns the converter to its initial state, since it is reused between calls and the
        // last one may have ended in the middle of a character.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        bool clean = true;
        // out is emptied before in is read, so in must not be a view of out.
        out.clear();
        out.reserve(in.size() * 2 + 8);
        char *src = const_cast<char *>(in.data());
        std::size_t srcLeft = in.size();
        char buf[4096];
        while (srcLeft > 0) {
            char *dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // Done before looking at the result, because on an error the buffer still holds what
            // was converted up to that point.
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1))
                continue;
            // The buffer was full; src already points past what was converted, so the next round
            // goes on with an empty one.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace one unit and go on.
            clean = false;
            out.append(replacement);
            // Limited to what is left, as srcLeft is unsigned and would wrap around.
            const std::size_t skip = std::min(srcLeft, badUnitBytes);
            src += skip;
            srcLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char *dst = buf;
        std::size_t dstLeft = sizeof buf;
        // A null input makes iconv write out anything it still holds back.
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        return clean;
    }

private:
    iconv_t m_cd;
};

} // namespace

std::string utf8ToGbk(std::string_view utf8, bool *lossless)
{
    thread_local Converter conv("GBK", "UTF-8");
    std::string out;
    // Only the flag matters if this fails; the output is then thrown away and built again below.
    bool ok = conv.convert(utf8, out, "", 1);
    if (!ok) {
        // Rare: a character GBK lacks. Convert character by character so that each such
        // character becomes exactly one '?'.
        out.clear();
        std::size_t i = 0;
        while (i < utf8.size()) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            // The first byte tells the length: F0 9F 98 80 is taken as 4 bytes and gives a single
            // '?'. A stray continuation byte counts as 1, so the loop always moves on.
            std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            len = std::min(len, utf8.size() - i);
            std::string one;
            if (conv.convert(utf8.substr(i, len), one, "", len))
                out += one;
            else
                out += '?';
            i += len;
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

std::string gbkToUtf8(std::string_view gbk, bool *valid)
{
    thread_local Converter conv("UTF-8", "GBK");
    std::string out;
    // The replacement is U+FFFD in UTF-8, put in once for each skipped byte.
    const bool ok = conv.convert(gbk, out, "\xEF\xBF\xBD", 1);
    if (valid)
        *valid = ok;
    return out;
}

static std::string utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00
            && s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // surrogate without its partner becomes U+FFFD below.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Continuation bytes are masked without being checked, so the input has to be well formed, as the
// output of gbkToUtf8() is.
static std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if (c >= 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12)
                    | ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6)
                    | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6)
                    | (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else {
            cp = 0xFFFD;
            len = 1;
        }
        if (cp >= 0x10000) {
            // The reverse of the joining above: 0x1F600 leaves 0xF600, split into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string utf16ToGbk(std::u16string_view utf16, bool *lossless)
{
    return utf8ToGbk(utf16ToUtf8(utf16), lossless);
}

std::u16string gbkToUtf16(std::string_view gbk, bool *valid)
{
    return utf8ToUtf16(gbkToUtf8(gbk, valid));
}

// Walks from the start because a second byte can have the same value as a first one, so the cut
// position alone does not show where a character begins. For one ASCII letter and one two-byte
// character, a limit of 2 gives 1.
std::size_t gbkFitLength(std::string_view gbk, std::size_t maxBytes)
{
    std::size_t i = 0;
    while (i < gbk.size()) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        const std::size_t len = (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

std::size_t utf16FitLength(std::u16string_view utf16, std::size_t maxUnits)
{
    if (utf16.size() <= maxUnits)
        return utf16.size();
    std::size_t n = maxUnits;
    // The last unit kept is the first half of a pair, so it is dropped too; a pair with a limit of
    // 1 gives 0.
    if (n > 0 && utf16[n - 1] >= 0xD800 && utf16[n - 1] <= 0xDBFF)
        --n;
    return n;
}

} // namespace text
