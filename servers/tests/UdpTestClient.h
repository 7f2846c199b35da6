#pragma once
// A scale's side of the UDP protocols for tests: one socket on 127.0.0.1, requests out,
// answers in with a time limit, and the frames the scales send.

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

class UdpTestClient
{
public:
    // localAddress (host order): another loopback address makes another sender.
    explicit UdpTestClient(uint32_t localAddress = INADDR_LOOPBACK)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(localAddress);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~UdpTestClient() { ::close(m_fd); }
    UdpTestClient(const UdpTestClient &) = delete;
    UdpTestClient &operator=(const UdpTestClient &) = delete;

    quint16 port() const { return m_port; }

    bool send(quint16 serverPort, const QByteArray &datagram)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(serverPort);
        return ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                        reinterpret_cast<sockaddr *>(&to), sizeof to)
                == datagram.size();
    }

    // The next datagram within waitMs, or an empty array.
    QByteArray receive(int waitMs)
    {
        pollfd p{ m_fd, POLLIN, 0 };
        if (::poll(&p, 1, waitMs) <= 0)
            return {};
        QByteArray buf(4096, 0);
        const ssize_t n = ::recv(m_fd, buf.data(), size_t(buf.size()), 0);
        return n > 0 ? buf.left(n) : QByteArray();
    }

    QByteArray request(quint16 serverPort, const QByteArray &datagram, int waitMs = 2000)
    {
        send(serverPort, datagram);
        return receive(waitMs);
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Appends the CRC of bytes 1..end, high byte first.
// A UDP port of loopback that is free now (a test program's own, where a fixed port would meet
// another run on the same machine).
inline quint16 freeUdpPort()
{
    UdpTestClient probe; // its port is free once it is closed again
    return probe.port();
}

inline QByteArray withCrc(QByteArray d)
{
    const uint16_t crc = Crc16Xmodem(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t *>(d.constData()) + 1, size_t(d.size() - 1)));
    d.append(char(crc >> 8));
    d.append(char(crc & 0xFF));
    return d;
}

// The bytes of a datagram from `offset`, for the byte-order helpers.
inline uint8_t *bytesAt(QByteArray &d, int offset)
{
    return reinterpret_cast<uint8_t *>(d.data()) + offset;
}
inline const uint8_t *bytesAt(const QByteArray &d, int offset)
{
    return reinterpret_cast<const uint8_t *>(d.constData()) + offset;
}

// A little-endian field of 2 or 4 bytes; a 2-byte field keeps the low bytes of v.
inline void putLe(QByteArray &d, int offset, uint32_t v, int width)
{
    Q_ASSERT(width == 2 || width == 4);
    if (width == 2)
        transfer::frame::putLe16(bytesAt(d, offset), static_cast<uint16_t>(v));
    else
        transfer::frame::putLe32(bytesAt(d, offset), v);
}
