#pragma once
// The one code-page module of the suite: 8-bit "ANSI" text exchanged with scales, files and
// other programs is GBK (code page 936). Plain C++ over glibc iconv, usable from every tier.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// UTF-8 to GBK. Characters that GBK lacks become '?'; *lossless tells whether any did.
std::string utf8ToGbk(std::string_view utf8, bool *lossless = nullptr);

// GBK to UTF-8. Byte sequences that are not GBK become U+FFFD; *valid tells whether any were.
std::string gbkToUtf8(std::string_view gbk, bool *valid = nullptr);

// UTF-16 to GBK and back, for callers that hold UTF-16 text (QString).
std::string utf16ToGbk(std::u16string_view utf16, bool *lossless = nullptr);
std::u16string gbkToUtf16(std::string_view gbk, bool *valid = nullptr);

// Length of the longest prefix of a GBK text that fits into maxBytes without splitting a
// double-byte character (a lead byte 0x81..0xFE starts a two-byte character).
std::size_t gbkFitLength(std::string_view gbk, std::size_t maxBytes);

// Length of the longest prefix of a UTF-16 text that fits into maxUnits code units without
// splitting a surrogate pair.
std::size_t utf16FitLength(std::u16string_view utf16, std::size_t maxUnits);

} // namespace text
