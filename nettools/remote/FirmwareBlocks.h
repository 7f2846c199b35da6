#pragma once
// The firmware update of a classic scale as bytes: the fixed frame that switches the scale into
// firmware mode (TCP, service port), then the file in numbered UDP blocks of 1024 bytes to the
// scale's loader, each answered by an acknowledgement that may also move the sender back or
// forward.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace nettools::remote {

constexpr std::size_t kBlockSize = 1024;
constexpr std::uint32_t kMaxBlocks = 65536; // block numbers are 16 bits
constexpr int kLoaderPort = 5001;
constexpr int kTries = 5;
constexpr int kTryMs = 2000;
constexpr std::size_t kAckMaxSize = 128;

// Table 997, one zero record of 4 bytes, header tail 01 00 01, control word 0: 21 bytes.
std::array<std::uint8_t, 21> FirmwareModeFrame();

// A file the blocks can carry: not empty and at most kMaxBlocks blocks.
bool FileFits(std::uint64_t size);

// Reads the file bytes from offset into `into`: the count read (fewer only where the file
// ends), or a negative count for a read error.
using ReadAt = std::function<std::int64_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Block n of a file that held `size` bytes when its upload began: its number (u16 LE) and the
// file bytes from n * 1024, the last one short, never padded; empty when n lies at or past that
// end. nullopt when the read fails or brings fewer bytes than the file held: a file that shrank
// meanwhile is not sent as if it were whole.
std::optional<std::vector<std::uint8_t>> FirmwareBlock(std::uint32_t n, std::uint64_t size,
                                                       const ReadAt &read);
// The same over a file in memory.
std::vector<std::uint8_t> FirmwareBlock(std::uint32_t n, std::span<const std::uint8_t> file);

// The block to send after an acknowledgement of block n: 06 alone gives n + 1; 06 and a u16 LE
// m gives m + 1 when m > 0, else n + 1; anything else is no acknowledgement (nullopt).
[[nodiscard]] std::optional<std::uint32_t> NextBlock(std::span<const std::uint8_t> ack,
                                                     std::uint32_t n);

// Whole percent of the file before block n.
int Progress(std::uint32_t n, std::uint64_t size);

} // namespace nettools::remote
