#pragma once
// Monochrome Windows bitmaps (.bmp, 1 bit a pixel), as the label pictures are stored.

#include "transfer/frame/PictureRaster.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct MonoBitmap
{
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<uint8_t> bits; // rows top to bottom, as the file's palette indexes

    MonoBitmapView view() const { return { width, height, bits.data(), stride }; }
};

// Reads an uncompressed 1-bit BMP (bottom-up or top-down). nullopt for anything else or for a
// file whose sizes do not add up.
[[nodiscard]] std::optional<MonoBitmap> ParseMonoBmp(std::span<const uint8_t> file);
