#pragma once
// The remote-control exchange with a classic scale rides in ICMP echo data: each poll carries
// RemotePayload (marker, pending key, the PC's print-image port), and the scale answers with
// RemoteReply, the content of its display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nettools::remote {

constexpr std::size_t kPayloadSize = 288;
constexpr std::size_t kReplyMaxSize = 512; // bytes of an echo reply that are read
constexpr std::uint16_t kMarker = 0x55AA;
constexpr std::uint16_t kLongPress = 0x8000;

// The poll: marker, key code (0: none), the print-image receiver's port (0: not running).
std::array<std::uint8_t, kPayloadSize> RemotePayload(std::uint16_t key, std::uint16_t previewPort);

// A key at row 1..7 (from the top) and column counted from the right edge: row * 256 + column,
// with bit 15 for a long press. 0 for a position outside the keyboard (columns 1..15 of the
// full keyboard, 1..8 of the 56-key one).
std::uint16_t KeyCode(int row, int column, bool keyboard56, bool longPress = false);

// Captions (UTF-8) of both keyboards; an empty caption is a key without one.
constexpr int kKeyRows = 7;
constexpr int kFullColumns = 15;
constexpr int kSmallColumns = 8;
const char *KeyCaption(int row, int column, bool keyboard56);

enum class Align { Left, Centre, Right };

struct DisplayLine
{
    std::u16string text; // as the scale sent it, read by ReadDisplayText
    bool red = false;
    Align align = Align::Right;
};

struct RemoteReply
{
    bool previewAvailable = false;
    bool keyboard56 = false;
    std::string version; // 8-bit text, trimmed
    std::array<DisplayLine, 4> lines; // the four number lines
    DisplayLine text; // the text line
    std::uint32_t cursor = 0; // 0: no cursor
    bool struckOut = false;
    std::uint64_t indicators = 0; // bit k: indicator k shown
};

// The reply data after the echoed timestamp: at most kReplyMaxSize bytes are read, bytes the
// scale did not send read as 0; nullopt unless it starts with the marker.
[[nodiscard]] std::optional<RemoteReply> ParseRemoteReply(std::span<const std::uint8_t> data);

// A display field of UTF-16LE units: leading zero units skipped, up to the next zero unit,
// trimmed of spaces and control characters (below U+0020) at both ends.
std::u16string ReadDisplayText(std::span<const std::uint8_t> field);

// The scale's display font drawn with the PC's characters: line 0..3 are the number lines.
std::u16string DisplayGlyphs(int line, const std::u16string &text);

} // namespace nettools::remote
