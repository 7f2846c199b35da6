// The simulated scale's own checks: frames it must refuse, tables kept by key, reads frame by
// frame, memory images, label packets handed to the label store.

#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/sim/FirmwareLoader.h"
#include "transfer/sim/SimScale.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using transfer::sim::FirmwareLoader;
using transfer::sim::LoaderFault;
using transfer::sim::SimScale;

namespace {

using Bytes = std::vector<uint8_t>;

// Several records are passed as one run of bytes: two of 480 make 960. Tests that need a damaged
// frame change the encoded bytes afterwards, when the CRC is already in place.
Bytes frame(uint16_t code, uint16_t control, uint16_t size, const Bytes &records)
{
    return ScaleFrame::make(code, control, size, records).encode();
}

Bytes record(uint16_t size, int32_t key, uint8_t fill = 0)
{
    Bytes r(size, fill);
    // The key fills the first four bytes, low byte first; going through uint32_t turns -5 into FB
    // FF FF FF. The size must be at least 4.
    for (int i = 0; i < 4; ++i)
        r[std::size_t(i)] = uint8_t(uint32_t(key) >> (8 * i));
    return r;
}

// Four bytes, low byte first. The tests use it for the frame number of a read, the announced size
// of an image and the number expected in an acknowledgement.
Bytes u32(uint32_t v)
{
    Bytes b(4);
    transfer::frame::putLe32(b, 0, v);
    return b;
}

// Answer of the scale: status, record count and whether the connection should end.
struct Answer
{
    bool sound = false;
    ScaleFrame frame;
    int status() const { return frame.control().status; }
};

// Each call passes one frame through the session, which carries the connection's frame count and a
// started image from call to call. Tests that depend on either must reuse the same session.
Answer ask(SimScale &s, SimScale::Session &session, const Bytes &bytes, bool *close = nullptr)
{
    bool closeAfter = false;
    const Bytes a = s.handle(bytes, session, closeAfter);
    if (close)
        *close = closeAfter;
    Answer out;
    // The answer's status is meaningful only when this parse succeeds; otherwise the frame may be
    // left at its defaults.
    out.sound = parseScaleReply(a, out.frame) == FrameError::None;
    return out;
}

} // namespace

