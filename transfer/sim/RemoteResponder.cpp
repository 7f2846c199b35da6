/*
 * Plays the scale's end of the remote-control link over ICMP and, apart from that, sends print
 * images over UDP. start() opens the raw socket and runs loop() on its own thread, which filters
 * incoming packets, has handle() build each reply and sends it. handle() and displayBytes() need
 * no socket, so they can be called directly. m_mutex guards the display, the keys and the poll's
 * source address, while the counters and flags shared with the thread are atomics. SendPrintImage
 * shares no state with the class and blocks its caller until the exchange ends.
 */
#include "transfer/sim/RemoteResponder.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transfer::sim {

using frame::getLe16;
using frame::putBe16;
using frame::putLe16;
using frame::putLe32;

namespace {

constexpr std::uint16_t kMarker = 0x55AA;
constexpr std::size_t kIcmpHeader = 8;
constexpr std::size_t kTimestamp = 4;

// Sums 16-bit words as they lie in memory; stored the same way the wire carries the standard
// checksum.
std::uint16_t checksum(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        std::uint16_t w;
        std::memcpy(&w, data + i, 2);
        sum += w;
    }
    // An odd last byte counts as the low byte of a word, which on a little-endian host is the same
    // as padding the data with a zero byte.
    if (i < length)
        sum += data[i];
    // Two folds, as the first can carry again: 0x1FFFF gives 0x1 + 0xFFFF = 0x10000, the second
    // makes that 0x10001, and the result is 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

void putText(std::uint8_t *at, std::size_t units, const std::u16string &text)
{
    // Text beyond the field is cut. A shorter text leaves the rest of the field as it was, which
    // is zero in displayBytes().
    for (std::size_t i = 0; i < units && i < text.size(); ++i)
        putLe16(at + 2 * i, text[i]);
}

} // namespace

RemoteResponder::~RemoteResponder()
{
    stop();
}

void RemoteResponder::setDisplay(const RemoteDisplay &display)
{
    std::lock_guard lock(m_mutex);
    m_display = display;
}

std::vector<std::uint8_t> RemoteResponder::displayBytes() const
{
    std::lock_guard lock(m_mutex);
    const RemoteDisplay &d = m_display;
    std::vector<std::uint8_t> b(kReplySize, 0);
    putLe16(b.data(), kMarker);
    putLe16(b.data() + 2, d.previewFlag);
    putLe16(b.data() + 4, d.keyboardKind);
    std::memcpy(b.data() + 6, d.version.data(), std::min<std::size_t>(d.version.size(), 14));
    for (std::size_t i = 0; i < 4; ++i) {
        // A line takes 36 bytes, with the colour at 24 and the alignment at 32. The four lines
        // start at 20, 56, 92 and 128 and end at 164, where the long text begins.
        std::uint8_t *line = b.data() + 20 + 36 * i;
        putText(line, 12, d.lines[i].text);
        putLe32(line + 24, d.lines[i].colour);
        putLe32(line + 32, d.lines[i].align);
    }
    putText(b.data() + 164, 50, d.text.text);
    putLe32(b.data() + 264, d.cursor);
    putLe32(b.data() + 272, d.text.align);
    putLe32(b.data() + 276, d.struckOut);
    // The 64-bit value goes out low half first and fills the last 8 of the 288 bytes.
    putLe32(b.data() + 280, static_cast<std::uint32_t>(d.indicators));
    putLe32(b.data() + 284, static_cast<std::uint32_t>(d.indicators >> 32));
    return b;
}

std::vector<std::uint8_t> RemoteResponder::handle(const std::uint8_t *icmp, std::size_t size)
{
    if (size < kIcmpHeader || icmp[0] != 8 || icmp[1] != 0)
        return {};
    const std::uint8_t *data = icmp + kIcmpHeader;
    const std::size_t dataSize = size - kIcmpHeader;
    std::vector<std::uint8_t> reply(icmp, icmp + kIcmpHeader);
    // A poll needs at least 10 bytes of data: 4 of timestamp, then marker, key and port of 2 bytes
    // each.
    if (dataSize >= kTimestamp + 6 && getLe16(data + kTimestamp) == kMarker) {
        const int poll = ++m_polls;
        const std::uint16_t key = getLe16(data + kTimestamp + 2);
        m_previewPort = getLe16(data + kTimestamp + 4);
        // Key 0 means that the poll carries no key; it still counts and still updates the port.
        // The lock must end with this block, because displayBytes() below takes the same mutex.
        if (key != 0) {
            std::lock_guard lock(m_mutex);
            m_keys.push_back({ key, poll, std::chrono::steady_clock::now() });
        }
        reply.insert(reply.end(), data, data + kTimestamp);
        const std::vector<std::uint8_t> display = displayBytes();
        reply.insert(reply.end(), display.begin(), display.end());
    } else {
        reply.insert(reply.end(), data, data + dataSize);
    }
    // Type 0 is an echo reply. Identifier and sequence number stay as copied from the request, so
    // the sender can match the two.
    reply[0] = 0;
    // The checksum is taken over the message with its own field at zero, so the request's value
    // has to go first.
    reply[2] = reply[3] = 0;
    const std::uint16_t sum = checksum(reply.data(), reply.size());
    std::memcpy(reply.data() + 2, &sum, 2);
    return reply;
}

std::vector<ReceivedKey> RemoteResponder::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}

