#pragma once
// The keys that type a scale's text: each byte is looked up in a fixed table of 103 entries
// (the first entry with that byte wins) giving a Windows-style virtual-key code and whether
// Shift is held. A sink turns those key presses into real key events.

#include <array>
#include <cstdint>
#include <span>

namespace tools::wedgeline {

// Virtual-key codes of the table (the values Windows defines).
enum Vk : std::uint8_t {
    VK_BACK = 0x08,
    VK_LINEFEED = 0x0A, // no Windows name; passed on as it is
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_NUMPAD0 = 0x60,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
};

struct KeyEntry
{
    std::uint8_t ch;
    // 0: none; 1..253: the virtual key; 1001..1253 and 2001..2253: Shift + code mod 1000.
    std::uint16_t code;
};

constexpr std::size_t KeyTableSize = 103;
const std::array<KeyEntry, KeyTableSize> &KeyTable();

// The code of the first table entry for the byte, or 0 when there is none.
std::uint16_t CharToKeyCode(std::uint8_t ch);

class KeySink
{
public:
    virtual ~KeySink() = default;
    // Called once before each text's keys.
    virtual void beginText() { }
    virtual bool capsLockOn() = 0;
    virtual void keyEvent(std::uint8_t vk, bool down) = 0;
    // Called once after each text's keys.
    virtual void endText() { }
};

// Switches Caps Lock off when it is on (so that Shift alone decides the letter case), then
// presses the keys of each byte up to the end of the text or its first NUL byte. Bytes
// without an entry (tab, other control bytes, bytes 0x80 and above) are skipped.
void TypeText(std::span<const std::uint8_t> text, KeySink &sink);

} // namespace tools::wedgeline
