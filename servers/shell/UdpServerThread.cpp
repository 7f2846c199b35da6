#include "servers/shell/UdpServerThread.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace servers::shell {

QString AddressText(const sockaddr_in &addr)
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

UdpServerThread::UdpServerThread(uint16_t port, std::size_t bufferSize, Texts texts,
                                 HandlerFactory factory, QObject *parent)
    : QThread(parent),
      m_port(port),
      m_bufferSize(bufferSize),
      m_texts(std::move(texts)),
      m_factory(std::move(factory))
{
}

UdpServerThread::~UdpServerThread()
{
    stop(5000);
}

bool UdpServerThread::stop(int waitMs)
{
    m_stop = true;
    if (!isRunning())
        return true;
    return wait(QDeadlineTimer(waitMs));
}

void UdpServerThread::run()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        emit logLine(m_texts.socketFailed + QString::number(errno));
        emit listening(0);
        return;
    }
    // Many scales may send at once while one line waits for the database.
    const int rcvbuf = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    // A blocking receive that gives up after ReceiveWaitMs: one system call per datagram, and
    // the stop flag is still looked at within that wait.
    timeval wait{};
    wait.tv_sec = ReceiveWaitMs / 1000;
    wait.tv_usec = (ReceiveWaitMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(m_port);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        emit logLine(m_texts.bindFailed + QString::number(errno));
        ::close(fd);
        emit listening(0);
        return;
    }
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len);
    m_boundPort = ntohs(local.sin_port);

    std::unique_ptr<DatagramHandler> handler = m_factory();
    emit listening(m_boundPort.load());

    std::vector<uint8_t> buffer(m_bufferSize, 0);
    while (!m_stop.load()) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // The thread sleeps in the receive: polling the socket after each datagram saved a
        // wake-up per request but kept a whole core busy on empty receives.
        // MSG_TRUNC gives the datagram's real length: a longer one than the buffer is a
        // receive error, as the servers' scales expect, not a cut datagram.
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                     reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n < 0) {
            // EAGAIN: the wait ran out without a datagram (or nothing is there yet).
            if (errno != EINTR && errno != EAGAIN)
                emit logLine(m_texts.receiveFailed + QString::number(errno));
            continue;
        }
        if (static_cast<std::size_t>(n) > buffer.size()) {
            emit logLine(m_texts.receiveFailed + QString::number(EMSGSIZE));
            continue;
        }
        handler->handle(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)), from,
                        fd);
    }
    handler.reset();
    ::close(fd);
}

} // namespace servers::shell
