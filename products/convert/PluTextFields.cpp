/*
 * Collects the fields of one PLU line by column and joins them, escaping source texts on the way
 * in. The setters overwrite one field each, in any order, and appendLine then writes them in line
 * order without clearing them, so values last until they are set again or clear() is called. The
 * free functions do the escaping on raw GBK bytes and are shared with code that builds its own
 * lines.
 */
#include "products/convert/PluTextFields.h"

#include "core/exchange/PluText.h"
#include "imports/solution/ConvertSupport.h"

namespace products::convert {

namespace {

constexpr std::string_view FullWidthComma = "\xA3\xAC"; // "，" in GBK

// Whether a byte opens a double-byte GBK character; the next byte then belongs to it, even when it
// looks like ASCII.
bool isLead(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}

} // namespace

void PluTextFields::clear()
{
    for (std::string &f : m_fields)
        f.clear();
}

void PluTextFields::date(exchange::Column c, const QDateTime &d)
{
    field(c) = exchange::formatDateTimeText(d).toStdString();
}

void PluTextFields::text(exchange::Column c, std::string_view gbk, bool apostrophes)
{
    // Escaping appends, so the old value must be emptied first or it would stay in front of the
    // new one.
    std::string &f = field(c);
    f.clear();
    appendEscapedField(f, gbk, apostrophes);
}

void PluTextFields::name(exchange::Column c, std::string_view gbk, bool apostrophes)
{
    std::string &f = field(c);
    f.clear();
    appendName(f, gbk, apostrophes);
}

void PluTextFields::appendLine(std::string &out, int count) const
{
    // A count outside the range is held at its ends: 0 still writes one field. With 41 the last
    // field, the second name, is left out.
    count = std::clamp(count, 1, Fields);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        out += m_fields[static_cast<std::size_t>(i)];
    }
    out += "\r\n";
}

void appendEscapedField(std::string &out, std::string_view gbk, bool apostrophes)
{
    // The characters the escape touches are single bytes that GBK never uses inside a
    // double-byte character, so only runs of them go through the escape: the bytes between them
    // stay as they are, also where they are no valid GBK.
    const std::string_view special =
            apostrophes ? std::string_view(",\r\n'", 4) : std::string_view(",\r\n", 3);
    std::size_t p = 0;
    while (p < gbk.size()) {
        const std::size_t from = gbk.find_first_of(special, p);
        if (from == std::string_view::npos) {
            out += gbk.substr(p);
            return;
        }
        out += gbk.substr(p, from - p);
        std::size_t to = gbk.find_first_not_of(special, from);
        if (to == std::string_view::npos)
            to = gbk.size();
        // Neighbouring special characters go through the escape together, so a CR LF pair is not
        // torn apart. For "a,,b" the run is ",,", and "b" is copied on the next round.
        const std::string_view run = gbk.substr(from, to - from);
        // The run is pure ASCII, so Latin-1 reads it exactly; the result goes back through GBK
        // because the swapped apostrophe is not ASCII.
        out += imports::solution::toGbk(exchange::escapeField(
                QString::fromLatin1(run.data(), static_cast<qsizetype>(run.size())), true,
                apostrophes));
        p = to;
    }
}

void appendName(std::string &out, std::string_view gbk, bool apostrophes)
{
    // Without a comma there is nothing to swap, which spares the copy.
    if (gbk.find(',') == std::string_view::npos) {
        appendEscapedField(out, gbk, apostrophes);
        return;
    }
    std::string swapped;
    swapped.reserve(gbk.size() + 8);
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const char c = gbk[i];
        // Both bytes are copied as one character. After a stray lead byte this can carry a comma
        // along, which the escape below still catches.
        if (isLead(c) && i + 1 < gbk.size()) {
            swapped += c;
            swapped += gbk[++i];
        } else if (c == ',') {
            swapped += FullWidthComma;
        } else {
            swapped += c;
        }
    }
    // The escape comes last; run first, it would already have replaced the commas that should
    // become full-width.
    appendEscapedField(out, swapped, apostrophes);
}

bool gbkContains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty() || haystack.empty() || needle.size() > haystack.size())
        return false;
    // Moves by whole characters. In B0 A1 B0 A2 the needle A1 B0 is not found, though a plain byte
    // search would match it across two characters.
    for (std::size_t p = 0; p + needle.size() <= haystack.size();) {
        if (haystack.compare(p, needle.size(), needle) == 0)
            return true;
        p += (isLead(haystack[p]) && p + 1 < haystack.size()) ? 2u : 1u;
    }
    return false;
}

} // namespace products::convert
