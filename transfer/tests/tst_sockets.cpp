// TCP and UDP request/reply clients against loopback peers: result codes, the timing callers
// are tuned to, resending, and the UDP peer following the last sender.
#include "transfer/net/MySocket.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A loopback socket of the given type bound to a free port.
struct Endpoint
{
    int fd = -1;
    int port = 0;
    explicit Endpoint(int type)
    {
        fd = socket(AF_INET, type, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in sa is still 0, which makes the kernel choose a free one; getsockname below
        // reads that choice back, so tests running side by side do not clash over fixed numbers.
        bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    // The endpoint owns its descriptor. A copy would close the same number a second time, so pass
    // it by reference, as the lambdas below do.
    ~Endpoint() { ::close(fd); }
    void setReceiveTimeout(int ms) const
    {
        // Splits milliseconds into seconds and microseconds: 100 becomes { 0, 100000 } and 3000
        // becomes { 3, 0 }.
        timeval tv{ ms / 1000, (ms % 1000) * 1000 };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
};

// TCP peer on its own thread: accepts one connection and runs the script on it.
class TcpPeer
{
public:
    explicit TcpPeer(std::function<void(int)> script) : m_listen(SOCK_STREAM)
    {
        // Listening starts before the thread does, so a client may connect as soon as the
        // constructor returns: the kernel queues the connection until accept takes it.
        listen(m_listen.fd, 1);
        // The thread keeps a pointer to this object, so a peer must stay where it was built until
        // it is destroyed.
        m_thread = std::thread([this, script = std::move(script)] {
            const int c = accept(m_listen.fd, nullptr, nullptr);
            if (c >= 0) {
                script(c);
                ::close(c);
            }
        });
    }
    // Waits for the script to end, and with it for accept. A test must therefore connect to each
    // peer it creates, and a script must return by itself, or the test hangs here. The listening
    // socket is closed only afterwards, as members are destroyed after this body.
    ~TcpPeer() { m_thread.join(); }
    int port() const { return m_listen.port; }

private:
    Endpoint m_listen;
    std::thread m_thread;
};

// Milliseconds that the call takes. The call's own result leaves through a variable that the
// lambda captures.
qint64 elapsedOf(const std::function<void()> &call)
{
    QElapsedTimer t;
    t.start();
    call();
    return t.elapsed();
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. The class has no fields: each test builds its own sockets and peers. A failed check
// returns from the slot at once, so the lines after it do not run.
class tst_Sockets : public QObject
{
    Q_OBJECT

private slots:
    void connectRefusesBadInput_data();
    void connectRefusesBadInput();
    void connectWaitsOutTheLimit_data();
    void connectWaitsOutTheLimit();
    void connectReportsRefusalWhenAsked();
    void tcpExchange();
    void tcpBufferSizeZeroOnlySends();
    void tcpResendsUntilAnswered();
    void tcpLateAnswerBeyondLimit();
    void tcpSingleSteps_data();
    void tcpSingleSteps();
    void udpOpenRefusesBadInput_data();
    void udpOpenRefusesBadInput();
    void udpNoAnswerSendsTwice();
    void udpPeerBecomesLastSender();
    void udpPeerOnlyIgnoresOthers();
};

void tst_Sockets::connectRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("expected");
    QTest::newRow("letters") << QByteArray("abc") << 3001 << int(SOCK_BAD_ADDRESS);
    QTest::newRow("empty text") << QByteArray("") << 3001 << int(SOCK_BAD_ADDRESS);
    // The C library's inet_aton takes this form as a loopback address; here all four octets are
    // required.
    QTest::newRow("shortened form") << QByteArray("127.1") << 3001 << int(SOCK_BAD_ADDRESS);
    QTest::newRow("octet above 255")
            << QByteArray("192.168.1.300") << 3001 << int(SOCK_BAD_ADDRESS);
    QTest::newRow("port 0") << QByteArray("127.0.0.1") << 0 << int(SOCK_BAD_PORT);
    // Cut to 16 bits, 70000 would become 4464 and -1 would become 65535, both usable ports, so the
    // range has to be tested before the number is narrowed.
    QTest::newRow("port 70000") << QByteArray("127.0.0.1") << 70000 << int(SOCK_BAD_PORT);
    QTest::newRow("negative port") << QByteArray("127.0.0.1") << -1 << int(SOCK_BAD_PORT);
}

void tst_Sockets::connectRefusesBadInput()
{
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(int, expected);
    TMyTcpSocket s;
    QElapsedTimer t;
    t.start();
    QCOMPARE(s.ConnectTo(address.constData(), port, 1000), expected);
    QVERIFY(t.elapsed() < 500); // refused before any connection attempt
    QVERIFY(!s.IsOpen());
    s.Close(); // does nothing on a failed object
    QVERIFY(!s.IsOpen());
    char buf[4];
    // Without an open socket each call gives its own failure value, and the caller must test for
    // the right one: -1 from both sends, false from the wait, SOCK_RECV_FAILED from the receive.
    QCOMPARE(s.SendAndReceive("x", 1, buf, 4, 100), -1);
    QCOMPARE(s.Send("x", 1), -1);
    QVERIFY(!s.WaitForData(10));
    QCOMPARE(s.Receive(buf, 4), int(SOCK_RECV_FAILED));
}

void tst_Sockets::connectWaitsOutTheLimit_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("loopbackClosedPort");
    // Refused at once by the kernel, yet the call still waits its limit: the scale finder's
    // probes are paced by it.
    QTest::newRow("nothing listens") << QByteArray("127.0.0.1") << true;
    // This address belongs to a block reserved for documentation, so no real host should answer
    // there.
    QTest::newRow("unreachable host") << QByteArray("192.0.2.1") << false;
}

void tst_Sockets::connectWaitsOutTheLimit()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, loopbackClosedPort);
    Endpoint reserved(SOCK_STREAM); // bound, not listening: connections are refused
    const int port = loopbackClosedPort ? reserved.port : 3001;
    TMyTcpSocket s;
    int rc = 0;
    const qint64 ms = elapsedOf([&] { rc = s.ConnectTo(address.constData(), port, 300); });
    QCOMPARE(rc, int(SOCK_CONNECT_TIMEOUT));
    // The lower bound lies 95 ms above the limit of 300 passed in: the call is expected to last
    // about 100 ms longer than its limit.
    QVERIFY2(ms >= 395 && ms < 900, qPrintable(QString::number(ms)));
    QVERIFY(!s.IsOpen());
    // The same object may be reused at once after a failed connect.
    TcpPeer peer([](int) {});
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 1000), int(SOCK_OK));
    s.Close();
}

