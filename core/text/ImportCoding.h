#pragma once
// How a text file that a person brings in (an import) is read. Today's editors write UTF-8, the
// suite and older programs GBK: a file that is valid UTF-8 and holds non-ASCII text, or starts
// with the UTF-8 byte-order mark, is UTF-8; any other file is read in the chosen code page, GBK.
// Everything the suite writes stays GBK.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

enum class ImportCoding { Gbk, Utf8 };

struct ImportCodingChoice
{
    ImportCoding coding = ImportCoding::Gbk;
    std::size_t bomLength = 0; // bytes of the byte-order mark at the start, to be skipped
};

// The decision over the whole content of a file.
ImportCodingChoice chooseImportCoding(std::string_view bytes);

// The same decision fed piece by piece, for readers that do not hold the whole file.
class ImportCodingProbe
{
public:
    void feed(std::string_view chunk);
    ImportCodingChoice choice() const;

private:
    bool m_started = false;
    bool m_bom = false;
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_pending = 0; // continuation bytes still due for the current character
    unsigned m_lead = 0; // the lead byte of that character (overlong and surrogate checks)
    std::string m_head; // the first bytes, until the byte-order mark is decided
    void scan(std::string_view bytes);
};

// The decision for a file on disk, read in pieces; Gbk when the file cannot be read.
ImportCodingChoice chooseImportCodingOfFile(const std::string &path);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no character cut at the end).
bool isUtf8(std::string_view bytes);

// One line of an import in its coding, as UTF-16; *valid is false when its bytes do not decode
// (the undecodable bytes become U+FFFD).
std::u16string importLineToUtf16(std::string_view line, ImportCoding coding, bool *valid);

// One line of an import in its coding, as GBK for the readers that work on GBK bytes; *valid is
// false when its bytes do not decode or a character has no GBK form.
std::string importLineToGbk(std::string_view line, ImportCoding coding, bool *valid);

} // namespace text