std::string RemoteResponder::pollSource() const
{
    std::lock_guard lock(m_mutex);
    return m_pollSource;
}

bool RemoteResponder::kernelEchoOff()
{
    std::ifstream f("/proc/sys/net/ipv4/icmp_echo_ignore_all");
    int v = 0;
    // A file that cannot be opened or read makes the extraction fail, and the answer is false.
    return f >> v && v == 1;
}

bool RemoteResponder::start(const std::string &address)
{
    stop();
    in_addr a{};
    if (::inet_pton(AF_INET, address.c_str(), &a) != 1) {
        m_error = "not an IPv4 address: " + address;
        return false;
    }
    m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_fd < 0) {
        m_error = std::string("raw ICMP socket refused: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = a;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        m_error = std::string("cannot bind ") + address + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // Address and stop flag are set before the thread starts, since loop() reads both from its
    // first turn on.
    m_address = a.s_addr;
    m_stop = false;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void RemoteResponder::stop()
{
    // The thread is joined before the socket is closed, so loop() never polls a closed descriptor.
    // The wait is normally at most one poll timeout of 50 ms. Without a running thread or an open
    // socket the steps do nothing.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void RemoteResponder::loop()
{
    std::vector<std::uint8_t> buffer(2048);
    while (!m_stop) {
        pollfd p{ m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 20)
            continue;
        // A raw socket sees every ICMP message of the host, IPv4 header first: take only
        // requests sent to this scale's address.
        const std::size_t ipHeader = std::size_t(buffer[0] & 0x0F) * 4;
        // The low four bits of the first byte give the header length in 32-bit words: 0x45 means 5
        // * 4 = 20 bytes. The destination lies at byte 16 in network order, as m_address does, so
        // the two compare without conversion.
        std::uint32_t destination;
        std::memcpy(&destination, buffer.data() + 16, 4);
        if (ipHeader < 20 || std::size_t(got) < ipHeader + kIcmpHeader || destination != m_address
            || m_silent)
            continue;
        const std::vector<std::uint8_t> reply =
                handle(buffer.data() + ipHeader, std::size_t(got) - ipHeader);
        if (reply.empty())
            continue;
        {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            std::lock_guard lock(m_mutex);
            m_pollSource = text;
        }
        ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLen);
    }
}

namespace {

// One command frame of the print-image stream: header, records, CRC-16/XMODEM of bytes 1 to
// the record end, high byte first.
std::vector<std::uint8_t> printFrame(std::uint16_t command, const std::uint8_t *data,
                                     std::size_t size)
{
    // 15 header bytes, the data and 2 of CRC. All data counts as one record: 3 bytes give a frame
    // of 20 bytes with length field 11, count 1 and record size 3.
    std::vector<std::uint8_t> f(15 + size + 2, 0);
    f[0] = 0x02;
    putLe16(f.data() + 1, static_cast<std::uint16_t>(size + 8));
    putLe16(f.data() + 3, size ? 1 : 0);
    putLe16(f.data() + 5, static_cast<std::uint16_t>(size));
    putLe16(f.data() + 8, command);
    if (size)
        std::memcpy(f.data() + 15, data, size);
    putBe16(f.data() + 15 + size,
            Crc16Xmodem(std::span<const std::uint8_t>(f.data() + 1, 14 + size)));
    return f;
}

} // namespace

std::vector<std::vector<std::uint8_t>>
SendPrintImage(const std::string &scale, const std::string &address, std::uint16_t port,
               const std::vector<std::uint8_t> &raster, std::uint8_t direction,
               std::uint8_t paperKind, std::uint8_t rowBytes, std::size_t frameBytes, int waitMs)
{
    std::vector<std::vector<std::uint8_t>> replies;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return replies;
    // The local port stays 0, so the system picks one. As the socket is connected, send() needs no
    // address and recv() takes datagrams from that peer only.
    sockaddr_in self{};
    self.sin_family = AF_INET;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, scale.c_str(), &self.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr *>(&self), sizeof self) != 0
        || ::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return replies;
    }
    auto exchange = [&](const std::vector<std::uint8_t> &frame, bool answered) {
        if (::send(fd, frame.data(), frame.size(), 0) != ssize_t(frame.size()))
            return false;
        if (!answered)
            return true;
        pollfd p{ fd, POLLIN, 0 };
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        std::vector<std::uint8_t> r(2048);
        const ssize_t got = ::recv(fd, r.data(), r.size(), 0);
        if (got <= 0)
            return false;
        r.resize(std::size_t(got));
        replies.push_back(std::move(r));
        return true;
    };
    bool ok = exchange(printFrame(102, nullptr, 0), false);
    // With 1400 bytes a frame, a raster of 3000 goes out as 1400, 1400 and 200. An empty raster
    // sends no data frame. frameBytes must be above 0, or the position would not advance.
    for (std::size_t at = 0; ok && at < raster.size(); at += frameBytes)
        ok = exchange(printFrame(101, raster.data() + at, std::min(frameBytes, raster.size() - at)),
                      true);
    const std::uint8_t end[3] = { direction, paperKind, rowBytes };
    // The result is not needed here: a missing reply shows as one entry fewer in replies. A
    // complete send of three data frames returns four.
    if (ok)
        exchange(printFrame(104, end, 3), true);
    ::close(fd);
    return replies;
}

} // namespace transfer::sim