void tst_Sockets::connectReportsRefusalWhenAsked()
{
    Endpoint reserved(SOCK_STREAM);
    TMyTcpSocket s;
    // Must be set before connecting. The refusal then ends the call early, within 200 ms of a 1000
    // ms limit, and has its own code instead of SOCK_CONNECT_TIMEOUT.
    s.SetReportRefusal(true);
    int rc = 0;
    const qint64 ms = elapsedOf([&] { rc = s.ConnectTo("127.0.0.1", reserved.port, 1000); });
    QCOMPARE(rc, int(SOCK_CONNECT_REFUSED));
    QVERIFY2(ms < 200, qPrintable(QString::number(ms)));
    QVERIFY(!s.IsOpen());
    TcpPeer peer([](int) {});
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 1000), int(SOCK_OK));
}

void tst_Sockets::tcpExchange()
{
    TcpPeer peer([](int c) {
        char buf[64];
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n > 0) {
            std::string answer = "re:" + std::string(buf, static_cast<size_t>(n));
            send(c, answer.data(), answer.size(), 0);
        }
    });
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 800), int(SOCK_OK));
    QVERIFY(s.IsOpen());
    // The peer has sent nothing yet, so true can only come from the sending side being free.
    QVERIFY(s.WaitReadable(100)); // writable at once
    char reply[32];
    // A filler other than zero makes the clearing visible: if only the 7 bytes of the answer were
    // written, reply[7] would still be 'Z'.
    std::memset(reply, 'Z', sizeof reply);
    QCOMPARE(s.SendAndReceive("ping", 4, reply, sizeof reply, 300), 7);
    QCOMPARE(QByteArray(reply, 7), QByteArray("re:ping"));
    QCOMPARE(reply[7], '\0'); // the whole buffer was cleared before the receive
    s.Close();
    QVERIFY(!s.IsOpen());
}

