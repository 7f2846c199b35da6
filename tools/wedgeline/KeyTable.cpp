/*
 * Turns the bytes of a scale's text into key presses on a KeySink. The table is computed at
 * compile time and searched in order; TypeText takes each byte's code from CharToKeyCode and
 * splits it into a virtual key and, for codes above 1000, a Shift held around it. The sink gets
 * beginText first, then the Caps Lock query, the keys and endText.
 */
#include "tools/wedgeline/KeyTable.h"

namespace tools::wedgeline {

namespace {

constexpr std::array<KeyEntry, KeyTableSize> buildKeyTable()
{
    std::array<KeyEntry, KeyTableSize> t{};
    std::size_t n = 0;
    const auto add = [&t, &n](char ch, int code) {
        t[n++] = { std::uint8_t(ch), std::uint16_t(code) };
    };
    // Shift + the top-row digits 0 to 9.
    const char shiftedDigits[] = ")!@#$%^&*(";
    // A digit's virtual key equals its ASCII code, so 1048 + i means Shift with key 48 + i: '!' at
    // index 1 gives 1049, Shift with the 1 key.
    for (int i = 0; i < 10; ++i)
        add(shiftedDigits[i], 1048 + i);
    for (int i = 0; i < 26; ++i)
        add(char('a' + i), 65 + i);
    for (int i = 0; i < 26; ++i)
        add(char('A' + i), 2065 + i);
    // Digits and the four signs come from the numeric keypad, which every till reads as such.
    for (int i = 0; i < 10; ++i)
        add(char('0' + i), VK_NUMPAD0 + i);
    add('+', VK_ADD);
    add('-', VK_SUBTRACT);
    add('.', VK_DECIMAL);
    add('/', VK_DIVIDE);
    add(':', 1000 + VK_OEM_1);
    add('+', 1000 + VK_OEM_PLUS); // shadowed by the keypad entry above
    add('<', 1000 + VK_OEM_COMMA);
    add('_', 1000 + VK_OEM_MINUS);
    add('>', 1000 + VK_OEM_PERIOD);
    add('?', 1000 + VK_OEM_2);
    add('~', 1000 + VK_OEM_3);
    add('{', 1000 + VK_OEM_4);
    add('|', 1000 + VK_OEM_5);
    add('}', 1000 + VK_OEM_6);
    add('"', 1000 + VK_OEM_7);
    add(';', VK_OEM_1);
    add('=', VK_OEM_PLUS);
    add(',', VK_OEM_COMMA);
    add('-', VK_OEM_MINUS); // shadowed
    add('.', VK_OEM_PERIOD); // shadowed
    add('/', VK_OEM_2); // shadowed
    add('`', VK_OEM_3);
    add('[', VK_OEM_4);
    add('\\', VK_OEM_5);
    add(']', VK_OEM_6);
    add('\'', VK_OEM_7);
    add('\x1B', VK_ESCAPE);
    add('\x08', VK_BACK);
    add('\r', VK_RETURN);
    add('\n', VK_LINEFEED);
    add(' ', VK_SPACE);
    // The table is a constexpr variable, so reaching this throw stops the build: adding or
    // removing an entry means changing KeyTableSize too.
    return n == KeyTableSize ? t : throw "key table size";
}

constexpr std::array<KeyEntry, KeyTableSize> keyTable = buildKeyTable();

void pressKey(KeySink &sink, std::uint8_t vk)
{
    sink.keyEvent(vk, true);
    sink.keyEvent(vk, false);
}

} // namespace

const std::array<KeyEntry, KeyTableSize> &KeyTable()
{
    return keyTable;
}

std::uint16_t CharToKeyCode(std::uint8_t ch)
{
    for (const KeyEntry &e : keyTable) {
        if (e.ch == ch)
            return e.code;
    }
    return 0;
}

void TypeText(std::span<const std::uint8_t> text, KeySink &sink)
{
    sink.beginText();
    if (sink.capsLockOn())
        pressKey(sink, VK_CAPITAL);
    for (const std::uint8_t ch : text) {
        if (ch == 0)
            break;
        const std::uint16_t code = CharToKeyCode(ch);
        if (code >= 1 && code <= 253) {
            pressKey(sink, std::uint8_t(code));
        } else if ((code >= 1001 && code <= 1253) || (code >= 2001 && code <= 2253)) {
            // ':' has the code 1000 + 0xBA = 1186 and gives Shift with key 186; 'A' has 2065 and
            // gives Shift with key 65. Shift comes up before the next byte, which may need the
            // plain key.
            sink.keyEvent(VK_SHIFT, true);
            pressKey(sink, std::uint8_t(code % 1000));
            sink.keyEvent(VK_SHIFT, false);
        }
    }
    sink.endText();
}

} // namespace tools::wedgeline
