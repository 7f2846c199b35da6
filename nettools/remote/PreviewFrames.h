#pragma once
// The print-image stream of a classic scale: scale frames in UDP datagrams that start an
// image (102), carry its raster (101), end it (104, with direction, paper kind and drawn bytes
// per row) or only ask for an answer (110, 112). PreviewAssembler collects one image at a time
// into a bounded buffer and makes each reply; it knows nothing of sockets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nettools::remote {

constexpr std::size_t kImageBufferSize = 819200;
constexpr std::size_t kBytesPerRow = 56; // 448 dots
constexpr std::size_t kDatagramMax = 1600;

enum class Outcome {
    Ignored, // too short, not a frame, or a command nobody answers
    BadCrc, // not answered; worth a log line
    Dropped, // a frame past the buffer, with a bad length or too long: not answered, logged
    Started, // 102: a fresh image, no reply
    Data, // 101: raster appended, replied
    Finished, // 104: the image is in Finished(), replied
    Answered, // 110 or 112, or a 104 without its three bytes (image given up): replied
};

struct Image
{
    std::vector<std::uint8_t> raster; // rows of kBytesPerRow bytes
    std::uint8_t direction = 0; // 1: forward
    std::uint8_t paperKind = 0; // 0: label, 1: receipt
    std::uint8_t rowBytes = 0; // bytes of each row that are drawn
};

class PreviewAssembler
{
public:
    PreviewAssembler();

    // One datagram as received; reply receives the bytes to send back to its sender (cleared
    // when there is nothing to send).
    Outcome Handle(std::span<const std::uint8_t> datagram, std::vector<std::uint8_t> &reply);

    // The image of the last 104, copied out of the buffer so the next image may start at once.
    const Image &Finished() const { return m_finished; }
    std::size_t Filled() const { return m_filled; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_filled = 0;
    std::size_t m_replyMode = 0; // record size of the last 101/110/112 reply
    Image m_finished;
};

// The reply to a command frame: 0x66, the frame's 15 header bytes with length, count 1 and
// record size set for record, the record, the CRC of the embedded frame high byte first.
std::vector<std::uint8_t> ReplyFrame(std::span<const std::uint8_t> header,
                                     std::span<const std::uint8_t> record);

// A command frame as a scale sends it (for the simulated scale and the tests): header with the
// command code, data from byte 15, the length field = data + 8, count 1, record size = data
// size, the CRC over bytes 1 .. end of data.
std::vector<std::uint8_t> CommandFrame(std::uint16_t command, std::span<const std::uint8_t> data);

} // namespace nettools::remote
