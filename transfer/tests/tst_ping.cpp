// ICMP echo client: the request bytes, which replies it takes, and a real echo on loopback.
#include "transfer/net/MyPing.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// The result of inet_pton is not looked at, so text has to be a complete dotted IPv4 address; the
// helper has no way to report one that does not parse.
in_addr addr(const char *text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// Stands in for the socket: records every request and answers with datagrams that the test's
// responder makes from it.
class FakeTransport : public transfer::net::IcmpTransport
{
public:
    // One entry of the receive queue. A brace list may leave result out, as replyFillsRecord does,
    // and the length of bytes is then what receive() returns.
    struct Datagram
    {
        Bytes bytes;
        in_addr from;
        int result = 0; // overrides the length when not 0 (e.g. -2: did not fit)
    };
    using Responder = std::function<std::vector<Datagram>(const Bytes &request)>;

    // Points at the test's own log and does not own it. The transport is moved into TMyPing, so
    // this pointer is how a test still sees what went out; the log must outlive the ping.
    std::vector<Bytes> *sent;
    Responder responder;
    std::deque<Datagram> queue;

    FakeTransport(std::vector<Bytes> *log, Responder r) : sent(log), responder(std::move(r)) { }
    std::uint16_t bindIdentifier(std::uint16_t wanted) override { return wanted; }
    // Logs the request first and then queues the responder's answers, so they are ready when the
    // first receive() follows. The destination is ignored; a reply's sender comes from
    // Datagram::from.
    bool send(in_addr, const std::uint8_t *packet, std::size_t length) override
    {
        Bytes request(packet, packet + length);
        sent->push_back(request);
        // Tests pass nullptr for a silent network. Calling an empty std::function would throw
        // std::bad_function_call, hence the check.
        if (responder)
            for (auto &d : responder(request))
                queue.push_back(std::move(d));
        return true;
    }
    // Hands out one queued datagram a call, oldest first. The return value is the byte count, 0
    // when the wait ran out, or the datagram's own non-zero result.
    int receive(std::uint8_t *buffer, std::size_t capacity, int waitMs, in_addr &from) override
    {
        if (queue.empty()) {
            // Really sleeps for waitMs instead of returning at once, so that the caller's clock
            // moves on and timed waits such as the 200 ms in refusedDatagrams() can be measured.
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return 0;
        }
        Datagram d = std::move(queue.front());
        queue.pop_front();
        // Leaves before buffer and from are written: with an overriding result the caller gets the
        // number and nothing else.
        if (d.result != 0)
            return d.result;
        const std::size_t n = std::min(capacity, d.bytes.size());
        std::memcpy(buffer, d.bytes.data(), n);
        from = d.from;
        return static_cast<int>(n);
    }
    bool setTimeToLive(int) override { return true; }
    const char *kind() const override { return "fake"; }
};

// Reads in the machine's byte order, which is how these tests compare identifier and sequence.
// memcpy keeps the read legal at odd offsets; at + 2 must not pass the end of b.
std::uint16_t u16(const Bytes &b, std::size_t at)
{
    std::uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// An echo reply to request as a raw socket delivers it: 20-byte IPv4 header, then ICMP.
Bytes replyTo(const Bytes &request, std::uint8_t ttl = 64)
{
    Bytes d(20 + request.size(), 0);
    // Version 4 and a header length of 5 words, 5 * 4 = 20 bytes, which puts the ICMP part at
    // offset 20. Byte 8 is the time to live and byte 9 the protocol, 1 for ICMP.
    d[0] = 0x45;
    d[8] = ttl;
    d[9] = 1;
    std::copy(request.begin(), request.end(), d.begin() + 20);
    // Overwrites the copied request type, 8. Identifier, sequence and payload stay as they were
    // sent, at 24, 26 and 32; the checksum bytes are also the request's and are not recomputed.
    d[20] = 0; // echo reply
    return d;
}

const in_addr kScale = addr("192.168.1.87");

} // namespace

// Turns a good reply into a bad one: datagram bytes, sender, transport result.
using DatagramEdit = std::function<void(Bytes &, in_addr &, int &)>;
Q_DECLARE_METATYPE(DatagramEdit)

class tst_Ping : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of declaration. This one has to stay first, because an
    // echo sent by an earlier test would already have moved the process-wide sequence counter.
    void firstEchoCarriesSequenceOne();
    void checksum_data();
    void checksum();
    void requestLayout();
    void sequenceWraps();
    void replyFillsRecord();
    void lateReplyToEarlierRequestTaken();
    void refusedDatagrams_data();
    void refusedDatagrams();
    void badAddressSendsNothing();
    void oversizedPayloadRefused();
    void smallDestinationKeepsPayload();
    void loopbackEcho_data();
    void loopbackEcho();

private:
    // One test object runs all the slots, so requests pile up here from test to test. Tests that
    // index from the front or count entries clear it first; those that read back() need not.
    std::vector<Bytes> m_sent;
};

