// Label download and retrieval against the simulated scale's label store, the frames on the
// wire, the scale list and the socket's answer collection.
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/link/LabelLink.h"
#include "transfer/sim/labelstore/LabelStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace labeldesign::link;
using labeldesign::convert::LabelPacket;

namespace {

// Short waits in milliseconds that keep the failure cases quick. The time limits in sendAndReceive
// and downloadFaults are worked out for a 300 ms wait, so a longer packetMs means raising those
// too.
LinkTimes fastTimes()
{
    LinkTimes t;
    t.connectMs = 500;
    t.packetMs = 300;
    t.retrieveMs = 300;
    t.pollMs = 50;
    t.idleSleepMs = 5;
    return t;
}

// A label with one element of each kind that still fits in one packet, which downloadToTenScales
// checks. LabelNo="3" must stay spelled this way, because downloadThenRetrieve searches for it to
// make a second label.
const char kLabel[] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<TKorvaneLabel Name=\"\">\r\n"
        "  <TKorvaneLabelPage Name=\"Label1\" PaperWidth=\"56\" PaperHeight=\"40\" LabelNo=\"3\" "
        "LabelDirection=\"0\">\r\n"
        "    <TKorvaneBarcode Name=\"Barcode1\" Left=\"37.7952755905512\" Top=\"18.8976377952756\" "
        "Width=\"113.385826771654\" Height=\"45.3543307086614\" Rotation=\"270\" "
        "BarcodeNo=\"4\"/>\r\n"
        "    <TKorvaneLineView Name=\"Line1\" Left=\"2\" Top=\"3\" Width=\"100\" Height=\"0\" "
        "LineWidth=\"2\"/>\r\n"
        "    <TKorvaneShapeView Name=\"Shape1\" Left=\"2\" Top=\"3\" Width=\"50\" Height=\"40\" "
        "LineWidth=\"2\" DotLineFlag=\"True\"/>\r\n"
        "    <TKorvaneShapeView Name=\"Shape2\" Left=\"2\" Top=\"3\" Width=\"50\" Height=\"40\" "
        "LineWidth=\"1\" Shape=\"skEllipse\"/>\r\n"
        "    <TKorvanePictureView Name=\"Pic1\" Left=\"60\" Top=\"20\" Width=\"50\" Height=\"50\" "
        "PicNo=\"2\" PicType=\"1\" ZoomRate=\"1\"/>\r\n"
        "    <TKorvaneMemoView Name=\"String1\" Left=\"10\" Top=\"80\" Width=\"120\" Height=\"20\" "
        "ScaleDataSourceStr=\"HEXC6B7C3FB\" ScaleDispStr=\"HEXB2E2CAD4\" ScaleFontSize=\"3\" "
        "StaticStringFlag=\"0\"/>\r\n"
        "  </TKorvaneLabelPage>\r\n"
        "</TKorvaneLabel>\r\n";

// A failed conversion gives an empty list, so a caller that needs packets has to check the size.
// The packets are copied out because the converter ends with this function.
std::vector<LabelPacket> convert(const std::string &text)
{
    labeldesign::convert::TXMLLabelToScaleFmt conv;
    conv.SetLabelText(text);
    std::vector<LabelPacket> out;
    if (conv.ConvertToScaleFormat())
        for (int i = 0; i < conv.PacketCount(); ++i)
            out.push_back(conv.Packet(i));
    return out;
}

// Joins the 24 header bytes with the used part of the data. What lies beyond dataLength is left
// out, so packets can be compared with what a store holds.
QByteArray packetBytes(const LabelPacket &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.header.data()), 24)
            + QByteArray(reinterpret_cast<const char *>(p.data.data()), p.dataLength);
}

