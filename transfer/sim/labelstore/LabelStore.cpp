/*
 * Checks label packets, keeps them in memory by key and gives them back in key order, with a TCP
 * front end that turns a byte stream into single frames. Bytes received by a connection thread are
 * gathered until a frame is whole, then passed to the store, whose reply goes back on the same
 * connection. Connections share one packet map under the store's mutex, while the server's own
 * mutex guards its lists of descriptors and threads. A chosen fault alters or withholds replies.
 */
#include "transfer/sim/labelstore/LabelStore.h"

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transfer::sim {

namespace {

constexpr std::uint16_t kLabelTable = 1262;
constexpr std::size_t kPacketHeader = 24;
constexpr std::size_t kMaxPacketData = 1200;

// The records of a packet must fit its data: counts times record sizes, then the text strings.
bool packetConsistent(const std::vector<std::uint8_t> &p)
{
    // Record sizes by kind; bytes 10 to 15 of the header hold the six counts. One record of the
    // first kind and one text record with lengths 3 and 2 take 16 + 20 + 2 * (3 + 2) = 46 bytes of
    // data, so the packet must be 70 bytes long.
    static constexpr std::size_t sizes[6] = { 16, 10, 10, 8, 16, 20 };
    // The caller must have checked that the header is present, or this subtraction wraps.
    const std::size_t data = p.size() - kPacketHeader;
    std::size_t records = 0;
    for (std::size_t k = 0; k < 6; ++k)
        records += p[10 + k] * sizes[k];
    // Must come before the text records are read: it keeps them inside the packet.
    if (records > data)
        return false;
    const std::size_t texts = p[15];
    // Text records are the last kind, so they end where the strings begin.
    const std::uint8_t *t = p.data() + kPacketHeader + records - texts * 20;
    std::size_t strings = 0;
    for (std::size_t i = 0; i < texts; ++i)
        strings += 2u
                * (std::size_t(frame::getLe16(t + i * 20 + 8))
                   + std::size_t(frame::getLe16(t + i * 20 + 10)));
    return records + strings == data;
}

} // namespace

std::vector<std::uint8_t> LabelStore::answer(std::uint16_t control,
                                             const std::vector<std::uint8_t> &record,
                                             std::uint16_t recordSize)
{
    // The prefix stands before the encoded frame and is not part of it.
    std::vector<std::uint8_t> out{ ScaleReplyPrefix };
    std::vector<std::uint8_t> f =
            ScaleFrame::make(kLabelTable, control, recordSize, record).encode();
    const LabelFault fault = m_fault.load();
    if (fault == LabelFault::BadCrc)
        f.back() ^= 0x55;
    if (fault == LabelFault::WrongPrefix)
        out[0] = 0x06;
    out.insert(out.end(), f.begin(), f.end());
    return out;
}

std::vector<std::uint8_t> LabelStore::handle(const std::uint8_t *bytes, std::size_t size)
{
    if (m_fault.load() == LabelFault::Silent)
        return {};
    ScaleFrame frame;
    const auto fail = FrameControlWord::make(FrameOperation::Data, FrameStatus::Failure).value();
    if (parseScaleFrame(std::span<const std::uint8_t>(bytes, size), frame, nullptr, kLabelTable)
        != FrameError::None) {
        ++m_rejected;
        return answer(fail, {}, 0);
    }
    const FrameControlWord cw = frame.control();
    // The code below reads the record area as a single packet.
    if (cw.typeByte != FrameControlWord::SuiteType || frame.recordCount != 1) {
        ++m_rejected;
        return answer(fail, {}, 0);
    }
    if (cw.operation == static_cast<std::uint8_t>(FrameOperation::Data)) {
        if (frame.recordSize < kPacketHeader || frame.recordSize > kPacketHeader + kMaxPacketData
            || !packetConsistent(frame.records)) {
            ++m_rejected;
            return answer(fail, {}, 0);
        }
        // Tested after the checks, so a good packet is refused without being stored or counted as
        // rejected; reads still work.
        if (m_fault.load() == LabelFault::Status1)
            return answer(fail, {}, 0);
        {
            std::lock_guard lock(m_mutex);
            // A packet with a known key replaces the earlier one.
            m_packets[frame::getLe32(frame.records.data())] = frame.records;
        }
        return answer(FrameControlWord::Data, {}, 0);
    }
    if (cw.operation == static_cast<std::uint8_t>(FrameOperation::ReadRequest)
        && frame.recordSize == kPacketHeader) {
        const std::uint32_t key = frame::getLe32(frame.records.data());
        std::vector<std::uint8_t> packet;
        {
            std::lock_guard lock(m_mutex);
            // Takes the first key not below the one asked for: with keys 5 and 9 stored, 6 yields
            // 9 and 10 yields the end of data.
            const auto it = m_packets.lower_bound(key);
            if (it != m_packets.end())
                packet = it->second;
        }
        // Stored packets have at least a header, so empty can only mean that none was found.
        if (packet.empty())
            return answer(
                    FrameControlWord::make(FrameOperation::ReadRequest, FrameStatus::EndOfData)
                            .value(),
                    std::vector<std::uint8_t>(kPacketHeader, 0), kPacketHeader);
        return answer(FrameControlWord::ReadRequest & 0x0FFF, packet,
                      static_cast<std::uint16_t>(packet.size()));
    }
    ++m_rejected;
    return answer(fail, {}, 0);
}

std::map<std::uint32_t, std::vector<std::uint8_t>> LabelStore::packets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

void LabelStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_packets.clear();
}