// Most tests call handle() directly and need no network. The information query, the released
// connections and the loader over UDP use real sockets on loopback addresses, since there the
// transport itself is under test.
class tst_Sim : public QObject
{
    Q_OBJECT

private slots:
    void refusesBadFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes");
        auto q = [](const Bytes &b) {
            return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
        };
        // The damaged frames for table 1215 are copies of this one with a single byte changed, so
        // each row has one reason to be refused.
        Bytes good = frame(1215, FrameControlWord::Data, 8, record(8, 1));
        Bytes badCrc = good;
        // The CRC is the last two bytes, so this leaves header and record intact.
        badCrc.at(badCrc.size() - 1) ^= 1;
        Bytes badLength = good;
        // One record of 8 bytes gives a length of 1 x 8 + 8 = 16, or 0x10, so the flip announces a
        // length of 0. Without a usable length or start byte the end of the frame can't be told,
        // and these two rows expect the connection to close.
        badLength.at(1) ^= 0x10;
        Bytes badStart = good;
        badStart.at(0) = 0x03;
        QTest::newRow("bad CRC") << q(badCrc) << false;
        Bytes longBadCrc = frame(1207, FrameControlWord::Data, 480, record(480, 7, 0x5A));
        // The header takes 15 bytes, so this hits byte 285 of the record: the CRC must cover the
        // whole body, not just its beginning.
        longBadCrc.at(300) ^= 0x80;
        QTest::newRow("bad CRC in a long frame") << q(longBadCrc) << false;
        QTest::newRow("bad length") << q(badLength) << true;
        QTest::newRow("bad start byte") << q(badStart) << true;
        QTest::newRow("unknown table code")
                << q(frame(4321, FrameControlWord::Data, 8, record(8, 1))) << false;
        // Table 1215 takes records of 8 bytes; the frame is sound in itself but carries one of 4.
        QTest::newRow("wrong record size")
                << q(frame(1215, FrameControlWord::Data, 4, Bytes(4))) << false;
        QTest::newRow("other type byte") << q(frame(1215, 0x0AB0, 8, record(8, 1))) << false;
        QTest::newRow("delete list on tares")
                << q(frame(1215, FrameControlWord::DeleteList, 8, record(8, 1))) << false;
        QTest::newRow("status in a request") << q(frame(1215, 0x1DE0, 8, record(8, 1))) << false;
        // Image bytes count only after a clearing frame on 1999 has announced the size.
        QTest::newRow("image data without start")
                << q(frame(1999, FrameControlWord::Data, 1, Bytes(5))) << false;
    }

    void refusesBadFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        SimScale s;
        SimScale::Session session;
        bool close = false;
        const Answer a = ask(s, session, Bytes(bytes.begin(), bytes.end()), &close);
        // Even a refusal is a well-formed frame that parses; the refusal itself is its status 1.
        QVERIFY(a.sound);
        QCOMPARE(a.status(), 1);
        QCOMPARE(close, closes);
        QCOMPARE(s.framesRejected(), 1);
        // Several rows carry a readable record for this table, and none of it may be stored.
        QVERIFY(s.records(1215).empty());
    }

    // Records replace each other by key, a clearing frame empties the table, a delete list
    // removes keys, and reads come back in key order, frame by frame, ending with status 4.
    void tablesByKey()
    {
        SimScale s;
        SimScale::Session session;
        // Keys 20 and -5 travel in one frame, in descending order, so the sorted result can't come
        // from the order of arrival.
        Bytes two = record(480, 20, 0xAA);
        const Bytes minus = record(480, -5);
        two.insert(two.end(), minus.begin(), minus.end());
        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::Data, 480, two)).status(), 0);
        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::Data, 480, record(480, 7))).status(),
                 0);
        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::Data, 480, record(480, 20, 0xBB)))
                         .status(),
                 0);
        auto held = s.records(1207);
        // Four records were sent, but the second 20 replaced the first. The order is -5, 7, 20:
        // keys compare as signed numbers, while read as unsigned -5 would come last.
        QCOMPARE(held.size(), std::size_t(3));
        QCOMPARE(held[0], minus);
        QCOMPARE(held[2], record(480, 20, 0xBB));

        // The record of a read request is the number of the wanted frame, counted from 0. Two
        // records of 480 bytes come in the first frame with status 0, meaning more follows; the
        // third comes in the next with status 4.
        const Answer first = ask(s, session, frame(1207, FrameControlWord::ReadRequest, 4, u32(0)));
        QCOMPARE(first.status(), 0);
        QCOMPARE(first.frame.recordCount, 2);
        const Answer second =
                ask(s, session, frame(1207, FrameControlWord::ReadRequest, 4, u32(1)));
        QCOMPARE(second.status(), 4);
        QCOMPARE(second.frame.recordCount, 1);
        // Frame 2 lies past the end and is refused with status 1, not answered with an empty
        // frame.
        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::ReadRequest, 4, u32(2))).status(),
                 1);

        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::DeleteList, 480, record(480, 7)))
                         .status(),
                 0);
        QCOMPARE(s.records(1207).size(), std::size_t(2));
        // The clearing frame carries a zero-filled record, which must not be stored as key 0: the
        // table is empty afterwards.
        QCOMPARE(ask(s, session, frame(1207, FrameControlWord::Clear, 480, Bytes(480))).status(),
                 0);
        QVERIFY(s.records(1207).empty());
        // An empty table still has a frame 0: status 4 and no records, unlike a read past the end.
        const Answer empty = ask(s, session, frame(1207, FrameControlWord::ReadRequest, 4, u32(0)));
        QCOMPARE(empty.status(), 4);
        QCOMPARE(empty.frame.recordCount, 0);

        // After a clearing the table fills again; a table without a key holds one record, the
        // last one sent.
        for (int key : { 3, 9, 9, 1, 9 })
            ask(s, session,
                frame(1207, FrameControlWord::Data, 480, record(480, key, uint8_t(key))));
        // The five frames before leave keys 1, 3 and 9; this one replaces 9 once more, so three
        // records remain and the last is filled with 0xCC.
        ask(s, session, frame(1207, FrameControlWord::Data, 480, record(480, 9, 0xCC)));
        held = s.records(1207);
        QCOMPARE(held.size(), std::size_t(3));
        QCOMPARE(held[0], record(480, 1, 1));
        QCOMPARE(held[2], record(480, 9, 0xCC));
        for (uint8_t fill : { uint8_t(0x11), uint8_t(0x22) })
            ask(s, session, frame(1212, FrameControlWord::Data, 408, Bytes(408, fill)));
        QCOMPARE(s.records(1212), std::vector<Bytes>{ Bytes(408, 0x22) });
    }

    // Each acknowledgement names its frame by its number on the connection (taken or refused);
    // read answers carry the table's records instead.
    void acknowledgementsNameTheirFrame()
    {
        SimScale s;
        SimScale::Session session;
        // The second frame has an unknown code and is refused, yet it uses up number 1, so the
        // third is acknowledged as 2.
        const Bytes frames[] = { frame(1215, FrameControlWord::Data, 8, record(8, 1)),
                                 frame(4321, FrameControlWord::Data, 8, record(8, 1)),
                                 frame(1999, FrameControlWord::Clear, 4, u32(3)),
                                 frame(1215, FrameControlWord::Clear, 8, Bytes(8)) };
        const int status[] = { 0, 1, 0, 0 };
        for (uint32_t n = 0; n < 4; ++n) {
            const Answer a = ask(s, session, frames[n]);
            QVERIFY(a.sound);
            QCOMPARE(a.status(), status[n]);
            QCOMPARE(a.frame.recordCount, 1);
            QCOMPARE(a.frame.records, u32(n));
        }
        // The table was just cleared, so the answer has no record at all. A frame number would
        // show up here as one record.
        const Answer read = ask(s, session, frame(1215, FrameControlWord::ReadRequest, 4, u32(0)));
        QCOMPARE(read.status(), 4);
        QCOMPARE(read.frame.recordCount, 0);
        // The count belongs to the session, not the scale: a new connection starts again at 0.
        SimScale::Session other;
        QCOMPARE(ask(s, other, frames[0]).frame.records, u32(0));
    }

    void memoryImage()
    {
        SimScale s;
        SimScale::Session session;
        // An image is closed by a data frame without records whose control word carries the
        // end-of-data status.
        const uint16_t endOfData =
                FrameControlWord::make(FrameOperation::Data, FrameStatus::EndOfData).value();
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::ReadRequest, 4, u32(0))).status(),
                 1);
        // For an image the clearing frame carries the size to expect, here 5 bytes.
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::Clear, 4, u32(5))).status(), 0);
        // Image data uses a record size of 1, so the three records are three bytes.
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::Data, 1, Bytes{ 1, 2, 3 })).status(),
                 0);
        // Ending short of the announced size keeps nothing.
        QCOMPARE(ask(s, session, frame(1999, endOfData, 1, {})).status(), 1);
        QVERIFY(!s.image());
        // Starts over after the failed end. Had the first three bytes been kept, the image would
        // now come to 8 bytes instead of 5.
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::Clear, 4, u32(5))).status(), 0);
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::Data, 1, Bytes{ 1, 2, 3 })).status(),
                 0);
        QCOMPARE(ask(s, session, frame(1999, FrameControlWord::Data, 1, Bytes{ 4, 5 })).status(),
                 0);
        QCOMPARE(ask(s, session, frame(1999, endOfData, 1, {})).status(), 0);
        QCOMPARE(*s.image(), (Bytes{ 1, 2, 3, 4, 5 }));
        const Answer a = ask(s, session, frame(1999, FrameControlWord::ReadRequest, 4, u32(0)));
        // Five bytes fit into one frame, so the first read is also the last.
        QCOMPARE(a.status(), 4);
        QCOMPARE(a.frame.records, (Bytes{ 1, 2, 3, 4, 5 }));
    }

    // The information query as the scale finder sends it gets a text answer that passes the
    // finder's checks (0x66, start byte, count x size + 8 = length) and names the scale.
    void informationQuery()
    {
        // Low bytes come first: length 09 00 is 1 x 1 + 8, C6 07 is code 1990, and the last two
        // bytes are the CRC. Comparing frame() with these literal bytes also ties the helper used
        // by the other tests to the wire format.
        const Bytes query{ 0x02, 0x09, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xC6,
                           0x07, 0xE3, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xE2, 0xEF };
        QCOMPARE(frame(1990, FrameControlWord::ReadRequest, 1, Bytes{ 0 }), query);

        SimScale s;
        // Port 0 lets the system pick a free port, read back with port(). The address matters too:
        // the 7 in the scale number and the 7F:00:00:07 in the MAC below come from 127.0.0.7.
        QVERIFY(s.start("127.0.0.7", 0));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(s.port()));
        ::inet_pton(AF_INET, "127.0.0.7", &sa.sin_addr);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        QCOMPARE(::send(fd, query.data(), query.size(), 0), ssize_t(query.size()));
        Bytes reply(2400);
        std::size_t got = 0;
        // TCP may deliver the answer in pieces. The record size at offsets 6 and 7 is known once
        // 16 bytes are in; the total is then 16 + size + 2 for the CRC. This holds for an answer
        // with one record.
        while (got < 16 || got < 16 + std::size_t(reply[6] | reply[7] << 8) + 2) {
            pollfd p{ fd, POLLIN, 0 };
            // A silent scale fails the test after two seconds instead of blocking recv() forever.
            QVERIFY(::poll(&p, 1, 2000) == 1);
            const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
            QVERIFY(n > 0);
            got += std::size_t(n);
        }
        ::close(fd);
        QCOMPARE(reply[0], uint8_t(0x66));
        QCOMPARE(reply[1], uint8_t(0x02));
        // The leading 0x66 moves the fields one byte along compared with a request: the length is
        // at offset 2 here and at 1 there.
        const int length = reply[2] | reply[3] << 8;
        const int count = reply[4] | reply[5] << 8;
        const int size = reply[6] | reply[7] << 8;
        QCOMPARE(count * size + 8, length);
        // The text starts after the 0x66 and the 15 header bytes.
        const QByteArray text(reinterpret_cast<const char *>(reply.data() + 16), size);
        QCOMPARE(text,
                 QByteArray("SCALENUMBER:7\r\nSCALETYPE:5211\r\nAPPLSW:SIMSCALE 1.0\r\n"
                            "MASK:255.255.255.0\r\nMAC:02:00:7F:00:00:07"));
        // The same bytes must also pass the parser used for the other answers, with 1990 given as
        // the code.
        ScaleFrame f;
        QCOMPARE(parseScaleReply(std::span<const uint8_t>(reply.data(), got), f, nullptr, 1990),
                 FrameError::None);

        // An identity set by hand replaces the values derived from the address, even while the
        // scale is running.
        s.setIdentity({ 12, "5210PRO", "V2", "255.255.0.0", "AA:BB:CC:DD:EE:FF" });
        QCOMPARE(QByteArray::fromStdString(s.infoText()),
                 QByteArray(
                         "SCALENUMBER:12\r\nSCALETYPE:5210PRO\r\nAPPLSW:V2\r\nMASK:255.255.0.0\r\n"
                         "MAC:AA:BB:CC:DD:EE:FF"));
        // A query of another shape is refused.
        SimScale::Session session;
        // Two ways to be wrong: a read with a record of 4 bytes instead of 1, and the right record
        // sent as data instead of a read.
        QCOMPARE(ask(s, session, frame(1990, FrameControlWord::ReadRequest, 4, u32(0))).status(),
                 1);
        QCOMPARE(ask(s, session, frame(1990, FrameControlWord::Data, 1, Bytes{ 0 })).status(), 1);
    }

    // Each connection has a thread of its own. A thread whose client has gone is joined while
    // the scale keeps running: a scale that serves transfer after transfer must not keep the
    // stacks of all the connections it ever had.
    void endedConnectionsAreReleased()
    {
        SimScale s;
        QVERIFY(s.start("127.0.0.1", 0));
        // Leaves without sending a byte, so the scale's thread has to notice the closed connection
        // by itself.
        const auto connectAndLeave = [&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(uint16_t(s.port()));
            ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
            ::close(fd);
            return ok;
        };
        // Counts the lines of the Linux memory map, one for each mapping. If the file can't be
        // opened the result is -1, which the check of the baseline catches.
        const auto mappings = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) ? maps.readAll().count('\n') : qsizetype(-1);
        };
        // One connection and a short wait come before the baseline, so that mappings made once for
        // the first thread aren't counted as growth.
        QVERIFY(connectAndLeave());
        QTest::qWait(300);
        const qsizetype before = mappings();
        QVERIFY(before > 0);
        // Unjoined threads would add about 600 mappings, and the limit is 150, which leaves room
        // for what the C library keeps. The check repeats for up to ten seconds because the
        // threads end at their own pace.
        constexpr int Connections = 300;
        for (int i = 0; i < Connections; ++i)
            QVERIFY(connectAndLeave());
        // Unjoined, each thread would keep its stack and guard page mapped: two mappings per
        // connection. Joined, what stays is the C library's own (its stack cache and the malloc
        // arenas of threads that ran at the same time), bounded however many connections came.
        QTRY_VERIFY2_WITH_TIMEOUT(mappings() - before < Connections / 2,
                                  qPrintable(QString::number(mappings() - before)), 10000);
    }

    void labelPacketsGoToTheLabelStore()
    {
        SimScale s;
        SimScale::Session session;
        bool close = false;
        const Bytes a = s.handle(frame(1262, FrameControlWord::Data, 4, Bytes{ 1, 2, 3, 4 }),
                                 session, close);
        // Not a label packet: the label store itself refuses it.
        QVERIFY(!a.empty());
        // The two counters are separate. A refusal counted by the label store and none by the
        // scale shows that the frame was handed on and not turned away earlier.
        QCOMPARE(s.labels().framesRejected(), 1);
        QCOMPARE(s.framesRejected(), 0);
    }

    // The loader's answers to a block sent once and then again, by fault, and what it keeps.
    void loaderAnswers_data()
    {
        QTest::addColumn<LoaderFault>("fault");
        QTest::addColumn<Bytes>("datagram");
        QTest::addColumn<Bytes>("first");
        QTest::addColumn<Bytes>("again");
        QTest::addColumn<Bytes>("kept");
        // A datagram is the block number, low byte first, followed by the data. Blocks count from
        // 0.
        const Bytes block0{ 0, 0, 0xAA, 0xBB };
        const Bytes block15{ 15, 0, 0xAA };
        // An acknowledgement is 6 and the block number in the same byte order; a refusal is the
        // single byte 0x15.
        const Bytes ack0{ 6, 0, 0 };
        const Bytes nak{ 0x15 };
        const Bytes data{ 0xAA, 0xBB };
        QTest::newRow("good") << LoaderFault::None << block0 << ack0 << ack0 << data;
        // The fault strikes once: the repeat is acknowledged and its data kept a single time.
        QTest::newRow("nak once") << LoaderFault::Nak << block0 << nak << ack0 << data;
        // The first answer names block 15 - 3 = 12, the repeat names 15. Nothing counts as
        // received, because blocks 0 to 14 are missing.
        QTest::newRow("back three, once") << LoaderFault::Backward << block15 << Bytes{ 6, 12, 0 }
                                          << Bytes{ 6, 15, 0 } << Bytes{};
        QTest::newRow("backward, other block")
                << LoaderFault::Backward << block0 << ack0 << ack0 << data;
        // An empty answer means that nothing is sent back, and the block isn't kept either.
        QTest::newRow("silent") << LoaderFault::Silent << block0 << Bytes{} << Bytes{} << Bytes{};
        QTest::newRow("no data") << LoaderFault::None << Bytes{ 0, 0 } << nak << nak << Bytes{};
        // Two bytes for the number and 1025 of data, one more than a block may hold. The fill
        // value 1 also lands in the number, so both bytes are set back to make it block 0.
        Bytes tooLong(2 + 1025, 1);
        tooLong[0] = 0;
        tooLong[1] = 0;
        QTest::newRow("over 1024 bytes") << LoaderFault::None << tooLong << nak << nak << Bytes{};
    }

    void loaderAnswers()
    {
        QFETCH(LoaderFault, fault);
        QFETCH(Bytes, datagram);
        QFETCH(Bytes, first);
        QFETCH(Bytes, again);
        QFETCH(Bytes, kept);
        FirmwareLoader l;
        l.setFault(fault);
        QCOMPARE(l.handle(datagram.data(), datagram.size()), first);
        // The same block again, as a sender does when an answer is lost. It must be acknowledged
        // without its data being added twice.
        QCOMPARE(l.handle(datagram.data(), datagram.size()), again);
        // Refused and unanswered datagrams count as well, so the number is 2 for each row.
        QCOMPARE(l.datagrams(), 2);
        QCOMPARE(l.received(), kept);
    }

    // Over UDP: blocks joined in order, the last one short, a gap ends what counts as received.
    void loaderOverUdp()
    {
        FirmwareLoader l;
        QVERIFY(l.start("127.0.0.1", 0));
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(l.port()));
        ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        // Connecting a UDP socket sends nothing; it fixes the peer, so plain send() and recv()
        // work below.
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0);
        Bytes expected;
        const auto sendBlock = [&](uint16_t n, std::size_t size) {
            // Each block is filled with its number plus one, so a block that is lost, repeated or
            // misplaced shows in the joined data.
            Bytes b(2 + size, uint8_t(n + 1));
            b[0] = uint8_t(n);
            b[1] = uint8_t(n >> 8);
            QCOMPARE(::send(fd, b.data(), b.size(), 0), ssize_t(b.size()));
            pollfd p{ fd, POLLIN, 0 };
            QVERIFY(::poll(&p, 1, 2000) == 1);
            // Larger than the three bytes expected, so that an answer that is too long is noticed
            // instead of being cut to fit.
            uint8_t reply[8]{};
            QCOMPARE(::recv(fd, reply, sizeof reply, 0), ssize_t(3));
            QCOMPARE(reply[0], uint8_t(6));
            QCOMPARE(reply[1] | (reply[2] << 8), int(n));
        };
        sendBlock(0, 1024);
        sendBlock(1, 476);
        // Block 2 is left out. Block 3 is still acknowledged under its own number, but its ten
        // bytes don't count as received.
        sendBlock(3, 10);
        ::close(fd);
        // What remains is 1024 bytes of 1 and 476 of 2, together 1500.
        expected.assign(1024, 1);
        expected.insert(expected.end(), 476, 2);
        QCOMPARE(l.received(), expected);
        l.stop();
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_Sim)
#include "tst_sim.moc"