void tst_Ping::firstEchoCarriesSequenceOne()
{
    // First test of the process: the shared counter is still at its start.
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, nullptr));
    m_sent.clear();
    // Without a record to fill, a request that was sent counts as success: the transport stays
    // silent here and the result is still 1.
    QCOMPARE(ping.EchoAddress(kScale, nullptr, 100), 1);
    QCOMPARE(u16(m_sent.at(0), 6), std::uint16_t(1));
}

void tst_Ping::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("stored");
    // The only non-zero word is 0x0800, and its complement is 0xF7FF.
    QTest::newRow("empty echo request")
            << QByteArray::fromHex("080000000000000000000000") << QByteArray::fromHex("f7ff");
    // RFC 1071's worked example: sum 0xddf2, checksum 0x220d in network byte order.
    QTest::newRow("rfc 1071 example")
            << QByteArray::fromHex("0001f203f4f5f6f7") << QByteArray::fromHex("220d");
    // A last odd byte counts as the high half of a word: 0x0800 + 0x0000 + 0x0100 = 0x0900,
    // complement 0xF6FF.
    QTest::newRow("odd length") << QByteArray::fromHex("0800000001") << QByteArray::fromHex("f6ff");
    // 0xFFFF + 0xFFFF + 0x0100 = 0x200FE. Adding the carry back gives 0x00FE + 2 = 0x0100,
    // complement 0xFEFF.
    QTest::newRow("carry folded") << QByteArray::fromHex("ffffffff01")
                                  << QByteArray::fromHex("feff");
}

void tst_Ping::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, stored);
    const std::uint16_t sum = transfer::net::internetChecksum(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size()));
    // Compares the bytes as they lie in memory and not the number, since that is the form in which
    // the checksum goes into the packet. The rows therefore hold on either byte order.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&sum), 2), stored);
}

void tst_Ping::requestLayout()
{
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, nullptr));
    m_sent.clear();
    const QByteArray payload(288, '\x3C');
    QVERIFY(ping.SetPayload(payload.constData(), int(payload.size())));
    QCOMPARE(ping.EchoAddress(kScale, nullptr, 100), 1);
    QCOMPARE(ping.EchoAddress(kScale, nullptr, 100), 1);
    QCOMPARE(m_sent.size(), std::size_t(2));
    const Bytes &first = m_sent[0];
    QCOMPARE(first.size(), std::size_t(12 + 288));
    QCOMPARE(int(first[0]), 8);
    QCOMPARE(int(first[1]), 0);
    QCOMPARE(u16(first, 4), ping.Identifier());
    // The left side is an int and does not wrap, so this needs a first sequence below 65535. It
    // holds because sequenceWraps(), which moves the counter to the top, runs later.
    QCOMPARE(u16(first, 6) + 1, int(u16(m_sent[1], 6)));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(first.data()) + 12, 288), payload);
    // Summing a packet together with its own correct checksum gives 0xFFFF, whose complement is 0.
    QCOMPARE(transfer::net::internetChecksum(first.data(), first.size()), std::uint16_t(0));
    QCOMPARE(m_sent[1].size(), std::size_t(12)); // a payload goes with one echo only
}

void tst_Ping::sequenceWraps()
{
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, nullptr));
    m_sent.clear();
    // Sets the last number used, not the next one: the two echoes that follow carry 65535 and then
    // 0.
    transfer::net::setEchoSequence(65534);
    (void)ping.EchoAddress(kScale, nullptr, 100);
    (void)ping.EchoAddress(kScale, nullptr, 100);
    QCOMPARE(u16(m_sent.at(0), 6), std::uint16_t(65535));
    QCOMPARE(u16(m_sent.at(1), 6), std::uint16_t(0));
}

