#pragma once
// Building lines of the standard PLU text from converted field texts (GBK bytes): fields joined
// by commas, CR LF at the end. Text fields are escaped as the standard text escapes them, so a
// comma or a line break inside a value never adds a field or a line.

#include <string>
#include <string_view>

namespace products {

class PluTextLine
{
public:
    explicit PluTextLine(std::string &out) : m_out(out) { }
    // A value as it is (numbers and codes the converter made itself).
    PluTextLine &raw(std::string_view v);
    PluTextLine &number(long long v);
    // A price text through ScaleDecimalText with the scaling code.
    PluTextLine &decimal(std::string_view text, int code);
    // A text taken from the source: a comma becomes "[<2C>]", a line break "[<br>]".
    PluTextLine &text(std::string_view gbk);
    // A name: a comma becomes the full-width comma "，", a line break "[<br>]"; with
    // `quotes`, an apostrophe becomes "’".
    PluTextLine &name(std::string_view gbk, bool quotes);
    // A code field of the foreign files: an apostrophe becomes "’", then escaped as text.
    PluTextLine &code(std::string_view gbk);
    void end() { m_out += "\r\n"; }

private:
    void sep();
    std::string &m_out;
    bool m_first = true;
};

// Whether `needle` occurs in `haystack` starting at a character boundary (GBK); an empty
// needle or haystack never matches.
bool gbkContains(std::string_view haystack, std::string_view needle);

} // namespace products
