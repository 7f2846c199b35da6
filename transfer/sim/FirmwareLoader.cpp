/*
 * Simulates a block receiver on UDP: a background thread takes datagrams, passes each to handle
 * and sends back the answer it returns. handle also works without a socket, stores blocks by
 * number and applies the chosen fault. Blocks and arrival counts are shared under m_mutex, so
 * received can be called while the thread runs. start and stop leave both in place, so a restarted
 * loader carries on with them.
 */
#include "transfer/sim/FirmwareLoader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace transfer::sim {

namespace {
constexpr std::size_t kBlockSize = 1024;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr int kBackwardEvery = 16;
constexpr int kBackwardBy = 3;
} // namespace

const char *loaderFaultName(LoaderFault fault)
{
    switch (fault) {
    case LoaderFault::None:
        return "none";
    case LoaderFault::Nak:
        return "nak";
    case LoaderFault::Backward:
        return "backward";
    case LoaderFault::Silent:
        return "silent";
    }
    return "none";
}

std::optional<LoaderFault> loaderFaultFromName(std::string_view name)
{
    // Comparing against loaderFaultName keeps both directions in step; the match is exact,
    // including case.
    for (LoaderFault f :
         { LoaderFault::None, LoaderFault::Nak, LoaderFault::Backward, LoaderFault::Silent })
        if (name == loaderFaultName(f))
            return f;
    return std::nullopt;
}

FirmwareLoader::~FirmwareLoader()
{
    stop();
}

std::vector<std::uint8_t> FirmwareLoader::handle(const std::uint8_t *data, std::size_t size)
{
    ++m_datagrams;
    // The fault is read once, so a setFault from another thread cannot change the behaviour
    // halfway through a datagram.
    const LoaderFault fault = m_fault;
    if (fault == LoaderFault::Silent)
        return {};
    // Valid sizes are 3 to 1026: two bytes of number and 1 to 1024 of data. A refusal here does
    // not count as an arrival of any block.
    if (size < 3 || size > 2 + kBlockSize)
        return { kNak };
    // The low byte comes first: 02 01 is block 258.
    const auto n = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    std::lock_guard lock(m_mutex);
    const int arrival = ++m_arrivals[n];
    if (fault == LoaderFault::Nak && arrival == 1)
        return { kNak };
    // A block sent again replaces the stored one, so repeats do not lengthen the result of
    // received.
    m_blocks[n].assign(data + 2, data + size);
    std::uint16_t m = n;
    // Block 15 is stored, but its first arrival is answered 06 0C 00, which names block 12. Its
    // second arrival is acknowledged as 15; without the arrival test the sender would be moved
    // back each time.
    if (fault == LoaderFault::Backward && arrival == 1 && n >= kBackwardBy
        && n % kBackwardEvery == kBackwardEvery - 1)
        m = static_cast<std::uint16_t>(n - kBackwardBy);
    return { kAck, static_cast<std::uint8_t>(m & 0xFF), static_cast<std::uint8_t>(m >> 8) };
}

std::vector<std::uint8_t> FirmwareLoader::received() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> out;
    std::uint32_t next = 0;
    // The map iterates in ascending order, so the first mismatch is the first gap: with 0, 1 and 3
    // stored, 0 and 1 are joined.
    for (const auto &[n, bytes] : m_blocks) {
        if (n != next)
            break;
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++next;
    }
    return out;
}

bool FirmwareLoader::start(const std::string &address, int port)
{
    // An earlier thread must be joined first, since assigning to a joinable std::thread terminates
    // the program.
    stop();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof sa;
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1
        || ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_address = address;
    m_port = ntohs(sa.sin_port);
    // stop has just set this flag; it must be cleared before the thread starts or loop would exit
    // at once.
    m_stop = false;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void FirmwareLoader::stop()
{
    // The order matters: the thread uses m_fd without a lock, so the socket is closed only after
    // the join.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FirmwareLoader::loop()
{
    // The buffer exceeds the largest valid datagram, so an oversized one arrives with more than
    // 1026 bytes and is refused. A buffer of exactly 1026 would cut it to a valid size.
    std::vector<std::uint8_t> buffer(2 * kBlockSize);
    while (!m_stop) {
        pollfd p{ m_fd, POLLIN, 0 };
        // Waits are short so that stop() is noticed.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (got < 0)
            continue;
        const std::vector<std::uint8_t> reply =
                handle(buffer.data(), static_cast<std::size_t>(got));
        if (!reply.empty())
            ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from),
                     fromLen);
    }
}

} // namespace transfer::sim