// A peer that answers the first request with the given pieces, pausing between them, and then
// counts what else the client sends before it closes.
class ScriptedPeer
{
public:
    // The pieces are pairs of byte count and pause in milliseconds before sending. Listening
    // starts before the thread does, so a client can connect as soon as the constructor returns.
    explicit ScriptedPeer(std::vector<std::pair<int, int>> pieces) : m_pieces(std::move(pieces))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(m_fd, 1);
        socklen_t len = sizeof sa;
        // The address was bound with port 0, which lets the system choose a free port. The chosen
        // number has to be read back for the client.
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
        // The thread uses the other members through this. m_thread is declared last, so they are
        // initialised before it starts.
        m_thread = std::thread([this] {
            const int c = ::accept(m_fd, nullptr, nullptr);
            char buf[64];
            ::recv(c, buf, sizeof buf, 0);
            // A piece of 0 bytes sends nothing, which is how the silent peer is played.
            for (const auto &[bytes, pauseMs] : m_pieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const std::string data(static_cast<std::size_t>(bytes), 'x');
                ::send(c, data.data(), data.size(), 0);
            }
            // The timeout ends the counting loop after 400 ms of quiet even if the client keeps
            // its connection open. A closed connection ends it at once.
            timeval tv{ 0, 400 * 1000 };
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ssize_t n = 0;
            while ((n = ::recv(c, buf, sizeof buf, 0)) > 0)
                extraBytes += static_cast<int>(n);
            ::close(c);
        });
    }
    // The thread must be joined before the listening socket is closed and the members go, since
    // destroying a running std::thread ends the program. A client has to connect at some point,
    // because accept waits without a limit.
    ~ScriptedPeer()
    {
        finish();
        ::close(m_fd);
    }
    // Waits until the peer has closed; returns the bytes the client sent after its request.
    int finish()
    {
        // The destructor calls this again after a test has done so; joinable is then false and the
        // count is simply returned.
        if (m_thread.joinable())
            m_thread.join();
        return extraBytes.load();
    }
    int port = 0;
    // Written by the peer's thread and read by the test, hence atomic.
    std::atomic<int> extraBytes{ 0 };

private:
    std::vector<std::pair<int, int>> m_pieces;
    int m_fd = -1;
    std::thread m_thread;
};

} // namespace

// Sends converted labels to simulated scales and reads them back, checking frames, statuses and
// stored bytes. A label runs from kLabel through the converter into packets, through LabelDownload
// into a LabelStore, and back through retrieveLabels and writeRetrievedLabels into files that are
// converted once more. The network tests create their own peers or servers on loopback addresses,
// so no real scale is needed. A server refers to its store, so the store has to outlive it.
class tst_LabelLink : public QObject
{
    Q_OBJECT
private slots:
    void frames();
    void scaleList();
    void sendAndReceive_data();
    void sendAndReceive();
    void downloadToTenScales();
    void downloadFaults_data();
    void downloadFaults();
    void downloadThenRetrieve();
    void retrieveEmptyAndFailures();
};

// Pins the frame layout by offsets. A label frame has 15 leading bytes, the 24-byte header, the
// data and 2 CRC bytes: 15 + 24 + 100 + 2 = 141.
void tst_LabelLink::frames()
{
    LabelPacket p;
    p.dataLength = 100;
    for (int i = 0; i < 100; ++i)
        p.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    labeldesign::convert::putLe32(p.header.data(), 196608);
    const std::vector<std::uint8_t> f = packetFrame(p);
    QCOMPARE(f.size(), std::size_t(141));
    QCOMPARE(f[0], 0x02);
    // This length is the whole frame less 9 bytes: 141 - 9 = 132, and for the read request below
    // 41 - 9 = 32. The length at offset 5 covers header and data: 24 + 100 = 124.
    QCOMPARE(labeldesign::convert::getLe16(f.data() + 1), 132);
    QCOMPARE(labeldesign::convert::getLe16(f.data() + 3), 1);
    QCOMPARE(labeldesign::convert::getLe16(f.data() + 5), 124);
    QCOMPARE(f[8], 0xEE);
    QCOMPARE(f[9], 0x04);
    QCOMPARE(f[10], 0xE0);
    QCOMPARE(f[11], 0x0D);
    QCOMPARE(labeldesign::convert::getLe32(f.data() + 15), 196608u);
    // The data begins at 15 + 24 = 39, so this is its last byte.
    QCOMPARE(f[39 + 99], 99);
    // The sum covers bytes 1 to 138, leaving out the start byte and the CRC itself. It is stored
    // high byte first, unlike the little-endian fields before it.
    const std::uint16_t crc = labeldesign::convert::CalCRC(f.data(), 1, 139);
    QCOMPARE(f[139], crc >> 8);
    QCOMPARE(f[140], crc & 0xFF);

    const std::vector<std::uint8_t> r = readRequestFrame(196609);
    // A read request carries a header without data: 15 + 24 + 2 = 41.
    QCOMPARE(r.size(), std::size_t(41));
    QCOMPARE(labeldesign::convert::getLe16(r.data() + 1), 32);
    QCOMPARE(labeldesign::convert::getLe16(r.data() + 5), 24);
    // Read as bytes this is E3 0D, where the label frame above has E0 0D. The first of them
    // separates reading from writing.
    QCOMPARE(labeldesign::convert::getLe16(r.data() + 10), 0x0DE3);
    QCOMPARE(labeldesign::convert::getLe32(r.data() + 15), 196609u);
    QCOMPARE(labeldesign::convert::CalCRC(r.data(), 1, 41), 0); // the CRC closes the frame
}