void tst_Sockets::tcpBufferSizeZeroOnlySends()
{
    // Written by the peer's thread and read by the test's, hence atomic. It is declared before the
    // peer so that it outlives the thread.
    std::atomic<int> received{ 0 };
    TcpPeer peer([&](int c) {
        char buf[64];
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        received = static_cast<int>(n);
    });
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 800), int(SOCK_OK));
    const QByteArray request(21, '\x5A');
    // Starts at a value that is not the expected 0, so the check cannot pass unless the call sets
    // it.
    int rc = -9;
    const qint64 ms = elapsedOf([&] {
        rc = s.SendAndReceive(request.constData(), int(request.size()), nullptr, 0, 100);
    });
    QCOMPARE(rc, 0);
    QVERIFY(ms < 500); // no reply is waited for
    s.Close();
    // The send may return before the peer's thread has read the bytes, so the count is polled
    // rather than compared once.
    QTRY_COMPARE(received.load(), 21);
}

void tst_Sockets::tcpResendsUntilAnswered()
{
    // The peer ignores the first copy and answers the second, which the client sends after its
    // 1500 ms receive time-out.
    std::atomic<int> copies{ 0 };
    TcpPeer peer([&](int c) {
        char buf[16];
        // Reads exactly 4 bytes a time, the length of one request, so two copies arriving together
        // still count as two. The loop also ends when the client closes.
        while (recv(c, buf, 4, MSG_WAITALL) == 4) {
            if (++copies == 2) {
                send(c, "second", 6, 0);
                break;
            }
        }
    });
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 800), int(SOCK_OK));
    char reply[16];
    int rc = 0;
    // The first pass times out at about 1500 ms, still below the limit of 2000, so a second copy
    // goes out. Its answer comes at once, which puts the whole call near 1500 ms.
    const qint64 ms = elapsedOf([&] { rc = s.SendAndReceive("req!", 4, reply, 16, 2000); });
    QCOMPARE(rc, 6);
    QCOMPARE(copies.load(), 2);
    QVERIFY2(ms >= 1400 && ms < 2500, qPrintable(QString::number(ms)));
    s.Close();
}

void tst_Sockets::tcpLateAnswerBeyondLimit()
{
    // The limit is tested only between passes: an answer after 1000 ms still arrives within the
    // 1500 ms receive time-out of a call limited to 300 ms.
    TcpPeer peer([](int c) {
        char buf[16];
        if (recv(c, buf, sizeof buf, 0) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            send(c, "late", 4, 0);
        }
    });
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 800), int(SOCK_OK));
    char reply[16];
    int rc = 0;
    const qint64 ms = elapsedOf([&] { rc = s.SendAndReceive("q", 1, reply, 16, 300); });
    QCOMPARE(rc, 4);
    // The upper bound stays below 1500 so that the call is seen to return when the answer arrives,
    // not when the receive time-out runs out.
    QVERIFY2(ms >= 950 && ms < 1450, qPrintable(QString::number(ms)));
    s.Close();
}

