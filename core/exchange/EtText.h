#pragma once
// The extra-text exchange text: one record a line, GBK, CR LF. The number, a comma, text 1,
// then "[<pr>]" before each of texts 2 to 8, CR LF. Inside a text a line break is "[<br>]" and a
// comma "[<2C>]" (readers turn both back), so a text never splits its line or its fields.

#include <array>
#include <string>
#include <string_view>

namespace exchange {

// A text made safe for one field of an exchange line: CR LF, a lone CR and a lone LF become
// "[<br>]", a comma becomes "[<2C>]". Both are single bytes that GBK never uses inside a
// double-byte character, so the bytes are replaced as they are.
void appendEscapedText(std::string &out, std::string_view gbk);

// Appends the line of one record (number as written, eight texts, all escaped) with its CR LF.
void appendEtLine(std::string &out, std::string_view number,
                  const std::array<std::string_view, 8> &texts);

} // namespace exchange
