#pragma once
// Label pictures as scales take them: a 1-bit raster, cut into 1000-byte chunks.
//
//   offset  width            field
//   0       2                width in pixels, at most 448
//   2       2                height in pixels, at most 800
//   4       h * rowBytes     rows top to bottom, rowBytes = ceil(width / 8), leftmost pixel in
//                            the most significant bit, a set bit prints (black); bits after the
//                            row's last pixel are 0
//
// At most 4 + 800 * 56 = 44804 bytes, 45 chunks.

#include "transfer/frame/Records.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int MaxRasterWidth = 448;
inline constexpr int MaxRasterHeight = 800;
inline constexpr std::size_t MaxRasterBytes = 4 + 800 * 56;

// A 1-bit-per-pixel bitmap in memory, rows top to bottom, the leftmost pixel in the most
// significant bit (QImage::Format_Mono). A 0 bit is black in a black-and-white bitmap.
struct MonoBitmapView
{
    int width = 0;
    int height = 0;
    const uint8_t *bits = nullptr;
    std::size_t stride = 0; // bytes from one row to the next
};

// Writes the raster of bitmap (cut to 448 x 800) into target, which must hold MaxRasterBytes,
// and returns its length (4 + height * rowBytes).
std::size_t BitmapToRaster(const MonoBitmapView &bitmap, std::span<uint8_t> target);

// The chunk records of one raster, chunk index from 0; the last chunk is zero-filled.
std::vector<PictureChunkRecord> RasterToChunks(int32_t picNr, std::span<const uint8_t> raster);

struct PictureRaster
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows; // height * ceil(width / 8) bytes
};

// Reassembles and checks a raster from the chunks of one picture (in any order): the chunk
// indexes must run 0..n-1 without a gap and n must be exactly the number of chunks the raster's
// size needs. nullopt otherwise.
[[nodiscard]] std::optional<PictureRaster>
ChunksToRaster(std::span<const PictureChunkRecord> chunks);