bool LabelStoreServer::start(const std::string &address, int port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1
        || ::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0
        || ::listen(m_listen, 16) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    // Reads back the port the kernel chose when port is 0.
    socklen_t len = sizeof sa;
    getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    // Reset before the thread starts, or a restarted server would leave its accept loop at once.
    m_stop = false;
    m_acceptor = std::thread(&LabelStoreServer::acceptLoop, this);
    return true;
}

void LabelStoreServer::stop()
{
    // The acceptor is joined first, so no connection can be added while the rest is torn down.
    // Workers are joined without the mutex, since each takes it on its way out.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        for (const int fd : m_clients)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : m_workers)
        if (t.joinable())
            t.join();
    m_workers.clear();
    if (m_listen >= 0)
        ::close(m_listen);
    m_listen = -1;
}

void LabelStoreServer::acceptLoop()
{
    while (!m_stop) {
        pollfd p{ m_listen, POLLIN, 0 };
        // The 50 ms timeout bounds how long a stop request goes unnoticed.
        if (::poll(&p, 1, 50) != 1)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Listed before its thread starts, so the thread finds the descriptor to remove when it
        // ends.
        m_clients.push_back(fd);
        m_workers.emplace_back(&LabelStoreServer::serve, this, fd);
    }
}

void LabelStoreServer::serve(int fd)
{
    std::vector<std::uint8_t> buf;
    std::uint8_t chunk[2048];
    while (!m_stop) {
        pollfd p{ fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) != 1)
            continue;
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        buf.insert(buf.end(), chunk, chunk + got);
        // Frames may arrive in pieces or back to back.
        for (;;) {
            if (!buf.empty() && buf[0] != FrameStartByte) {
                buf.clear(); // not a frame: drop what came
                break;
            }
            // Without a size or the whole frame, the bytes stay buffered for the next receive.
            const auto need = frameSizeFromHeader(buf);
            if (!need || buf.size() < *need)
                break;
            const std::vector<std::uint8_t> reply = m_store.handle(buf.data(), *need);
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*need));
            // MSG_NOSIGNAL keeps a peer that has gone from ending the process with SIGPIPE.
            if (!reply.empty())
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
    // Held through the close, so stop() cannot shut down a descriptor number that has been reused.
    std::lock_guard lock(m_mutex);
    std::erase(m_clients, fd);
    ::close(fd);
}

} // namespace transfer::sim
