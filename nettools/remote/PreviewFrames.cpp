/*
 * Collects a preview image that arrives as a series of datagrams and builds the answers to them.
 * PreviewAssembler::Handle checks each datagram, then acts on its command number: a start clears
 * the buffer, data is appended, and an end copies the collected raster into m_finished. The fill
 * level and the reply mode carry over between calls, so datagrams must be handed in as they
 * arrive. ReplyFrame builds the answers, CommandFrame builds frames for commands of our own.
 */
#include "nettools/remote/PreviewFrames.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <algorithm>

namespace nettools::remote {

using transfer::frame::getBe16;
using transfer::frame::getLe16;
using transfer::frame::putBe16;
using transfer::frame::putLe16;

namespace {

constexpr std::uint16_t kData = 101;
constexpr std::uint16_t kStart = 102;
constexpr std::uint16_t kEnd = 104;
constexpr std::uint16_t kAsk110 = 110;
constexpr std::uint16_t kAsk112 = 112;

} // namespace

// The buffer gets its full size once; Handle tracks the used part in m_filled and treats the
// buffer's size as the limit of an image.
PreviewAssembler::PreviewAssembler() : m_buffer(kImageBufferSize, 0) { }

std::vector<std::uint8_t> ReplyFrame(std::span<const std::uint8_t> header,
                                     std::span<const std::uint8_t> record)
{
    const std::size_t s = record.size();
    std::vector<std::uint8_t> out(18 + s, 0);
    out[0] = ScaleReplyPrefix;
    // The copied header returns the request's command number to the sender; only length, count and
    // record size are then overwritten. Everything sits one byte later than in the request because
    // of the prefix.
    std::copy_n(header.begin(), std::min<std::size_t>(header.size(), FrameHeaderSize),
                out.begin() + 1);
    putLe16(out.data() + 2, static_cast<std::uint16_t>(s + 8));
    putLe16(out.data() + 4, 1);
    putLe16(out.data() + 6, static_cast<std::uint16_t>(s));
    std::copy(record.begin(), record.end(), out.begin() + 16);
    // The CRC skips both the prefix and the start byte. A 2-byte record makes 20 bytes: length
    // field 10, CRC over the 16 bytes from offset 2, stored at 18.
    putBe16(out.data() + 16 + s,
            Crc16Xmodem(std::span<const std::uint8_t>(out.data() + 2, 14 + s)));
    return out;
}

std::vector<std::uint8_t> CommandFrame(std::uint16_t command, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> f(FrameOverhead + data.size(), 0);
    f[0] = FrameStartByte;
    putLe16(f.data() + 1, static_cast<std::uint16_t>(data.size() + 8));
    putLe16(f.data() + 3, 1);
    putLe16(f.data() + 5, static_cast<std::uint16_t>(data.size()));
    putLe16(f.data() + 8, command);
    std::copy(data.begin(), data.end(), f.begin() + FrameHeaderSize);
    // The size less 3 leaves out the start byte and the two CRC bytes themselves.
    putBe16(f.data() + f.size() - 2,
            Crc16Xmodem(std::span<const std::uint8_t>(f.data() + 1, f.size() - 3)));
    return f;
}

Outcome PreviewAssembler::Handle(std::span<const std::uint8_t> d, std::vector<std::uint8_t> &reply)
{
    // Cleared first, so a datagram that gets no answer leaves reply empty instead of holding the
    // previous one.
    reply.clear();
    if (d.size() > kDatagramMax)
        return Outcome::Dropped;
    // This check must come before the CRC, since the size less 3 would wrap round on a shorter
    // datagram.
    if (d.size() < FrameOverhead || d[0] != FrameStartByte)
        return Outcome::Ignored;
    const std::uint16_t crc = Crc16Xmodem(d.subspan(1, d.size() - 3));
    if (getBe16(d.data() + d.size() - 2) != crc)
        return Outcome::BadCrc;
    const std::span<const std::uint8_t> header = d.first(FrameHeaderSize);
    const std::uint16_t length = getLe16(d.data() + 1);
    switch (getLe16(d.data() + 8)) {
    case kData: {
        // The raster lies between the header and the CRC; a length that claims more, or less
        // than nothing, or more than the buffer has left, is no frame of this image.
        if (length < 8)
            return Outcome::Dropped;
        // The test for 8 above keeps this unsigned subtraction from wrapping. A length of 1032
        // means 1024 raster bytes; a length of 8 adds none but is still answered.
        const std::size_t n = length - 8u;
        if (n > d.size() - FrameOverhead || n > m_buffer.size() - m_filled)
            return Outcome::Dropped;
        std::copy_n(d.begin() + FrameHeaderSize, n, m_buffer.begin() + static_cast<long>(m_filled));
        m_filled += n;
        // The mode is the number of zero record bytes in the answer to an end: none after data,
        // one after command 110, two after command 112.
        m_replyMode = 0;
        reply = ReplyFrame(header, {});
        return Outcome::Data;
    }
    case kStart:
        // A start gets no answer and leaves the reply mode as it was.
        std::fill(m_buffer.begin(), m_buffer.end(), std::uint8_t{ 0 });
        m_filled = 0;
        return Outcome::Started;
    case kEnd: {
        if (d.size() < FrameOverhead + 3) {
            // An end without its direction, paper and width: the scale still waits for its
            // answer, but there is nothing to draw; the image is given up.
            m_filled = 0;
            reply = ReplyFrame(header, std::vector<std::uint8_t>(m_replyMode, 0));
            return Outcome::Answered;
        }
        // Only the filled part is copied, so the finished image stays intact while the buffer
        // takes the next one.
        m_finished.raster.assign(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_filled));
        m_finished.direction = d[15];
        m_finished.paperKind = d[16];
        m_finished.rowBytes = d[17];
        m_filled = 0;
        const std::vector<std::uint8_t> zeros(m_replyMode, 0);
        reply = ReplyFrame(header, zeros);
        return Outcome::Finished;
    }
    case kAsk110: {
        m_replyMode = 1;
        const std::uint8_t record[1] = { 0 };
        reply = ReplyFrame(header, record);
        return Outcome::Answered;
    }
    case kAsk112: {
        m_replyMode = 2;
        const std::uint8_t record[2] = { 0xE8, 0x03 };
        reply = ReplyFrame(header, record);
        return Outcome::Answered;
    }
    default:
        return Outcome::Ignored;
    }
}

} // namespace nettools::remote
