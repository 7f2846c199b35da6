/*
 * Converts a bitmap to the raster a scale takes, cuts a raster into numbered chunks, and puts
 * chunks together again. The size stored in the first four raster bytes drives the reassembly,
 * which uses it to work out how many chunks there must be.
 */
#include "transfer/frame/PictureRaster.h"

#include "transfer/frame/ByteOrder.h"

#include <algorithm>
#include <cassert>

using namespace transfer::frame;

std::size_t BitmapToRaster(const MonoBitmapView &bitmap, std::span<uint8_t> target)
{
    assert(target.size() >= MaxRasterBytes);
    const int width = std::clamp(bitmap.width, 0, MaxRasterWidth);
    const int height = std::clamp(bitmap.height, 0, MaxRasterHeight);
    const auto rowBytes = static_cast<std::size_t>((width + 7) / 8);
    putLe16(target, 0, static_cast<uint16_t>(width));
    putLe16(target, 2, static_cast<uint16_t>(height));
    const unsigned spare = static_cast<unsigned>(rowBytes * 8 - static_cast<std::size_t>(width));
    // For a width of 10, rowBytes is 2 and spare is 6, so the mask is 0xC0 and keeps the two
    // pixels of the last byte.
    const auto lastMask = static_cast<uint8_t>(0xFF << spare);
    std::size_t out = 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
        // The bits are inverted because 0 is black in the bitmap while a set bit prints in the
        // raster. This also sets the unused bits, hence the mask below.
        for (std::size_t i = 0; i < rowBytes; ++i)
            target[out + i] = static_cast<uint8_t>(~row[i]);
        if (rowBytes)
            target[out + rowBytes - 1] &= lastMask;
        out += rowBytes;
    }
    return out;
}

std::vector<PictureChunkRecord> RasterToChunks(int32_t picNr, std::span<const uint8_t> raster)
{
    std::vector<PictureChunkRecord> chunks;
    // A raster of 2500 bytes gives chunks 0, 1 and 2 with 1000, 1000 and 500 bytes of it.
    for (std::size_t off = 0; off < raster.size(); off += PictureChunkRecord::ChunkBytes) {
        PictureChunkRecord c;
        c.picNr = picNr;
        c.chunkIndex = static_cast<int32_t>(chunks.size());
        const auto piece =
                raster.subspan(off, std::min(PictureChunkRecord::ChunkBytes, raster.size() - off));
        std::copy(piece.begin(), piece.end(), c.bytes.begin());
        chunks.push_back(c);
    }
    return chunks;
}

std::optional<PictureRaster> ChunksToRaster(std::span<const PictureChunkRecord> chunks)
{
    // The slack of 999 allows for the filled-up last chunk: 45 chunks (45000 bytes) pass the limit
    // of 45803, 46 do not.
    if (chunks.empty() || chunks.size() * PictureChunkRecord::ChunkBytes > MaxRasterBytes + 999)
        return std::nullopt;
    std::vector<const PictureChunkRecord *> byIndex(chunks.size(), nullptr);
    for (const PictureChunkRecord &c : chunks) {
        // With n chunks, refusing indices outside 0..n-1 and repeated ones leaves no slot empty,
        // so the pointers below are never null.
        if (c.chunkIndex < 0 || static_cast<std::size_t>(c.chunkIndex) >= chunks.size()
            || byIndex[static_cast<std::size_t>(c.chunkIndex)])
            return std::nullopt;
        byIndex[static_cast<std::size_t>(c.chunkIndex)] = &c;
    }
    std::vector<uint8_t> all;
    all.reserve(chunks.size() * PictureChunkRecord::ChunkBytes);
    for (const PictureChunkRecord *c : byIndex)
        all.insert(all.end(), c->bytes.begin(), c->bytes.end());
    PictureRaster r;
    r.width = getLe16(all, 0);
    r.height = getLe16(all, 2);
    if (r.width > MaxRasterWidth || r.height > MaxRasterHeight)
        return std::nullopt;
    const std::size_t length =
            4 + static_cast<std::size_t>(r.height) * static_cast<std::size_t>((r.width + 7) / 8);
    const std::size_t needed =
            (length + PictureChunkRecord::ChunkBytes - 1) / PictureChunkRecord::ChunkBytes;
    // The full 448 x 800 raster has 44804 bytes and needs 45 chunks. Equality also ensures that
    // the copy below stays inside the joined bytes.
    if (needed != chunks.size())
        return std::nullopt;
    r.rows.assign(all.begin() + 4, all.begin() + static_cast<std::ptrdiff_t>(length));
    return r;
}
