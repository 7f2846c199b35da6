/*
 * Turns a firmware file into the byte sequences of an upload and interprets the acknowledgements;
 * sending and waiting are left to the caller. FirmwareModeFrame comes first, then FirmwareBlock
 * supplies the block for a number and NextBlock derives the following number from the answer. The
 * functions keep no state, so the caller carries the block number and the file size from step to
 * step.
 */
#include "nettools/remote/FirmwareBlocks.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <algorithm>

namespace nettools::remote {

std::array<std::uint8_t, 21> FirmwareModeFrame()
{
    std::array<std::uint8_t, 21> f{ 0x02, 0x0C, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0xE5, 0x03,
                                    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00 };
    // The CRC covers bytes 1 to 18, without the start byte, and is stored high byte first, unlike
    // the low-byte-first header fields.
    transfer::frame::putBe16(f.data() + 19,
                             Crc16Xmodem(std::span<const std::uint8_t>(f.data() + 1, 18)));
    return f;
}

bool FileFits(std::uint64_t size)
{
    return size > 0 && size <= std::uint64_t(kMaxBlocks) * kBlockSize;
}

std::optional<std::vector<std::uint8_t>> FirmwareBlock(std::uint32_t n, std::uint64_t size,
                                                       const ReadAt &read)
{
    const std::uint64_t offset = std::uint64_t(n) * kBlockSize;
    // An empty block means the end of the file, while nullopt means a failed read. The limit on n
    // also keeps the 16-bit block number below from wrapping.
    if (n >= kMaxBlocks || offset >= size)
        return std::vector<std::uint8_t>();
    // For size 2500, block 2 starts at 2048 and holds 452 bytes, 454 with its number; block 3
    // would start at 3072 and is empty.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size - offset));
    std::vector<std::uint8_t> block(2 + count);
    transfer::frame::putLe16(block.data(), static_cast<std::uint16_t>(n));
    const std::int64_t got = read(offset, std::span<std::uint8_t>(block.data() + 2, count));
    if (got < 0 || std::uint64_t(got) != count)
        return std::nullopt;
    return block;
}

std::vector<std::uint8_t> FirmwareBlock(std::uint32_t n, std::span<const std::uint8_t> file)
{
    const ReadAt fromMemory = [file](std::uint64_t offset, std::span<std::uint8_t> into) {
        const std::size_t count = offset >= file.size()
                ? 0
                : std::min<std::size_t>(into.size(), file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
        return static_cast<std::int64_t>(count);
    };
    // The size passed is that of the span itself, so the reader delivers each requested count and
    // the fallback value does not hide a read error.
    return FirmwareBlock(n, file.size(), fromMemory).value_or(std::vector<std::uint8_t>());
}

std::optional<std::uint32_t> NextBlock(std::span<const std::uint8_t> ack, std::uint32_t n)
{
    if (ack.empty() || ack[0] != 0x06)
        return std::nullopt;
    if (ack.size() == 1)
        return n + 1;
    if (ack.size() != 3)
        return std::nullopt;
    const std::uint16_t m = transfer::frame::getLe16(ack.data() + 1);
    // The scale's number overrides n: 06 09 00 leads to block 10 whatever was sent. 65535 gives
    // 65536 rather than 0, and FirmwareBlock returns an empty block for that.
    return m > 0 ? std::uint32_t(m) + 1 : n + 1;
}

int Progress(std::uint32_t n, std::uint64_t size)
{
    // Multiplying before dividing keeps the fraction: block 2 of 2500 bytes gives 204800 / 2500 =
    // 81. An empty file would otherwise divide by zero.
    return size == 0 ? 0 : static_cast<int>(std::uint64_t(n) * kBlockSize * 100 / size);
}

} // namespace nettools::remote
