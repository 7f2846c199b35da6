/*
 * Finds out what answers at one network address by trying to connect, first on the service port
 * and, if no attempt there is accepted, on the smart port. RunProbe drives the sequence on a
 * single blocking socket. On the service port it sends the frame built by ScaleInfoQuery, has
 * ScaleInfoReplyText check the answer and DecodeReplyText turn the text into trimmed Unicode.
 * ReplyValue later picks single values out of that text. Nothing is kept between calls; the only
 * thing shared with other threads is the caller's stop flag.
 */
#include "nettools/probe/ScaleProbe.h"

#include "core/text/Gbk.h"
#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/net/MySocket.h"

#include <algorithm>
#include <vector>

namespace nettools::probe {

namespace {

bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QString trimControls(QStringView text)
{
    // first and last bound a half-open range, so a text of nothing but blanks ends with both equal
    // and gives an empty string.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.mid(first, last - first).toString();
}

bool stopped(const std::atomic<bool> *stop)
{
    // Relaxed order is enough because the flag only says "give up"; no other data is read on the
    // strength of it.
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

} // namespace

std::array<std::uint8_t, kScaleInfoQuerySize> ScaleInfoQuery()
{
    const std::uint8_t record = 0;
    const ScaleFrame frame =
            ScaleFrame::make(ScaleTableCode::ScaleInfo, FrameControlWord::ReadRequest, 1,
                             std::span<const std::uint8_t>(&record, 1));
    std::array<std::uint8_t, kScaleInfoQuerySize> out{};
    frame.encodeInto(out);
    return out;
}

std::optional<std::string> ScaleInfoReplyText(std::span<const std::uint8_t> received)
{
    // An answer carries one prefix byte before the frame, so each header field sits one byte later
    // than in a request: length at 2, count at 4, record size at 6.
    if (received.size() < 15 || received[0] != ScaleReplyPrefix || received[1] != FrameStartByte)
        return std::nullopt;
    const std::uint64_t length = transfer::frame::getLe16(received, 2);
    const std::uint64_t count = transfer::frame::getLe16(received, 4);
    const std::uint64_t size = transfer::frame::getLe16(received, 6);
    // Whole numbers, no 16-bit wrap-around: count 1 and size 65535 is 65543, never 7.
    if (count * size + 8 != length)
        return std::nullopt;
    constexpr std::size_t textStart = 16;
    // A header that passes the checks but brings no text still counts as an answer: the result is
    // an empty string, not nullopt, and RunProbe reports ProbeAnswered.
    if (received.size() <= textStart)
        return std::string();
    // With size 40 and 58 bytes received, 42 lie past the header and 40 are taken, which leaves
    // the two closing bytes out. If only 30 bytes came, the 14 present are taken.
    const std::size_t take =
            std::min<std::size_t>(static_cast<std::size_t>(size), received.size() - textStart);
    return std::string(reinterpret_cast<const char *>(received.data() + textStart), take);
}

QString DecodeReplyText(const std::string &bytes)
{
    const std::u16string wide = text::gbkToUtf16(bytes);
    return trimControls(QStringView(wide.data(), static_cast<qsizetype>(wide.size())));
}

QString ReplyValue(const QString &text, const QString &key)
{
    // indexOf finds an empty key at position 0, which would pass off the first line as its value.
    if (key.isEmpty())
        return {};
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    const qsizetype end = text.indexOf(QStringLiteral("\r\n"), from);
    // In "VER:  1.2\r\n" the key "VER:" gives from 4 and end 9, so "  1.2" is cut out and trimmed
    // to "1.2". Without a CR LF the length -1 takes the rest of the text.
    return trimControls(QStringView(text).mid(from, end < 0 ? -1 : end - from));
}

ProbeResult RunProbe(const QString &address, int port, const ProbeTiming &timing,
                     const std::atomic<bool> *stop)
{
    ProbeResult result;
    result.address = address;
    // Held in a variable because constData() points into it during every connect below.
    const QByteArray target = address.toLatin1();

    TMyTcpSocket socket;
    // A closed port answers at once; only silent addresses cost the waits.
    socket.SetReportRefusal(true);
    bool connected = false;
    for (int limit : timing.serviceConnectMs) {
        if (stopped(stop))
            return result;
        const int rc = socket.ConnectTo(target.constData(), port, limit);
        if (rc == SOCK_OK) {
            connected = true;
            break;
        }
        // A refusal is a definite answer, so further tries are pointless; the smart port is still
        // tried afterwards.
        if (rc == SOCK_CONNECT_REFUSED)
            break;
    }

    // Once the service port has accepted, the result is ProbeAnswered or ProbeSilent and the smart
    // port is not tried. The stop flag is not looked at during this exchange.
    if (connected) {
        result.state = ProbeQuerying;
        const auto query = ScaleInfoQuery();
        std::vector<std::uint8_t> reply(kReplyBufferSize, 0);
        const int got =
                socket.SendAndReceive(query.data(), static_cast<int>(query.size()), reply.data(),
                                      kReplyBufferSize, static_cast<std::uint32_t>(timing.replyMs));
        socket.Close();
        const auto text = got > 0 ? ScaleInfoReplyText(std::span<const std::uint8_t>(
                                  reply.data(), static_cast<std::size_t>(got)))
                                  : std::nullopt;
        if (text) {
            result.state = ProbeAnswered;
            result.replyText = DecodeReplyText(*text);
        } else {
            result.state = ProbeSilent;
        }
        return result;
    }

    // An address that stays silent on both ports costs all five limits, 1200 + 800 + 500 + 500 +
    // 500 = 3500 ms with the default timing.
    for (int limit : timing.smartConnectMs) {
        if (stopped(stop))
            return result;
        const int rc = socket.ConnectTo(target.constData(), timing.smartPort, limit);
        if (rc == SOCK_OK) {
            socket.Close();
            result.state = ProbeSmart;
            return result;
        }
        if (rc == SOCK_CONNECT_REFUSED)
            break;
    }
    result.state = ProbeNothing;
    return result;
}

} // namespace nettools::probe
