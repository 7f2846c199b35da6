#pragma once
// Blocking request/reply clients for scales: one request, one reply, fixed time limits.
//
// The results and the timing are what the scale finder, the firmware update and the label
// download are tuned to, so they are kept exactly:
//   - every new socket gets a 1000 ms send and a 1500 ms receive time-out;
//   - SendAndReceive tests its limit only at the start of a pass, and every pass that gets no
//     reply sends the whole request again (a peer may see one request several times);
//   - ConnectTo waits out its limit on a failed connection, then pauses 100 ms, before -4.
// Each object belongs to one thread; the classes share no state.

#include <cstdint>

#include <netinet/in.h>

// Result codes of ConnectTo and Open. Callers test only against 0.
enum SocketResult : int {
    SOCK_OK = 0,
    SOCK_SEND_TIMEOUT_NOT_SET = -1,
    SOCK_RECV_TIMEOUT_NOT_SET = -2,
    SOCK_BAD_ADDRESS = -3, // not a dotted IPv4 address (also: 20 characters or more for Open)
    SOCK_CONNECT_TIMEOUT = -4, // no connection within the limit (TCP only)
    SOCK_BLOCKING_NOT_SET = -5,
    SOCK_BAD_PORT = -6, // port outside 1..65535
    SOCK_CREATE_FAILED = -7, // the socket could not be created
    SOCK_NONBLOCKING_NOT_SET = -8, // TCP: the socket could not be made non-blocking
    SOCK_CONNECT_REFUSED = -9, // the peer refused at once (only with SetReportRefusal)
};

// Results of TMyTcpSocket::Receive besides a byte count.
enum ReceiveResult : int {
    SOCK_RECV_NOTHING = -1,
    SOCK_RECV_FAILED = -2,
};

namespace transfer::net {
constexpr int kSendTimeoutMs = 1000;
constexpr int kReceiveTimeoutMs = 1500;
constexpr int kConnectFailPauseMs = 100;
} // namespace transfer::net

class TMyTcpSocket
{
public:
    TMyTcpSocket() = default;
    ~TMyTcpSocket();
    TMyTcpSocket(const TMyTcpSocket &) = delete;
    TMyTcpSocket &operator=(const TMyTcpSocket &) = delete;

    // address: dotted IPv4 text; port 1..65535; timeLimitMs: the connect wait.
    [[nodiscard]] int ConnectTo(const char *address, int port, int timeLimitMs);
    // True when the socket is ready for reading or writing within the limit. A connected socket
    // is normally writable, so this returns at once; the reply wait is the receive time-out.
    bool WaitReadable(int timeLimitMs);
    // Reply length (> 0); 0 when replySize <= 0 and the whole request went out; -1 when the
    // limit passed (or the arguments are unusable).
    [[nodiscard]] int SendAndReceive(const void *request, int requestLength, void *reply,
                                     int replySize, std::uint32_t timeLimitMs);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }

    // A prober that asks many addresses wants a refusal (nothing listens on the port) at once
    // instead of the full wait: ConnectTo then returns SOCK_CONNECT_REFUSED without waiting.
    // Off by default, so the transfers keep their even timing.
    void SetReportRefusal(bool on) { m_reportRefusal = on; }

    // Single steps on the connected socket, for exchanges whose answer may come in pieces and
    // is collected rather than asked for again (SendAndReceive resends on every empty pass).
    // One send call of the whole request: the bytes that went out, -1 on failure.
    [[nodiscard]] int Send(const void *data, int length);
    // True when bytes (or the peer's close) can be read within the limit. Unlike WaitReadable,
    // a writable socket does not count.
    bool WaitForData(int timeLimitMs);
    // One receive of at most size bytes: the bytes read (> 0), 0 when the peer closed the
    // connection, SOCK_RECV_NOTHING when nothing came within the receive time-out (or a signal
    // cut the wait short), SOCK_RECV_FAILED on any other failure (reset, no socket).
    int Receive(void *buffer, int size);

private:
    int m_fd = -1;
    bool m_reportRefusal = false;
};

class TMyUdpSocket
{
public:
    TMyUdpSocket() = default;
    ~TMyUdpSocket();
    TMyUdpSocket(const TMyUdpSocket &) = delete;
    TMyUdpSocket &operator=(const TMyUdpSocket &) = delete;

    // address: dotted IPv4 text of at most 19 characters; port 1..65535; extra: stored only.
    [[nodiscard]] int Open(const char *address, int port, int extra);
    bool WaitReadable(int timeLimitMs);
    // As TMyTcpSocket::SendAndReceive; also -1 on a send or receive error other than a
    // time-out. Every received datagram makes its sender the peer of later requests.
    [[nodiscard]] int SendAndReceive(const void *request, int requestLength, void *reply,
                                     int replySize, std::uint32_t timeLimitMs);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // Set before Open: the socket is connected to the opened address, so the system drops
    // datagrams from anyone else and the peer never moves. Off by default.
    void SetPeerOnly(bool on) { m_peerOnly = on; }
    // Where the next request goes: the opened address until a datagram arrives, then its sender.
    const sockaddr_in &PeerAddress() const { return m_peer; }
    const char *PeerText() const { return m_peerText; }
    int PeerPort() const { return m_peerPort; }
    int Extra() const { return m_extra; }

private:
    int m_fd = -1;
    sockaddr_in m_peer{};
    char m_peerText[20]{};
    int m_peerPort = 0;
    int m_extra = 0;
    bool m_peerOnly = false;
};