void tst_Sockets::tcpSingleSteps_data()
{
    // How the peer ends after its answer, and what the next receive reports.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("expected");
    QTest::newRow("peer closes") << "close" << 0;
    QTest::newRow("peer resets") << "reset" << int(SOCK_RECV_FAILED);
    QTest::newRow("peer stays silent") << "silent" << int(SOCK_RECV_NOTHING);
}

void tst_Sockets::tcpSingleSteps()
{
    QFETCH(QString, ending);
    QFETCH(int, expected);
    TcpPeer peer([ending](int c) {
        char buf[16];
        if (recv(c, buf, 4, MSG_WAITALL) != 4)
            return;
        send(c, "abc", 3, 0);
        // This byte holds the ending back until "abc" has been read, because a reset can discard
        // data still waiting at the client. Taking it also leaves nothing unread here, which could
        // turn a plain close into a reset.
        if (recv(c, buf, 1, 0) != 1) // the client has read the answer
            return;
        if (ending == QLatin1String("reset")) {
            // Lingering switched on with a time of 0 makes the close that follows the script send
            // a reset instead of an orderly end.
            linger l{ 1, 0 };
            setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else if (ending == QLatin1String("silent")) {
            // Outlasts the client's 1500 ms receive time-out; a shorter sleep would close the
            // connection first and the client would see 0 instead of silence.
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        }
    });
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port(), 800), int(SOCK_OK));
    QVERIFY(s.WaitReadable(50)); // writable counts there ...
    QVERIFY(!s.WaitForData(50)); // ... but not here: nothing has come
    QCOMPARE(s.Send("req!", 4), 4);
    QVERIFY(s.WaitForData(1000));
    char reply[16];
    // The zeros end the text for QByteArray(reply) below, since the receive is only expected to
    // deliver 3 bytes.
    std::memset(reply, 0, sizeof reply);
    QCOMPARE(s.Receive(reply, sizeof reply), 3); // what is there, without filling the buffer
    QCOMPARE(QByteArray(reply), QByteArray("abc"));
    QCOMPARE(s.Send("k", 1), 1);
    // The "peer closes" row expects 0, so the start value must differ from it.
    int rc = 1;
    const qint64 ms = elapsedOf([&] { rc = s.Receive(reply, sizeof reply); });
    QCOMPARE(rc, expected);
    if (expected == SOCK_RECV_NOTHING) // bounded by the receive time-out
        QVERIFY2(ms >= 1400 && ms < 1900, qPrintable(QString::number(ms)));
    s.Close();
}

void tst_Sockets::udpOpenRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("expected");
    QTest::newRow("letters") << QByteArray("abc") << 5001 << int(SOCK_BAD_ADDRESS);
    // The longest dotted address has 15 characters.
    QTest::newRow("20 characters")
            << QByteArray("127.000.000.001.9999") << 5001 << int(SOCK_BAD_ADDRESS);
    QTest::newRow("port 0") << QByteArray("127.0.0.1") << 0 << int(SOCK_BAD_PORT);
    QTest::newRow("port 70000") << QByteArray("127.0.0.1") << 70000 << int(SOCK_BAD_PORT);
}

void tst_Sockets::udpOpenRefusesBadInput()
{
    QFETCH(QByteArray, address);
    QFETCH(int, port);
    QFETCH(int, expected);
    TMyUdpSocket s;
    // Succeeds although nothing need listen on that port: opening a UDP socket involves no
    // exchange with the peer.
    QCOMPARE(s.Open("127.0.0.1", 5001, 4001), int(SOCK_OK));
    QVERIFY(s.IsOpen());
    QCOMPARE(s.Open(address.constData(), port, 5001), expected); // closes the open socket first
    QVERIFY(!s.IsOpen());
    s.Close();
    QVERIFY(!s.IsOpen());
    // The third argument of the refused call is kept, replacing 4001, and closing does not reset
    // it.
    QCOMPARE(s.Extra(), 5001);
}

