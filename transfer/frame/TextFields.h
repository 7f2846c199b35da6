#pragma once
// Text fields of scale records. A UTF-16 field of N bytes holds at most N/2 UTF-16LE code units;
// an ANSI field of N bytes holds at most N bytes of GBK. Both are zero-filled after the text and
// have no terminating zero when the text fills them. A text that does not fit is cut at the last
// whole character that fits: never half a surrogate pair, never half a GBK double-byte character
// (the scale would show a stray glyph).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace transfer::frame {

// Writes text into field (already zeroed). Returns the number of code units written.
std::size_t putUtf16Field(std::span<uint8_t> field, std::u16string_view text);
// Converts text to GBK and writes what fits. Returns the number of bytes written.
std::size_t putAnsiField(std::span<uint8_t> field, std::u16string_view text);

// Reads a field up to its first zero code unit (or byte).
std::u16string getUtf16Field(std::span<const uint8_t> field);
std::u16string getAnsiField(std::span<const uint8_t> field);

// The text cut to at most maxUnits code units without splitting a surrogate pair.
std::u16string_view cutUtf16(std::u16string_view text, std::size_t maxUnits);

} // namespace transfer::frame