void tst_Ping::replyFillsRecord()
{
    auto echo = [](const Bytes &req) {
        // A TTL of 61 differs from replyTo's default of 64, so the check below shows that the
        // value comes from the datagram's header.
        return std::vector<FakeTransport::Datagram>{ { replyTo(req, 61), kScale } };
    };
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, echo));
    const QByteArray payload("remote-control");
    QVERIFY(ping.SetPayload(payload.constData(), int(payload.size())));
    EchoReply r;
    QCOMPARE(ping.EchoAddress(kScale, &r, 1000), 1);
    QCOMPARE(r.sequence, u16(m_sent.back(), 6));
    QCOMPARE(r.payloadLength, int(payload.size()));
    QCOMPARE(r.timeToLive, 61);
    QVERIFY(r.elapsed < 1000);
    std::uint8_t buf[512];
    // Filled with a non-zero pattern so that the zero expected behind the 14 payload bytes must
    // have been written by GetReplyPayload.
    std::memset(buf, 0xEE, sizeof buf);
    QCOMPARE(ping.GetReplyPayload(buf, 512), buf);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), payload.size()), payload);
    QCOMPARE(int(buf[payload.size()]), 0); // cleared over the whole size
    QVERIFY(ping.GetReplyPayload(buf, 512) == nullptr); // taken
}

void tst_Ping::lateReplyToEarlierRequestTaken()
{
    // The reply to the previous request arrives during the current wait: it is the answer.
    Bytes previous;
    auto lagging = [&previous](const Bytes &req) {
        std::vector<FakeTransport::Datagram> out;
        // Answers with the request before this one, so the first echo gets nothing and times out.
        // The answer is built before previous is overwritten.
        if (!previous.empty())
            out.push_back({ replyTo(previous), kScale });
        previous = req;
        return out;
    };
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, lagging));
    EchoReply r;
    QCOMPARE(ping.EchoAddress(kScale, &r, 150), 0);
    QCOMPARE(ping.EchoAddress(kScale, &r, 150), 1);
    // The record carries the number of the request just sent, although the reply that ended the
    // wait holds the one before it.
    QCOMPARE(r.sequence, u16(m_sent.back(), 6));
}

void tst_Ping::refusedDatagrams_data()
{
    using Edit = DatagramEdit;
    QTest::addColumn<Edit>("edit");
    QTest::newRow("another program's identifier")
            << Edit([](Bytes &d, in_addr &, int &) { d[24] ^= 0x5A; });
    QTest::newRow("own request seen on loopback")
            << Edit([](Bytes &d, in_addr &, int &) { d[20] = 8; });
    QTest::newRow("destination unreachable") << Edit([](Bytes &d, in_addr &, int &) { d[20] = 3; });
    // Offset 26 is the sequence, 20 + 6. A lower number is taken as a late reply, but one above
    // the current request cannot answer anything sent so far.
    QTest::newRow("later sequence number") << Edit([](Bytes &d, in_addr &, int &) {
        std::uint16_t s;
        std::memcpy(&s, d.data() + 26, 2);
        ++s;
        std::memcpy(d.data() + 26, &s, 2);
    });
    QTest::newRow("another host") << Edit(
            [](Bytes &, in_addr &from, int &) { from = addr("192.168.1.88"); });
    // 28 bytes leave 8 of the 12 that come before the payload.
    QTest::newRow("short: echo header cut")
            << Edit([](Bytes &d, in_addr &, int &) { d.resize(20 + 8); });
    QTest::newRow("short: IP header only")
            << Edit([](Bytes &d, in_addr &, int &) { d.resize(20); });
    // A length of 2 words is 8 bytes, less than the 20 an IPv4 header needs. The next row claims
    // 15 words, 60 bytes, in a datagram of 20 + 12 + 4 = 36.
    QTest::newRow("bad IP header length") << Edit([](Bytes &d, in_addr &, int &) { d[0] = 0x42; });
    QTest::newRow("IP header longer than datagram")
            << Edit([](Bytes &d, in_addr &, int &) { d[0] = 0x4F; });
    QTest::newRow("did not fit") << Edit([](Bytes &, in_addr &, int &result) { result = -2; });
}

void tst_Ping::refusedDatagrams()
{
    using Edit = DatagramEdit;
    QFETCH(Edit, edit);
    auto responder = [&edit](const Bytes &req) {
        FakeTransport::Datagram d{ replyTo(req), kScale };
        edit(d.bytes, d.from, d.result);
        return std::vector<FakeTransport::Datagram>{ d };
    };
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, responder));
    QVERIFY(ping.SetPayload("abcd", 4));
    EchoReply r;
    QElapsedTimer t;
    t.start();
    QCOMPARE(ping.EchoAddress(kScale, &r, 200), 0);
    // Ten milliseconds of slack for timer granularity. A refused datagram that ended the wait
    // would return almost at once.
    QVERIFY(t.elapsed() >= 190); // the wait went on to the limit
    std::uint8_t buf[512];
    QVERIFY(ping.GetReplyPayload(buf, 512) == nullptr);
}

