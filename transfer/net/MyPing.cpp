#include "transfer/net/MyPing.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transfer::net {
namespace {

std::atomic<std::uint16_t> g_sequence{ 0 };

// Echo clock: monotonic milliseconds, kept to 32 bits. A change of the wall clock during an
// echo must not stretch the wait or distort the measured time.
std::uint32_t echoClock()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// Fields of an echo in host order: the identifier, sequence and time stamp go out as the host
// stores them and come back unchanged, and the checksum sums the same words; no wire order.
std::uint16_t hostU16(const std::uint8_t *p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t hostU32(const std::uint8_t *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void setError(std::string *error, const char *what)
{
    if (error)
        *error = std::string(what) + ": " + std::strerror(errno);
}

bool waitReadable(int fd, int ms)
{
    pollfd p{ fd, POLLIN, 0 };
    const int n = poll(&p, 1, ms < 0 ? 0 : ms);
    return n > 0 && (p.revents & POLLIN);
}

class SocketTransport : public IcmpTransport
{
public:
    explicit SocketTransport(int fd) : m_fd(fd) { }
    ~SocketTransport() override { ::close(m_fd); }

    bool send(in_addr address, const std::uint8_t *packet, std::size_t length) override
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = address;
        return ::sendto(m_fd, packet, length, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
                == static_cast<ssize_t>(length);
    }

    bool setTimeToLive(int ttl) override
    {
        return setsockopt(m_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0;
    }

protected:
    int m_fd;
};

// Raw socket: every ICMP datagram of the host arrives, IPv4 header included, our own requests
// on loopback too; the identifier is ours to choose.
class RawTransport final : public SocketTransport
{
public:
    using SocketTransport::SocketTransport;

    std::uint16_t bindIdentifier(std::uint16_t wanted) override { return wanted; }

    int receive(std::uint8_t *buffer, std::size_t capacity, int waitMs, in_addr &from) override
    {
        if (!waitReadable(m_fd, waitMs))
            return 0;
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        const ssize_t n = ::recvfrom(m_fd, buffer, capacity, MSG_TRUNC,
                                     reinterpret_cast<sockaddr *>(&sa), &len);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR ? 0 : -1;
        if (static_cast<std::size_t>(n) > capacity)
            return -2;
        from = sa.sin_addr;
        return static_cast<int>(n);
    }

    const char *kind() const override { return "raw"; }
};

// ICMP datagram socket: only echo replies to this socket's identifier arrive, without the IP
// header. The header is put back (length, TTL, protocol, source) so that one parser serves both.
class DatagramTransport final : public SocketTransport
{
public:
    using SocketTransport::SocketTransport;

    std::uint16_t bindIdentifier(std::uint16_t wanted) override
    {
        // The kernel copies the socket's "port" into every request as the identifier, byte for
        // byte as sin_port holds it; our identifier goes out in machine byte order, so it is
        // stored there unconverted. Take the wanted one when it is free (one socket per
        // process), else whatever the kernel gives.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = wanted;
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
            sa.sin_port = 0;
            ::bind(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
        }
        socklen_t len = sizeof sa;
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
            return wanted;
        return sa.sin_port;
    }

    int receive(std::uint8_t *buffer, std::size_t capacity, int waitMs, in_addr &from) override
    {
        constexpr std::size_t ipHeader = 20;
        if (capacity <= ipHeader)
            return -2;
        if (!waitReadable(m_fd, waitMs))
            return 0;
        sockaddr_in sa{};
        iovec iov{ buffer + ipHeader, capacity - ipHeader };
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) * 2];
        msghdr msg{};
        msg.msg_name = &sa;
        msg.msg_namelen = sizeof sa;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_fd, &msg, MSG_TRUNC);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR ? 0 : -1;
        if ((msg.msg_flags & MSG_TRUNC) || static_cast<std::size_t>(n) > capacity - ipHeader)
            return -2;
        int ttl = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
        }
        const std::size_t total = ipHeader + static_cast<std::size_t>(n);
        std::memset(buffer, 0, ipHeader);
        buffer[0] = 0x45;
        buffer[2] = static_cast<std::uint8_t>(total >> 8);
        buffer[3] = static_cast<std::uint8_t>(total & 0xFF);
        buffer[8] = static_cast<std::uint8_t>(ttl);
        buffer[9] = IPPROTO_ICMP;
        std::memcpy(buffer + 12, &sa.sin_addr, 4);
        from = sa.sin_addr;
        return static_cast<int>(total);
    }

    const char *kind() const override { return "datagram"; }
};

} // namespace

std::unique_ptr<IcmpTransport> IcmpTransport::openDatagram(std::string *error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        setError(error, "ICMP datagram socket refused (net.ipv4.ping_group_range)");
        return nullptr;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    return std::make_unique<DatagramTransport>(fd);
}

std::unique_ptr<IcmpTransport> IcmpTransport::openRaw(std::string *error)
{
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        setError(error, "raw ICMP socket refused (needs root or CAP_NET_RAW)");
        return nullptr;
    }
    return std::make_unique<RawTransport>(fd);
}

std::unique_ptr<IcmpTransport> IcmpTransport::openDefault(std::string *error)
{
    std::string first;
    if (auto t = openDatagram(&first))
        return t;
    auto t = openRaw(error);
    if (!t && error)
        *error = first + "; " + *error;
    return t;
}

std::uint16_t internetChecksum(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += hostU16(data + i);
    if (i < length)
        sum += data[i]; // a last odd byte counts as a value of its own
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

void setEchoSequence(std::uint16_t value)
{
    g_sequence.store(value);
}

} // namespace transfer::net

