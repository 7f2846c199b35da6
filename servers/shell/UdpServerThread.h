#pragma once
// The UDP worker of a tray server: one socket bound to the server's port on all local
// addresses, one datagram handled at a time on this thread. The handler is made on the thread
// itself, so the database connection it opens belongs to it. Receives wait at most 200 ms, so
// the stop flag is seen at once and exit never hangs on a silent network.

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <netinet/in.h>

namespace servers::shell {

class DatagramHandler
{
public:
    virtual ~DatagramHandler() = default;
    // One received datagram; answers go out through fd to from.
    virtual void handle(std::span<const uint8_t> datagram, const sockaddr_in &from, int fd) = 0;
};

class UdpServerThread : public QThread
{
    Q_OBJECT
public:
    using HandlerFactory = std::function<std::unique_ptr<DatagramHandler>()>;
    struct Texts
    {
        QString socketFailed; // "无效的SOCKET "
        QString bindFailed; // "绑定SOCKET失败 "
        QString receiveFailed; // "recv data err: "
    };

    // port 0 binds a free port (tests); boundPort() then tells which.
    UdpServerThread(uint16_t port, std::size_t bufferSize, Texts texts, HandlerFactory factory,
                    QObject *parent = nullptr);
    ~UdpServerThread() override;

    // Sets the stop flag and waits for the thread (at most waitMs).
    bool stop(int waitMs = 2000);
    uint16_t boundPort() const { return m_boundPort.load(); }
    // Milliseconds one receive waits before the stop flag is looked at again.
    static constexpr int ReceiveWaitMs = 200;

signals:
    void logLine(const QString &text);
    // The socket is bound (port) or could not be made or bound (0).
    void listening(quint16 port);

protected:
    void run() override;

private:
    uint16_t m_port;
    std::size_t m_bufferSize;
    Texts m_texts;
    HandlerFactory m_factory;
    std::atomic<bool> m_stop{ false };
    std::atomic<uint16_t> m_boundPort{ 0 };
};

// "a.b.c.d" of an IPv4 socket address.
QString AddressText(const sockaddr_in &addr);

} // namespace servers::shell
