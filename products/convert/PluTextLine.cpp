/*
 * Writes one PLU line straight into the caller's string, field by field in the order of the calls.
 * Every field method first lets sep() place the comma, then appends its value, and end() closes
 * the line. Since end() does not reset the first-field state, each line needs its own object, and
 * the string must outlive it.
 */
#include "products/convert/PluTextLine.h"

#include "import/solution/EtText.h"
#include "products/convert/ScaleDecimalText.h"

namespace products {

namespace {
constexpr std::string_view FullWidthComma = "\xA3\xAC"; // "，" in GBK
constexpr std::string_view RightQuote = "\xA1\xAF"; // "’" in GBK

bool isLead(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}
} // namespace

void PluTextLine::sep()
{
    // The flag, not the content of m_out, decides, because the string may already hold earlier
    // lines. An empty value still gets its comma and so keeps its place.
    if (!m_first)
        m_out += ',';
    m_first = false;
}

PluTextLine &PluTextLine::raw(std::string_view v)
{
    sep();
    m_out += v;
    return *this;
}

PluTextLine &PluTextLine::number(long long v)
{
    sep();
    m_out += std::to_string(v);
    return *this;
}

PluTextLine &PluTextLine::decimal(std::string_view text, int code)
{
    sep();
    appendScaledDecimal(m_out, text, code);
    return *this;
}

PluTextLine &PluTextLine::text(std::string_view gbk)
{
    sep();
    importsln::appendEscapedText(m_out, gbk);
    return *this;
}

// Does all replacements in one pass over the characters, without the escape function that text()
// and code() use.
PluTextLine &PluTextLine::name(std::string_view gbk, bool quotes)
{
    sep();
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const char c = gbk[i];
        // Taking both bytes together keeps the second one out of the tests below; a lead byte at
        // the very end is copied alone.
        if (isLead(c) && i + 1 < gbk.size()) {
            m_out += c;
            m_out += gbk[++i];
        } else if (c == ',') {
            m_out += FullWidthComma;
        } else if (c == '\'' && quotes) {
            m_out += RightQuote;
        } else if (c == '\r') {
            // CR LF counts as one line break, so the LF is skipped; a lone CR or LF gives one as
            // well.
            if (i + 1 < gbk.size() && gbk[i + 1] == '\n')
                ++i;
            m_out += "[<br>]";
        } else if (c == '\n') {
            m_out += "[<br>]";
        } else {
            m_out += c;
        }
    }
    return *this;
}

PluTextLine &PluTextLine::code(std::string_view gbk)
{
    sep();
    std::string quoted;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const char c = gbk[i];
        if (isLead(c) && i + 1 < gbk.size()) {
            quoted += c;
            quoted += gbk[++i];
        } else if (c == '\'') {
            quoted += RightQuote;
        } else {
            quoted += c;
        }
    }
    // Commas and line breaks were left alone above and are handled here, after the apostrophes.
    importsln::appendEscapedText(m_out, quoted);
    return *this;
}

bool gbkContains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty() || haystack.empty() || needle.size() > haystack.size())
        return false;
    // Steps over double-byte characters whole: in the bytes 81 41 the needle "A" (41) is not
    // found, as it is only a second byte there.
    for (std::size_t p = 0; p + needle.size() <= haystack.size();) {
        if (haystack.compare(p, needle.size(), needle) == 0)
            return true;
        p += (isLead(haystack[p]) && p + 1 < haystack.size()) ? 2u : 1u;
    }
    return false;
}

} // namespace products