void tst_Sockets::udpNoAnswerSendsTwice()
{
    // Bound but not read during the call, so the kernel queues the datagrams and they can be
    // counted afterwards.
    Endpoint silent(SOCK_DGRAM);
    TMyUdpSocket s;
    QCOMPARE(s.Open("127.0.0.1", silent.port, 5001), int(SOCK_OK));
    char reply[128];
    int rc = 0;
    const qint64 ms = elapsedOf([&] { rc = s.SendAndReceive("blk", 3, reply, 128, 2000); });
    QCOMPARE(rc, -1);
    // Two passes of about 1500 ms: the first ends below the 2000 ms limit and leads to a resend,
    // the second ends near 3000 and the call gives up.
    QVERIFY2(ms >= 2900 && ms < 3600, qPrintable(QString::number(ms)));
    // Lets the counting loop end: once the queue is empty, recv fails after 100 ms.
    silent.setReceiveTimeout(100);
    int copies = 0;
    char buf[16];
    while (recv(silent.fd, buf, sizeof buf, 0) == 3)
        ++copies;
    QCOMPARE(copies, 2);
}

void tst_Sockets::udpPeerBecomesLastSender()
{
    // A answers from another socket B; from then on the client talks to B.
    Endpoint a(SOCK_DGRAM);
    Endpoint b(SOCK_DGRAM);
    // Bounds the peer thread's waits, so that join returns even if a request goes astray.
    a.setReceiveTimeout(3000);
    b.setReceiveTimeout(3000);
    std::thread peer([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(a.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len) > 0)
            sendto(b.fd, "fromB", 5, 0, reinterpret_cast<sockaddr *>(&from), len);
        // recvfrom overwrites len with the size of the sender's address, so it is set back to the
        // full size before being used again.
        len = sizeof from;
        const ssize_t n =
                recvfrom(b.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n > 0)
            sendto(b.fd, "again", 5, 0, reinterpret_cast<sockaddr *>(&from), len);
    });
    TMyUdpSocket s;
    QCOMPARE(s.Open("127.0.0.1", a.port, 5001), int(SOCK_OK));
    QCOMPARE(s.PeerPort(), a.port);
    char reply[16];
    QCOMPARE(s.SendAndReceive("one", 3, reply, 16, 2000), 5);
    QCOMPARE(QByteArray(reply, 5), QByteArray("fromB"));
    QCOMPARE(int(ntohs(s.PeerAddress().sin_port)), b.port);
    // The thread reads A only once and sends "again" only after B has received something, so this
    // answer shows that "two" went to B.
    QCOMPARE(s.SendAndReceive("two", 3, reply, 16, 2000), 5);
    QCOMPARE(QByteArray(reply, 5), QByteArray("again"));
    peer.join();
    s.Close();
}

void tst_Sockets::udpPeerOnlyIgnoresOthers()
{
    // B answers first, A after it: only A's answer counts, and A stays the peer.
    Endpoint a(SOCK_DGRAM);
    Endpoint b(SOCK_DGRAM);
    a.setReceiveTimeout(3000);
    std::thread peer([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(a.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len) > 0) {
            sendto(b.fd, "fromB", 5, 0, reinterpret_cast<sockaddr *>(&from), len);
            // The pause makes B's datagram arrive first; otherwise the test could pass without a
            // foreign answer having been skipped.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sendto(a.fd, "fromA", 5, 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    });
    TMyUdpSocket s;
    s.SetPeerOnly(true);
    QCOMPARE(s.Open("127.0.0.1", a.port, 5001), int(SOCK_OK));
    char reply[16];
    // The client has to go on waiting after dropping B's datagram. Both answers are 5 bytes long,
    // so only the text checked next tells them apart.
    QCOMPARE(s.SendAndReceive("one", 3, reply, 16, 2000), 5);
    QCOMPARE(QByteArray(reply, 5), QByteArray("fromA"));
    QCOMPARE(int(ntohs(s.PeerAddress().sin_port)), a.port);
    peer.join();
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Sockets)
#include "tst_sockets.moc"