// Sections 1, 2 and 256 survive. The others fail on a port below 80 or above 65535, an address of
// three parts, a number above 256 or a name that is no number.
void tst_LabelLink::scaleList()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ScaleAddress.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[1]\r\nName=TM\r\nIP=192.168.1.10\r\nPort=3001\r\nResult=-1\r\n"
            "[2]\r\nIP=192.168.1.11\r\nPORT=80\r\nDepart=Fruit\r\n"
            "[3]\r\nIP=192.168.1.12\r\nPORT=79\r\n"
            "[4]\r\nIP=192.168.1.13\r\nPORT=65536\r\n"
            "[5]\r\nIP=192.168.1\r\n"
            "[256]\r\nIP=10.0.0.1\r\n"
            "[257]\r\nIP=10.0.0.2\r\n"
            "[Scale]\r\nScaleNoList=1,2\r\n");
    // Closing flushes the text to disk before the list is loaded from the same path.
    f.close();
    const auto list = loadScaleList(path);
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0].ScaleNo, 1);
    QCOMPARE(list[0].Port, 3001);
    QCOMPARE(list[1].Port, 80);
    QCOMPARE(list[1].Depart, QString("Fruit"));
    QCOMPARE(list[2].ScaleNo, 256);
    // Section 256 names no port, so it gets the default 3001.
    QCOMPARE(list[2].Port, 3001);
}

// The columns give the bytes of the two pieces and the expected result. 300 bytes alone count as
// an answer, but 600 alone do not: they need the further 700, which arrive 60 ms later and make
// 1300. An incomplete answer and silence both give -1.
void tst_LabelLink::sendAndReceive_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expected");
    QTest::newRow("small answer at once") << 300 << 0 << 300;
    QTest::newRow("piece then the rest") << 600 << 700 << 1300;
    QTest::newRow("piece then nothing") << 600 << 0 << -1;
    QTest::newRow("silence") << 0 << 0 << -1;
}

void tst_LabelLink::sendAndReceive()
{
    QFETCH(int, first);
    QFETCH(int, second);
    std::vector<std::pair<int, int>> pieces{ { first, 0 } };
    if (second)
        pieces.push_back({ second, 60 });
    ScriptedPeer peer(pieces);
    TMyTcpSocket s;
    QCOMPARE(s.ConnectTo("127.0.0.1", peer.port, 500), 0);
    std::uint8_t reply[1601];
    const std::uint8_t request[4] = { 1, 2, 3, 4 };
    QElapsedTimer timer;
    timer.start();
    QTEST(SendAndReceive(s, request, 4, 300, sizeof reply, reply, fastTimes()), "expected");
    // The extra 200 ms allow for scheduling on a busy machine.
    QVERIFY(timer.elapsed() < 300 + 200); // the wait holds, also without an answer
    // The request goes out once: a label packet asked again would be stored twice.
    s.Close();
    // The socket is closed first so that the peer's last recv ends without waiting for its
    // timeout. Zero extra bytes means the request was not repeated.
    QCOMPARE(peer.finish(), 0);
}