void tst_Ping::badAddressSendsNothing()
{
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, nullptr));
    m_sent.clear();
    EchoReply r;
    QCOMPARE(ping.Echo(nullptr, &r, 100), 0);
    QCOMPARE(ping.Echo("scale-7", &r, 100), 0);
    QCOMPARE(ping.Echo("1.2.3", &r, 100), 0);
    // Echo also returns 0 when no reply comes, so the empty log is what shows that the address was
    // turned down before sending.
    QVERIFY(m_sent.empty());
}

void tst_Ping::oversizedPayloadRefused()
{
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, nullptr));
    m_sent.clear();
    const QByteArray big(600, 'x');
    QVERIFY(!ping.SetPayload(big.constData(), int(big.size())));
    QVERIFY(!ping.SetPayload(big.constData(), -1));
    QVERIFY(ping.SetPayload(big.constData(), 512));
    QVERIFY(!ping.SetPayload(big.constData(), 513)); // and the 512 bytes set before are dropped
    (void)ping.EchoAddress(kScale, nullptr, 100);
    QCOMPARE(m_sent.at(0).size(), std::size_t(12));
}

void tst_Ping::smallDestinationKeepsPayload()
{
    auto echo = [](const Bytes &req) {
        return std::vector<FakeTransport::Datagram>{ { replyTo(req), kScale } };
    };
    TMyPing ping(std::make_unique<FakeTransport>(&m_sent, echo));
    const QByteArray payload(100, 'p');
    QVERIFY(ping.SetPayload(payload.constData(), int(payload.size())));
    EchoReply r;
    QCOMPARE(ping.EchoAddress(kScale, &r, 500), 1);
    std::uint8_t small[50];
    QVERIFY(ping.GetReplyPayload(small, sizeof small) == nullptr);
    std::uint8_t buf[512];
    QVERIFY(ping.GetReplyPayload(buf, sizeof buf) != nullptr); // still waiting
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 100), payload);
}

void tst_Ping::loopbackEcho_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("default") << QString("default");
    QTest::newRow("datagram socket") << QString("datagram");
    QTest::newRow("raw socket") << QString("raw");
}

void tst_Ping::loopbackEcho()
{
    QFETCH(QString, kind);
    std::string why;
    std::unique_ptr<transfer::net::IcmpTransport> t = kind == "datagram"
            ? transfer::net::IcmpTransport::openDatagram(&why)
            : kind == "raw" ? transfer::net::IcmpTransport::openRaw(&why)
                            : transfer::net::IcmpTransport::openDefault(&why);
    // Opening an ICMP socket depends on the system's rights and settings, so a refusal skips the
    // row instead of failing it.
    if (!t)
        QSKIP(qPrintable(QString("this system refuses the socket: ") + why.c_str()));
    TMyPing ping(std::move(t));
    QVERIFY(ping.IsReady());

    // The remote control's poll: 288 bytes out, the same 288 back.
    QByteArray payload(288, '\0');
    // The factor 7 is odd, so any 256 neighbouring bytes differ from one another and a payload
    // shifted by a few bytes would not compare equal.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    QVERIFY(ping.SetPayload(payload.constData(), int(payload.size())));
    EchoReply r;
    QCOMPARE(ping.Echo("127.0.0.1", &r, 1000), 1);
    QCOMPARE(r.payloadLength, 288);
    QVERIFY(r.timeToLive > 0);
    QVERIFY(r.elapsed < 1000);
    std::uint8_t buf[512];
    QVERIFY(ping.GetReplyPayload(buf, sizeof buf) != nullptr);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), 288), payload);

    // The host ping: 32 bytes of 0x45, TTL 128, one second.
    const QByteArray e(32, '\x45');
    QVERIFY(ping.SetTimeToLive(128));
    QVERIFY(ping.SetPayload(e.constData(), int(e.size())));
    QCOMPARE(ping.Echo("127.0.0.1", &r, 1000), 1);
    QCOMPARE(r.payloadLength, 32);
}

QTEST_GUILESS_MAIN(tst_Ping)
#include "tst_ping.moc"
