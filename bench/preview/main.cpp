// The viewer's handling of one 1400-byte raster frame (PreviewAssembler::Handle: CRC check,
// bounds, copy into the image buffer, the 18-byte reply) against a bare copy of the same bytes
// into a buffer of the same size. Each image is a start frame and 580 data frames (812 000
// bytes, just inside the buffer); best of seven runs of 20 images each.
//
//   build/bench/bench_preview

#include "nettools/remote/PreviewFrames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrames = 580;
constexpr int kImages = 20;

double nsPerFrame(const std::chrono::steady_clock::duration &d)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count())
            / (kFrames * kImages);
}

} // namespace

int main()
{
    std::vector<std::uint8_t> raster(1400);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>(i * 37);
    const auto frame = nettools::remote::CommandFrame(101, raster);
    const auto start = nettools::remote::CommandFrame(102, {});
    nettools::remote::PreviewAssembler assembler;
    std::vector<std::uint8_t> reply;
    std::vector<std::uint8_t> buffer(nettools::remote::kImageBufferSize);
    double handled = 1e18, copied = 1e18;
    unsigned sink = 0;
    for (int run = 0; run < 7; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        for (int image = 0; image < kImages; ++image) {
            assembler.Handle(start, reply);
            for (int f = 0; f < kFrames; ++f)
                assembler.Handle(frame, reply);
        }
        handled = std::min(handled, nsPerFrame(std::chrono::steady_clock::now() - t0));
        sink += reply.back();

        t0 = std::chrono::steady_clock::now();
        for (int image = 0; image < kImages; ++image) {
            std::memset(buffer.data(), 0, buffer.size());
            std::size_t filled = 0;
            for (int f = 0; f < kFrames; ++f) {
                std::memcpy(buffer.data() + filled, frame.data() + 15, raster.size());
                filled += raster.size();
            }
            sink += buffer[filled - 1];
        }
        copied = std::min(copied, nsPerFrame(std::chrono::steady_clock::now() - t0));
    }
    std::printf("viewer, per 1400-byte frame:  %8.0f ns\n", handled);
    std::printf("bare copy into the buffer:    %8.0f ns  (%.1fx)\n", copied, handled / copied);
    return sink == 0xFFFFFFFF; // keeps the copies from being optimised away
}
