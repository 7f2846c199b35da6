#pragma once
// The label editor's TCP client: blocking sends and receives with bounded waits, used by the
// label download and retrieval. POSIX sockets with poll.

#include <cstdint>

namespace labellink {

// Every wait of a transfer, in milliseconds. The defaults are the ones scales are used to; tests
// shorten them.
struct LinkTimes
{
    int connectMs = 1000;  // connection set-up
    int sendMs = 1000;     // socket send time-out
    int receiveMs = 1500;  // socket receive time-out
    int packetMs = 2500;   // answer to one label packet
    int retrieveMs = 10000; // answer to one read request
    int pollMs = 500;      // one readability wait inside SendAndReceive
    int idleSleepMs = 50;  // pause when nothing was readable
    int pieceSleepMs = 10; // pause after a partial answer
};

enum ConnectResult : int {
    ConnectOk = 0,
    ConnectNoSocket = -6,
    ConnectSendTimeout = -1,
    ConnectReceiveTimeout = -2,
    ConnectBadAddress = -3,
    ConnectTimedOut = -4,
    ConnectBlocking = -5,
    ConnectNonBlocking = -7,
};

class TMyTcpSocket
{
public:
    explicit TMyTcpSocket(const LinkTimes &times = LinkTimes()) : m_times(times) {}
    ~TMyTcpSocket() { Close(); }
    TMyTcpSocket(const TMyTcpSocket &) = delete;
    TMyTcpSocket &operator=(const TMyTcpSocket &) = delete;

    // 0 when connected within waitMs; a negative ConnectResult otherwise (the socket is closed).
    int ConnectTo(const char *address, int port, int waitMs);
    bool WaitReadable(int ms);
    // Sends data and collects the answer (up to largestReply bytes). Returns the bytes received,
    // 0 when no answer is wanted and everything went out, -1 on failure or when waitMs passed.
    int SendAndReceive(const std::uint8_t *data, int length, int waitMs, int largestReply,
                       std::uint8_t *reply);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    LinkTimes m_times;
    int m_fd = -1;
    std::uint8_t m_scratch[1604];
};

} // namespace labellink