void tst_LabelLink::downloadToTenScales()
{
    const auto packets = convert(kLabel);
    QCOMPARE(packets.size(), std::size_t(1));
    // The stores are declared before the servers and so destroyed after them, since each server
    // works on a reference to its store.
    std::vector<std::unique_ptr<transfer::sim::LabelStore>> stores;
    std::vector<std::unique_ptr<transfer::sim::LabelStoreServer>> servers;
    std::vector<TScaleInfo> scales;
    for (int i = 1; i <= 10; ++i) {
        stores.push_back(std::make_unique<transfer::sim::LabelStore>());
        servers.push_back(std::make_unique<transfer::sim::LabelStoreServer>(*stores.back()));
        const std::string addr = "127.0.0." + std::to_string(i);
        QVERIFY(servers.back()->start(addr));
        scales.push_back({ i, QString::fromStdString(addr), servers.back()->port(), {} });
    }
    LabelDownload dl;
    dl.setTimes(fastTimes());
    // The spy has to be connected before start, or an early signal could be missed. The count of 1
    // below shows that finished reports the whole job and not each scale.
    QSignalSpy done(&dl, &LabelDownload::finished);
    QVERIFY(dl.start(packets, scales));
    QVERIFY(dl.waitForDone(10000));
    QCOMPARE(dl.statuses(), QStringList(10, status::Succeeded));
    QCOMPARE(done.count(), 1);
    for (const auto &s : stores) {
        const auto held = s->packets();
        QCOMPARE(held.size(), std::size_t(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(held.begin()->second.data()),
                            static_cast<qsizetype>(held.begin()->second.size())),
                 packetBytes(packets[0]));
    }
}

// An answer that is wrong or absent ends as Failed, while a scale that cannot be reached has its
// own status. The -1 is no LabelFault value but tells the test to stop the server.
void tst_LabelLink::downloadFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("status 1") << int(transfer::sim::LabelFault::Status1) << status::Failed;
    QTest::newRow("bad crc") << int(transfer::sim::LabelFault::BadCrc) << status::Failed;
    QTest::newRow("silence") << int(transfer::sim::LabelFault::Silent) << status::Failed;
    QTest::newRow("wrong prefix") << int(transfer::sim::LabelFault::WrongPrefix) << status::Failed;
    QTest::newRow("no scale") << -1 << status::ConnectFailed;
}

void tst_LabelLink::downloadFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, expected);
    // Three packets, so that a fault that does not stop the transfer still has to fail it.
    std::string text = kLabel;
    auto packets = convert(text);
    packets.push_back(packets[0]);
    packets.push_back(packets[0]);
    transfer::sim::LabelStore store;
    transfer::sim::LabelStoreServer server(store);
    QVERIFY(server.start("127.0.0.20"));
    // The port is taken while the server still runs, so that the download aims at a port where
    // nothing listens after stop.
    int port = server.port();
    if (fault < 0) {
        server.stop();
    } else {
        store.setFault(static_cast<transfer::sim::LabelFault>(fault));
    }
    LabelDownload dl;
    dl.setTimes(fastTimes());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(dl.start(packets, { { 1, "127.0.0.20", port, {} } }));
    QVERIFY(dl.waitForDone(5000));
    QCOMPARE(dl.statuses(), QStringList{ expected });
    // Three packets at 300 ms with 100 ms to spare each, plus 500 ms overall, make 1700 ms.
    QVERIFY(timer.elapsed() < 3 * (300 + 100) + 500);
}

