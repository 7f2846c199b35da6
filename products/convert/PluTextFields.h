#pragma once
// The converters' side of the standard PLU text (core/exchange/PluText.h owns the format: field
// order, field counts, escapes, date-time text). A converter keeps several fields exactly as its
// source wrote them ("00012" as a PLU number, a solution file's column text in a number field,
// prices with two decimals), which a PluRecord cannot hold; so it sets field texts (GBK bytes) by
// column and this joins them into a line. Texts are escaped by exchange::escapeField, so a comma or a
// line break inside a value never adds a field or a line.

#include "core/exchange/PluText.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace products::convert {

class PluTextFields
{
public:
    // The fields of a line are the columns of pluinfo in exchange::Column order, without the data
    // file number, the second name moved to the end.
    static constexpr int Fields = exchange::StandardFieldCount;
    static_assert(Fields == exchange::ColumnCount - 1);
    // Index (from 0) of a column's field in a line.
    static constexpr std::size_t fieldIndex(exchange::Column c)
    {
        return c < exchange::ColName2     ? std::size_t(c) - 1
                : c == exchange::ColName2 ? std::size_t(Fields) - 1
                                          : std::size_t(c) - 2;
    }

    PluTextFields() { clear(); }
    // Every field back to empty (the buffers keep their room for the next line).
    void clear();

    // A value as it is (numbers and codes the converter made itself, its own price texts).
    void raw(exchange::Column c, std::string_view v) { field(c).assign(v); }
    void number(exchange::Column c, long long v) { field(c) = std::to_string(v); }
    // A date-time as the standard text writes it.
    void date(exchange::Column c, const QDateTime &d);
    // A text taken from the source, escaped as the standard text escapes text fields; with
    // `apostrophes`, an apostrophe becomes "’" as well.
    void text(exchange::Column c, std::string_view gbk, bool apostrophes = false);
    // A name: a comma becomes the full-width comma "，", then escaped as a text.
    void name(exchange::Column c, std::string_view gbk, bool apostrophes);

    // Appends fields 1 to `count` joined by commas, and CR LF: exchange::StandardFieldCount, or
    // exchange::ShortFieldCount for the lines of the foreign-file converters (no second name).
    void appendLine(std::string &out, int count = exchange::StandardFieldCount) const;

private:
    std::string &field(exchange::Column c) { return m_fields[fieldIndex(c)]; }
    std::array<std::string, Fields> m_fields;
};

// Appends `gbk` escaped by exchange::escapeField (commas escaped; apostrophes swapped when asked).
void appendEscapedField(std::string &out, std::string_view gbk, bool apostrophes);
// Appends a name as PluTextFields::name writes it.
void appendName(std::string &out, std::string_view gbk, bool apostrophes);

// Whether `needle` occurs in `haystack` starting at a character boundary (GBK); an empty
// needle or haystack never matches.
bool gbkContains(std::string_view haystack, std::string_view needle);

} // namespace products::convert
