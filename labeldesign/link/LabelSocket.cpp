#include "labeldesign/link/LabelSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace labellink {

namespace {

bool setTimeout(int fd, int option, int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool setNonBlocking(int fd, bool on)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

} // namespace

void TMyTcpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int TMyTcpSocket::ConnectTo(const char *address, int port, int waitMs)
{
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ConnectNoSocket;
    auto fail = [fd](int code) {
        ::close(fd);
        return code;
    };
    if (!setTimeout(fd, SO_SNDTIMEO, m_times.sendMs))
        return fail(ConnectSendTimeout);
    if (!setTimeout(fd, SO_RCVTIMEO, m_times.receiveMs))
        return fail(ConnectReceiveTimeout);
    if (!setNonBlocking(fd, true))
        return fail(ConnectNonBlocking);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port < 1 || port > 65535 || inet_pton(AF_INET, address, &sa.sin_addr) != 1)
        return fail(ConnectBadAddress);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 && errno != EINPROGRESS)
        return fail(ConnectTimedOut);
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, waitMs) != 1)
        return fail(ConnectTimedOut);
    int err = 0;
    socklen_t len = sizeof err;
    // Writable with an error pending means refused: the same as no connection in time.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        return fail(ConnectTimedOut);
    if (!setNonBlocking(fd, false))
        return fail(ConnectBlocking);
    m_fd = fd;
    return ConnectOk;
}

bool TMyTcpSocket::WaitReadable(int ms)
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

int TMyTcpSocket::SendAndReceive(const std::uint8_t *data, int length, int waitMs,
                                 int largestReply, std::uint8_t *reply)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    if (m_fd < 0 || length < 0)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ssize_t sent = ::send(m_fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
        if (sent != length)
            continue;
        if (largestReply <= 0)
            return 0;
        std::memset(reply, 0, 4);
        int received = 0;
        for (;;) {
            if (elapsedMs() > waitMs)
                return -1;
            if (!WaitReadable(std::min(m_times.pollMs, waitMs))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_times.idleSleepMs));
                continue;
            }
            const int room = std::min<int>(largestReply - received, static_cast<int>(sizeof m_scratch));
            const ssize_t got = room > 0 ? ::recv(m_fd, m_scratch, static_cast<std::size_t>(room), 0) : 0;
            if (got > 0) {
                std::memcpy(reply + received, m_scratch, static_cast<std::size_t>(got));
                received += static_cast<int>(got);
            }
            if (got > 512 && got < 1200 && got < largestReply) {
                // A large answer may arrive in pieces: wait for the rest.
                if (received > 1200)
                    return received;
                std::this_thread::sleep_for(std::chrono::milliseconds(m_times.pieceSleepMs));
                continue;
            }
            if (got == 0)
                return received > 0 ? received : -1; // the peer closed the connection
            if (got > 0)
                return received;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
        }
    }
    return -1;
}

} // namespace labellink