using namespace transfer::net;

TMyPing::TMyPing()
{
    std::string error;
    m_transport = IcmpTransport::openDefault(&error);
    if (!m_transport) {
        // A windowed program shows nothing of this; every echo then returns 0.
        std::fprintf(stderr, "ICMP echo unavailable: %s\n", error.c_str());
        return;
    }
    m_identifier = m_transport->bindIdentifier(static_cast<std::uint16_t>(getpid() & 0xFFFF));
    m_ready = true;
}

TMyPing::TMyPing(std::unique_ptr<IcmpTransport> transport) : m_transport(std::move(transport))
{
    if (!m_transport)
        return;
    m_identifier = m_transport->bindIdentifier(static_cast<std::uint16_t>(getpid() & 0xFFFF));
    m_ready = true;
}

TMyPing::~TMyPing() = default;

const char *TMyPing::TransportKind() const
{
    return m_transport ? m_transport->kind() : "none";
}

bool TMyPing::SetPayload(const void *bytes, int length)
{
    if (length < 0 || length > kMaxEchoPayload || (length > 0 && bytes == nullptr)) {
        m_requestPayloadLength = 0;
        return false;
    }
    if (length > 0)
        std::memcpy(m_requestPayload, bytes, static_cast<std::size_t>(length));
    m_requestPayloadLength = length;
    return true;
}

bool TMyPing::SetTimeToLive(int ttl)
{
    return m_ready && ttl >= 1 && ttl <= 255 && m_transport->setTimeToLive(ttl);
}

int TMyPing::BuildRequest(std::uint8_t *packet, std::uint16_t sequence, std::uint32_t timestamp)
{
    const int n = m_requestPayloadLength;
    std::memset(packet, 0, static_cast<std::size_t>(kEchoHeaderSize + n));
    packet[0] = 8;
    packet[1] = 0;
    std::memcpy(packet + 4, &m_identifier, 2);
    std::memcpy(packet + 6, &sequence, 2);
    std::memcpy(packet + 8, &timestamp, 4);
    std::memcpy(packet + kEchoHeaderSize, m_requestPayload, static_cast<std::size_t>(n));
    m_requestPayloadLength = 0;
    const std::uint16_t sum =
            internetChecksum(packet, static_cast<std::size_t>(kEchoHeaderSize + n));
    std::memcpy(packet + 2, &sum, 2);
    return kEchoHeaderSize + n;
}

int TMyPing::Echo(const char *address, EchoReply *reply, std::uint32_t timeLimitMs)
{
    if (address == nullptr)
        return 0;
    // Strict dotted form: a bad text must not turn into 255.255.255.255 (a broadcast echo).
    in_addr a{};
    if (inet_pton(AF_INET, address, &a) != 1)
        return 0;
    return EchoAddress(a, reply, timeLimitMs);
}

int TMyPing::EchoAddress(in_addr address, EchoReply *reply, std::uint32_t timeLimitMs)
{
    if (!m_ready)
        return 0;
    const std::uint32_t sendTime = echoClock();
    const std::uint16_t sequence = static_cast<std::uint16_t>(g_sequence.fetch_add(1) + 1);

    std::uint8_t packet[kEchoHeaderSize + kMaxEchoPayload];
    const int length = BuildRequest(packet, sequence, sendTime);
    if (!m_transport->send(address, packet, static_cast<std::size_t>(length)))
        return 0;
    if (reply == nullptr)
        return 1;

    std::memset(m_receive, 0, sizeof m_receive);
    for (;;) {
        const std::uint32_t spent = echoClock() - sendTime;
        if (spent >= timeLimitMs)
            return 0;
        const std::uint32_t left = timeLimitMs - spent;
        in_addr from{};
        const int n = m_transport->receive(m_receive, sizeof m_receive,
                                           static_cast<int>(left < 100 ? left : 100), from);
        if (n <= 0)
            continue; // nothing, an error or an oversized datagram: keep waiting
        const std::uint32_t receiveTime = echoClock();

        // Refuse what cannot be a whole echo reply: a bad IP header length, or fewer bytes than
        // the IP header plus our 12-byte echo header.
        const int ipHeader = (m_receive[0] & 0x0F) * 4;
        if (ipHeader < 20 || n < ipHeader + kEchoHeaderSize)
            continue;
        const std::uint8_t *icmp = m_receive + ipHeader;
        if (icmp[0] != 0 || hostU16(icmp + 4) != m_identifier)
            continue;
        if (hostU16(icmp + 6) > sequence) // a late reply to an earlier request is taken
            continue;
        if (from.s_addr != address.s_addr) // another host's reply (another object's echo)
            continue;

        const int payload = n - ipHeader - kEchoHeaderSize;
        reply->sequence = sequence;
        reply->elapsed = receiveTime - hostU32(icmp + 8);
        reply->payloadLength = payload;
        reply->timeToLive = m_receive[8];
        m_replyPayloadLength = payload;
        std::memcpy(m_replyPayload, icmp + kEchoHeaderSize, static_cast<std::size_t>(payload));
        return 1;
    }
}

std::uint8_t *TMyPing::GetReplyPayload(void *dest, int size)
{
    if (m_replyPayloadLength <= 0 || dest == nullptr || size < m_replyPayloadLength)
        return nullptr;
    std::memset(dest, 0, static_cast<std::size_t>(size));
    std::memcpy(dest, m_replyPayload, static_cast<std::size_t>(m_replyPayloadLength));
    m_replyPayloadLength = 0;
    return static_cast<std::uint8_t *>(dest);
}
