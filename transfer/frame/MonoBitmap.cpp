/*
 * Reads a 1-bit BMP held in memory: it checks the headers, then copies the rows so that the top
 * one comes first, keeping the file's row padding.
 */
#include "transfer/frame/MonoBitmap.h"

#include "transfer/frame/ByteOrder.h"

using namespace transfer::frame;

std::optional<MonoBitmap> ParseMonoBmp(std::span<const uint8_t> file)
{
    // BITMAPFILEHEADER (14 bytes), then at least a BITMAPINFOHEADER (40 bytes).
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const uint32_t dataOffset = getLe32(file, 10);
    const uint32_t headerSize = getLe32(file, 14);
    if (headerSize < 40)
        return std::nullopt;
    const int32_t width = getLeI32(file, 18);
    const int32_t rawHeight = getLeI32(file, 22);
    const uint16_t bitCount = getLe16(file, 28);
    const uint32_t compression = getLe32(file, 30);
    if (bitCount != 1 || compression != 0 || width <= 0 || width > 65535 || rawHeight == 0
        || rawHeight < -65535 || rawHeight > 65535)
        return std::nullopt;
    // A negative height marks a file whose first row is the top one.
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    MonoBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    // BMP rows are padded to 4 bytes: a width of 100 gives 131 / 32 = 4 words, so 16 bytes.
    bmp.stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t size = bmp.stride * static_cast<std::size_t>(height);
    // Subtracting after the first test avoids an overflow that adding offset and size could cause.
    if (dataOffset > file.size() || file.size() - dataOffset < size)
        return std::nullopt;
    bmp.bits.resize(size);
    for (int y = 0; y < height; ++y) {
        // In a bottom-up file of height 3, output row 0 comes from stored row 2.
        const std::size_t from =
                dataOffset + bmp.stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
        const auto row = file.subspan(from, bmp.stride);
        std::copy(row.begin(), row.end(),
                  bmp.bits.begin()
                          + static_cast<std::ptrdiff_t>(bmp.stride * static_cast<std::size_t>(y)));
    }
    return bmp;
}
