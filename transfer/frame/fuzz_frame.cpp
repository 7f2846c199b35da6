// libFuzzer target over everything that reads bytes from scales and files: the frame parsers,
// the block file reader, every record decoder, the picture chunks and the bitmap reader.
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/MonoBitmap.h"
#include "transfer/frame/PictureRaster.h"
#include "transfer/frame/Records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Reads the start of the input as one record, ignoring the rest; shorter input is skipped. The
// output buffer has exactly Record::Size bytes, so an encoder that writes past it leaves the
// allocation, where a sanitizer can notice.
template <class Record>
void decodeAll(std::span<const uint8_t> bytes)
{
    if (bytes.size() >= Record::Size) {
        if (auto r = Record::decode(bytes.first(Record::Size))) {
            // What decodes must encode again without trouble.
            std::vector<uint8_t> out(Record::Size);
            r->encode(out);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    ScaleFrame frame;
    std::size_t used = 0;
    if (parseScaleFrame(bytes, frame, &used) == FrameError::None) {
        // Encoding a parsed frame also runs the asserts in encodeInto, which compare the record
        // bytes with count times size.
        const auto again = frame.encode();
        (void)again;
    }
    parseScaleReply(bytes, frame, &used);
    (void)frameSizeFromHeader(bytes);

    std::vector<ScaleFrame> frames;
    ReadDataBlockFile(bytes, frames);

    // The same bytes go to each decoder in turn, with no choice by table code, so one input
    // exercises every type it is long enough for.
    decodeAll<PluDownloadRecord>(bytes);
    decodeAll<PluDeleteRecord>(bytes);
    decodeAll<AiPluRecord>(bytes);
    decodeAll<ExtraTextRecord>(bytes);
    decodeAll<BarcodeFormatRecord>(bytes);
    decodeAll<TareRecord>(bytes);
    decodeAll<PublicTraceCodeRecord>(bytes);
    decodeAll<PrivateTraceCodeRecord>(bytes);
    decodeAll<ParameterRecord>(bytes);
    decodeAll<PasswordItemRecord>(bytes);
    decodeAll<LabelNumberRecord>(bytes);
    decodeAll<OperatorRecord>(bytes);
    decodeAll<TicketTextRecord>(bytes);
    decodeAll<ShopNameRecord>(bytes);
    decodeAll<RunningMessageRecord>(bytes);
    decodeAll<ShopExtTextRecord>(bytes);
    decodeAll<ClockRecord>(bytes);
    decodeAll<PictureChunkRecord>(bytes);
    decodeAll<PresetKeyRecord>(bytes);
    decodeAll<LayoutGroupRecord>(bytes);
    decodeAll<LayoutKeyRecord>(bytes);

    // Picture chunks from whatever the input holds, in 1008-byte records.
    std::vector<PictureChunkRecord> chunks;
    // Takes whole records only and stops at 50: 2500 input bytes give two chunks, and the last 484
    // are left out.
    for (std::size_t off = 0; off + PictureChunkRecord::Size <= size && chunks.size() < 50;
         off += PictureChunkRecord::Size)
        chunks.push_back(*PictureChunkRecord::decode(bytes.subspan(off, PictureChunkRecord::Size)));
    (void)ChunksToRaster(chunks);

    if (auto bmp = ParseMonoBmp(bytes)) {
        std::vector<uint8_t> raster(MaxRasterBytes);
        BitmapToRaster(bmp->view(), raster);
    }
    std::u16string text(size / 2, u'\0');
    // Copied rather than cast, as the input need not be aligned for char16_t. An odd last byte is
    // dropped, and the units may include unpaired surrogates.
    std::memcpy(text.data(), data, text.size() * 2);
    const auto segments = ExtraTextRecord::splitSegments(text);
    (void)ExtraTextRecord::joinSegments(segments);
    // libFuzzer expects 0 from a normal run.
    return 0;
}
