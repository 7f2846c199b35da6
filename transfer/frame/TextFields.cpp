/*
 * Moves text between UTF-16 strings and fixed-size record fields. The writers cut the text to the
 * field and store nothing after it, so the caller must pass a zeroed field; the readers rely on
 * those zeros to find the end, or take the full field when there are none.
 */
#include "transfer/frame/TextFields.h"

#include "core/text/Gbk.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace transfer::frame {

std::u16string_view cutUtf16(std::u16string_view text, std::size_t maxUnits)
{
    return text.substr(0, text::utf16FitLength(text, maxUnits));
}

std::size_t putUtf16Field(std::span<uint8_t> field, std::u16string_view text)
{
    // Rounded down: a 5-byte field takes 2 code units and its last byte stays untouched.
    const std::u16string_view cut = cutUtf16(text, field.size() / 2);
    if constexpr (std::endian::native == std::endian::little) {
        // The field's byte order is the machine's: the code units go as they are.
        std::memcpy(field.data(), cut.data(), cut.size() * 2);
        return cut.size();
    }
    for (std::size_t i = 0; i < cut.size(); ++i) {
        field[2 * i] = static_cast<uint8_t>(cut[i]);
        field[2 * i + 1] = static_cast<uint8_t>(cut[i] >> 8);
    }
    return cut.size();
}

std::size_t putAnsiField(std::span<uint8_t> field, std::u16string_view text)
{
    // Most fields (article numbers, passwords, key values) are plain ASCII: no converter needed.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        // ASCII characters are the same single bytes in GBK, so a cut at any position is valid
        // here.
        const std::size_t n = std::min(text.size(), field.size());
        for (std::size_t i = 0; i < n; ++i)
            field[i] = static_cast<uint8_t>(text[i]);
        return n;
    }
    const std::string gbk = text::utf16ToGbk(text);
    // The length is fitted after conversion, since a character may take one or two bytes in GBK.
    const std::size_t n = text::gbkFitLength(gbk, field.size());
    std::copy_n(reinterpret_cast<const uint8_t *>(gbk.data()), n, field.begin());
    return n;
}

std::u16string getUtf16Field(std::span<const uint8_t> field)
{
    std::u16string out;
    // Testing i + 1 skips an odd last byte and also holds for an empty field.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        const auto c = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

std::u16string getAnsiField(std::span<const uint8_t> field)
{
    // A zero byte can end the text because the second byte of a GBK pair is never zero.
    const auto end = std::find(field.begin(), field.end(), uint8_t(0));
    const std::string_view bytes(reinterpret_cast<const char *>(field.data()),
                                 static_cast<std::size_t>(end - field.begin()));
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::u16string(bytes.begin(), bytes.end());
    return text::gbkToUtf16(bytes);
}

} // namespace transfer::frame
