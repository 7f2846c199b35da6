/*
 * Converts label text between raw bytes and hex digits, and parses numbers and dotted addresses.
 * Both hex directions and the address check first trim through one shared helper, while the number
 * parsers take their text untrimmed and must consume all of it. The functions share no state, so
 * they can be called in any order.
 */
#include "labeldesign/convert/LabelText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace labeldesign::convert {

std::string_view trimControl(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    // The cast matters where char is signed: GBK bytes from 0x80 up would be negative, count as <=
    // 32 and be trimmed away.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

std::string strToHex(std::string_view gbk)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const std::string_view t = trimControl(gbk);
    // Blank text still yields one byte, the hex of a space.
    if (t.empty())
        return "20";
    std::string out;
    out.reserve(t.size() * 2);
    for (const char c : t) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hexToStr(std::string_view hex, HexStatus *status)
{
    if (status)
        *status = HexStatus::Ok;
    const std::string_view t = trimControl(hex);
    std::string out;
    // Empty or odd-length input gives an empty result with the status left at Ok.
    if (t.empty() || t.size() % 2 != 0)
        return out;
    const std::size_t pairs = t.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        const int hi = hexValue(t[2 * i]);
        const int lo = hexValue(t[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            if (status)
                *status = HexStatus::BadDigit;
            return {};
        }
        const auto byte = static_cast<char>(hi * 16 + lo);
        // A 00 pair ends the text, and later pairs are not even checked: "41004G" gives "A" with
        // Ok. Testing it before the limit means a terminator right after a full string is not
        // reported as Truncated.
        if (byte == 0)
            break;
        if (out.size() == kMaxHexBytes) {
            // Only the digits are checked beyond the limit, so a bad pair is still reported.
            if (status)
                *status = HexStatus::Truncated;
            continue;
        }
        out.push_back(byte);
    }
    return out;
}

bool parseInt(std::string_view text, int &value)
{
    // from_chars does not accept a leading plus, so it is dropped here. On failure the caller's
    // value stays unchanged.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

bool parseDouble(std::string_view text, double &value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double v = 0;
    const auto r =
            std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which isfinite rejects.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool isValidIPv4(std::string_view text)
{
    std::string_view rest = trimControl(text);
    int parts = 0;
    while (!rest.empty()) {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        int v = 0;
        // The sign test is needed for "-0", which would parse as 0 and pass the range check.
        if (part.empty() || part.front() == '-' || !parseInt(part, v) || v < 0 || v > 255)
            return false;
        ++parts;
    }
    return parts == 4;
}

} // namespace labeldesign::convert
