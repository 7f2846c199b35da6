/*
 * Opens TCP and UDP sockets with fixed time-outs and runs request/reply exchanges over them.
 * ConnectTo or Open must succeed first; the exchange calls then work on the descriptor in m_fd,
 * which is -1 while no socket is open and makes them fail at once. SendAndReceive loops over send,
 * wait and receive until a reply, the limit or, for UDP, a hard error ends it, while Send,
 * WaitForData and Receive give a TCP caller those steps singly. Call limits are measured with
 * tickMs, and pollReady does the waiting for both classes.
 */
#include "transfer/net/MySocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds on a monotonic clock, kept to 32 bits like a tick count: differences are taken
// as unsigned 32-bit values, so a wrap does not matter.
std::uint32_t tickMs()
{
    const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    // The cast keeps the count modulo 2^32: a start of 4294967290 and a later reading of 10 still
    // subtract to 16 ms.
    return static_cast<std::uint32_t>(ms.count());
}

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool setTimeout(int fd, int option, int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    // 1500 ms becomes 1 s and 500000 us; the microsecond part must stay below one million.
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool setNonBlocking(int fd, bool on)
{
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

// Strict dotted IPv4 (four decimal parts); no host names, no shortened forms.
bool parseAddress(const char *text, in_addr &out)
{
    return text != nullptr && inet_pton(AF_INET, text, &out) == 1;
}

bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

// Waits until fd is ready for reading or writing, at most ms; keeps waiting through signals.
bool pollReady(int fd, short events, int ms)
{
    const std::uint32_t start = tickMs();
    for (;;) {
        const std::uint32_t spent = tickMs() - start;
        // The remaining wait shrinks with each pass, so signals cannot stretch the limit: 200 ms
        // with 150 spent polls for 50. It is clamped to 0 because poll takes a negative time-out
        // as "wait forever"; a limit of 0 or less tests once and returns.
        const int left =
                ms > 0 && spent < static_cast<std::uint32_t>(ms) ? ms - static_cast<int>(spent) : 0;
        pollfd p{ fd, events, 0 };
        const int n = poll(&p, 1, left);
        // poll also reports errors and hang-ups here, so true does not mean that the connection is
        // good; ConnectTo asks SO_ERROR for that reason.
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

bool isTimeoutError(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TMyTcpSocket::~TMyTcpSocket()
{
    Close();
}

int TMyTcpSocket::ConnectTo(const char *address, int port, int timeLimitMs)
{
    // A socket left open by an earlier connect would only leak: its handle is replaced anyway.
    Close();

    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0) {
        m_fd = -1;
        return SOCK_CREATE_FAILED;
    }
    // Every failure after this point closes the socket before its code is returned, so IsOpen is
    // true only after a successful connect.
    auto fail = [this](int code) {
        Close();
        return code;
    };
    if (!setTimeout(m_fd, SO_SNDTIMEO, transfer::net::kSendTimeoutMs))
        return fail(SOCK_SEND_TIMEOUT_NOT_SET);
    if (!setTimeout(m_fd, SO_RCVTIMEO, transfer::net::kReceiveTimeoutMs))
        return fail(SOCK_RECV_TIMEOUT_NOT_SET);
    // Non-blocking mode makes connect return at once with EINPROGRESS, which leaves the length of
    // the wait to pollReady and timeLimitMs.
    if (!setNonBlocking(m_fd, true))
        return fail(SOCK_NONBLOCKING_NOT_SET);

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (!parseAddress(address, sa.sin_addr))
        return fail(SOCK_BAD_ADDRESS);
    if (!validPort(port))
        return fail(SOCK_BAD_PORT);
    sa.sin_port = htons(static_cast<std::uint16_t>(port));

    // One attempt. A refused or unreachable connection is not reported early: the wait runs to
    // the limit as for a silent address, so callers see the same timing whatever the cause.
    const std::uint32_t start = tickMs();
    const int rc = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    bool connected = rc == 0;
    int err = connected ? 0 : errno;
    // POLLOUT only says that the attempt has ended. SO_ERROR tells how: 0 means connected,
    // otherwise err takes the cause, which the refusal test below needs.
    if (!connected && err == EINPROGRESS && pollReady(m_fd, POLLOUT, timeLimitMs)) {
        socklen_t len = sizeof err;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        connected = err == 0;
    }
    if (!connected && m_reportRefusal && err == ECONNREFUSED)
        return fail(SOCK_CONNECT_REFUSED);
    if (!connected) {
        // With a limit of 3000 ms and a refusal after 20 ms this sleeps 2980 ms, then the 100 ms
        // pause, and returns after about 3100 ms. If the poll used up the limit, only the pause
        // remains.
        const std::uint32_t spent = tickMs() - start;
        if (timeLimitMs > 0 && spent < static_cast<std::uint32_t>(timeLimitMs))
            sleepMs(timeLimitMs - static_cast<int>(spent));
        sleepMs(transfer::net::kConnectFailPauseMs);
        return fail(SOCK_CONNECT_TIMEOUT);
    }

    // The receive time-out set above works only on a blocking socket; left non-blocking, recv
    // would return at once when no data is there.
    if (!setNonBlocking(m_fd, false))
        return fail(SOCK_BLOCKING_NOT_SET);
    return SOCK_OK;
}

bool TMyTcpSocket::WaitReadable(int timeLimitMs)
{
    return m_fd >= 0 && pollReady(m_fd, POLLIN | POLLOUT, timeLimitMs);
}

int TMyTcpSocket::SendAndReceive(const void *request, int requestLength, void *reply, int replySize,
                                 std::uint32_t timeLimitMs)
{
    if (m_fd < 0 || requestLength < 0 || (requestLength > 0 && request == nullptr)
        || (replySize > 0 && reply == nullptr))
        return -1;

    const std::uint32_t start = tickMs();
    for (;;) {
        // A pass that has begun runs to its end, so the call can outlast the limit. With a limit
        // of 2000 ms and a silent peer, passes start near 0 and 1500 ms, each blocking in recv for
        // 1500 ms; the test at about 3000 ms then returns -1 after two requests.
        if (tickMs() - start > timeLimitMs)
            return -1;
        // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return;
        // otherwise SIGPIPE would end the process by default.
        const ssize_t sent =
                ::send(m_fd, request, static_cast<size_t>(requestLength), MSG_NOSIGNAL);
        if (replySize <= 0) {
            if (sent == requestLength)
                return 0;
            continue;
        }
        if (sent != requestLength)
            continue;
        if (!WaitReadable(static_cast<int>(timeLimitMs))) {
            sleepMs(1);
            continue;
        }
        // Clearing the whole buffer before each receive leaves zeros after a reply shorter than
        // replySize.
        std::memset(reply, 0, static_cast<size_t>(replySize));
        const ssize_t got = ::recv(m_fd, reply, static_cast<size_t>(replySize), 0);
        if (got > 0)
            return static_cast<int>(got);
        // Receive time-out, closed connection or error: the next pass sends the request again.
    }
}

int TMyTcpSocket::Send(const void *data, int length)
{
    if (m_fd < 0 || length < 0 || (length > 0 && data == nullptr))
        return -1;
    const ssize_t sent = ::send(m_fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

bool TMyTcpSocket::WaitForData(int timeLimitMs)
{
    return m_fd >= 0 && pollReady(m_fd, POLLIN, timeLimitMs);
}

int TMyTcpSocket::Receive(void *buffer, int size)
{
    // A size of 0 is refused here because recv would return 0 for it, which callers read as a
    // connection closed by the peer.
    if (m_fd < 0 || size <= 0 || buffer == nullptr)
        return SOCK_RECV_FAILED;
    const ssize_t got = ::recv(m_fd, buffer, static_cast<size_t>(size), 0);
    if (got >= 0)
        return static_cast<int>(got);
    return isTimeoutError(errno) ? SOCK_RECV_NOTHING : SOCK_RECV_FAILED;
}

void TMyTcpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the handle makes a second Close harmless. A stale number could by then belong to
    // another descriptor of the process, and closing it again would hit that one.
    m_fd = -1;
}

// ---------------------------------------------------------------------------------------------

TMyUdpSocket::~TMyUdpSocket()
{
    Close();
}

int TMyUdpSocket::Open(const char *address, int port, int extra)
{
    // The text, port and extra value are stored before anything is checked, so after a failed Open
    // the getters show the last attempt. A text that does not fit is stored as empty.
    std::memset(m_peerText, 0, sizeof m_peerText);
    const bool textFits = address != nullptr && std::strlen(address) < sizeof m_peerText;
    if (textFits)
        std::strcpy(m_peerText, address);
    m_peerPort = port;
    m_extra = extra;

    Close();
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd < 0) {
        m_fd = -1;
        return SOCK_CREATE_FAILED;
    }
    auto fail = [this](int code) {
        Close();
        return code;
    };
    if (!setTimeout(m_fd, SO_SNDTIMEO, transfer::net::kSendTimeoutMs))
        return fail(SOCK_SEND_TIMEOUT_NOT_SET);
    if (!setTimeout(m_fd, SO_RCVTIMEO, transfer::net::kReceiveTimeoutMs))
        return fail(SOCK_RECV_TIMEOUT_NOT_SET);

    // A text of 20 characters or more is refused rather than cut to 19 and maybe parsed as
    // another address.
    m_peer = sockaddr_in{};
    m_peer.sin_family = AF_INET;
    if (!textFits || !parseAddress(m_peerText, m_peer.sin_addr))
        return fail(SOCK_BAD_ADDRESS);
    if (!validPort(port))
        return fail(SOCK_BAD_PORT);
    m_peer.sin_port = htons(static_cast<std::uint16_t>(port));
    // Connecting a UDP socket sends nothing; it fixes the peer in the kernel. It also lets a "port
    // unreachable" answer surface as a socket error, which ends SendAndReceive with -1 instead of
    // another resend.
    if (m_peerOnly
        && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&m_peer), sizeof m_peer) != 0)
        return fail(SOCK_BAD_ADDRESS);

    if (!setNonBlocking(m_fd, false))
        return fail(SOCK_BLOCKING_NOT_SET);
    return SOCK_OK;
}

bool TMyUdpSocket::WaitReadable(int timeLimitMs)
{
    return m_fd >= 0 && pollReady(m_fd, POLLIN | POLLOUT, timeLimitMs);
}

int TMyUdpSocket::SendAndReceive(const void *request, int requestLength, void *reply, int replySize,
                                 std::uint32_t timeLimitMs)
{
    if (m_fd < 0 || requestLength < 0 || (requestLength > 0 && request == nullptr)
        || (replySize > 0 && reply == nullptr))
        return -1;

    const std::uint32_t start = tickMs();
    for (;;) {
        if (tickMs() - start > timeLimitMs)
            return -1;
        const ssize_t sent =
                ::sendto(m_fd, request, static_cast<size_t>(requestLength), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr *>(&m_peer), sizeof m_peer);
        // Only a time-out or a signal leads to another try; other send errors end the call before
        // the limit.
        if (sent < 0) {
            if (!isTimeoutError(errno))
                return -1;
            continue;
        }
        if (replySize <= 0) {
            if (sent == requestLength)
                return 0;
            continue;
        }
        if (sent != requestLength)
            continue;
        if (!WaitReadable(static_cast<int>(timeLimitMs))) {
            sleepMs(1);
            continue;
        }
        // At most the first four bytes are cleared. After a 2-byte datagram into a 100-byte
        // buffer, bytes 2 and 3 are zero and the rest is what the caller left there, so only the
        // returned length tells where the reply ends.
        std::memset(reply, 0, static_cast<size_t>(replySize < 4 ? replySize : 4));
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // A datagram longer than replySize is cut to fit and its remainder is lost; the next call
        // does not deliver it.
        const ssize_t got = ::recvfrom(m_fd, reply, static_cast<size_t>(replySize), 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromLen);
        // An empty datagram moves the peer too, although it does not count as a reply: the resend
        // that follows already goes to its sender.
        if (got >= 0 && fromLen >= sizeof from && from.sin_family == AF_INET)
            m_peer = from; // later requests go to whoever answered last
        if (got > 0)
            return static_cast<int>(got);
        if (got < 0 && !isTimeoutError(errno))
            return -1;
        // Time-out or an empty datagram: send the request again.
    }
}

void TMyUdpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