// Follows two labels through the full circle: convert, download, retrieve, write as files, convert
// again. The packets at the end must equal those that were sent.
void tst_LabelLink::downloadThenRetrieve()
{
    // Two labels: the second one's packets follow in the store under their own keys.
    std::string second = kLabel;
    // 11 is the length of the replaced text LabelNo="3", quotes included.
    second.replace(second.find("LabelNo=\"3\""), 11, "LabelNo=\"9\"");
    labeldesign::convert::TXMLLabelToScaleFmt conv;
    conv.SetLabelText(kLabel);
    QVERIFY(conv.ConvertToScaleFormat());
    // The converter keeps the packets of the first label, so after this second conversion its list
    // holds both, in order.
    conv.SetLabelText(second);
    QVERIFY(conv.ConvertToScaleFormat());
    std::vector<LabelPacket> packets;
    for (int i = 0; i < conv.PacketCount(); ++i)
        packets.push_back(conv.Packet(i));

    transfer::sim::LabelStore store;
    transfer::sim::LabelStoreServer server(store);
    QVERIFY(server.start("127.0.0.30"));
    LabelDownload dl;
    dl.setTimes(fastTimes());
    QVERIFY(dl.start(packets, { { 1, "127.0.0.30", server.port(), {} } }));
    QVERIFY(dl.waitForDone(5000));
    QCOMPARE(dl.statuses(), QStringList{ status::Succeeded });

    RetrieveResult res = retrieveLabels("127.0.0.30", server.port(), fastTimes());
    QVERIFY2(res.ok, qPrintable(res.detail));
    QCOMPARE(res.packets, 2);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Labels/默认标签"));
    const QStringList names = writeRetrievedLabels(res.labels, dir.filePath("Labels"),
                                                   QStringLiteral("默认标签"), "250101120000");
    // A file name joins the time stamp, the label number and the paper size.
    QCOMPARE(names, (QStringList{ "250101120000_3_56x40", "250101120000_9_56x40" }));
    // A group name never leads out of the library.
    for (const QString &bad : QStringList{ "..", "../默认标签", "", "a\\b" }) {
        QString error;
        // The library passed here is the group folder itself, so "../默认标签" leads back to a folder
        // that exists. The refusal therefore cannot come from a missing folder.
        QVERIFY(writeRetrievedLabels(res.labels, dir.filePath("Labels/默认标签"), bad,
                                     "250101120001", &error)
                        .isEmpty());
        QVERIFY(!error.isEmpty());
    }
    // The refused calls used a later stamp, so a file written here by mistake would add to the
    // count instead of replacing one of the two.
    QCOMPARE(QDir(dir.filePath("Labels/默认标签")).entryList(QDir::Files).size(), 2);
    // The rebuilt files convert to the packets that were sent.
    labeldesign::convert::TXMLLabelToScaleFmt again;
    // The base is the folder above Labels, and the names come without an extension. The group may
    // be parted from the file name by a backslash or a slash.
    again.SetLabelFiles(dir.path().toStdString(),
                        { "默认标签\\250101120000_3_56x40", "默认标签/250101120000_9_56x40" });
    QCOMPARE(again.LabelFileCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(again.LoadLabelText(i));
        QVERIFY(again.ConvertToScaleFormat());
    }
    QCOMPARE(again.PacketCount(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(packetBytes(again.Packet(i)), packetBytes(packets[static_cast<std::size_t>(i)]));
}

// An empty store counts as success without labels. A damaged or missing answer fails the
// retrieval, and an unreachable scale is told apart by connected being false and by its own
// message.
void tst_LabelLink::retrieveEmptyAndFailures()
{
    transfer::sim::LabelStore store;
    transfer::sim::LabelStoreServer server(store);
    QVERIFY(server.start("127.0.0.31"));
    RetrieveResult empty = retrieveLabels("127.0.0.31", server.port(), fastTimes());
    QVERIFY(empty.ok);
    QVERIFY(empty.labels.labels().empty());

    // The fault is set while the server runs and applies to the retrievals that follow, so one
    // server serves several cases.
    store.setFault(transfer::sim::LabelFault::BadCrc);
    RetrieveResult bad = retrieveLabels("127.0.0.31", server.port(), fastTimes());
    QVERIFY(!bad.ok);
    QCOMPARE(bad.message, QStringLiteral("标签回收失败！"));
    store.setFault(transfer::sim::LabelFault::Silent);
    QVERIFY(!retrieveLabels("127.0.0.31", server.port(), fastTimes()).ok);

    server.stop();
    RetrieveResult none = retrieveLabels("127.0.0.31", server.port(), fastTimes());
    QVERIFY(!none.connected);
    QCOMPARE(none.message, QStringLiteral("无法连接到所选秤！"));
}

// Nothing is painted in these tests, so the core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_LabelLink)
#include "tst_labellink.moc"
