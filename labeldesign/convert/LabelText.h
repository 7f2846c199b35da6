#pragma once
// Text helpers of the label editor: the hex form of texts in .Label files and the IPv4 check of
// scale addresses. Plain C++ so the packet converter, the retrieval and the tools share them.

#include <string>
#include <string_view>

namespace labeldesign::convert {

// Removes leading and trailing bytes with codes up to 32 (blanks and control characters).
std::string_view trimControl(std::string_view s);

// The trimmed GBK bytes as upper-case hex pairs; "20" (one blank) when nothing is left.
std::string strToHex(std::string_view gbk);

enum class HexStatus { Ok, BadDigit, Truncated };

// Decodes hex pairs (after trimming). An odd or zero digit count gives an empty text; a decoded
// zero byte ends the text; at most kMaxHexBytes bytes are decoded (the rest is dropped and the
// status says Truncated). A pair that is not hexadecimal gives BadDigit and an empty text.
constexpr std::size_t kMaxHexBytes = 1023;
std::string hexToStr(std::string_view hex, HexStatus *status = nullptr);

// A dotted IPv4 address: four parts, each a whole number 0..255; a trailing dot is accepted,
// an empty part is not. Blanks around the text are ignored.
bool isValidIPv4(std::string_view text);

// Whole decimal number with optional sign (no blanks); false when it is not one or leaves int.
[[nodiscard]] bool parseInt(std::string_view text, int &value);
// Decimal number with optional sign, point as separator, optional exponent.
[[nodiscard]] bool parseDouble(std::string_view text, double &value);

} // namespace labeldesign::convert
