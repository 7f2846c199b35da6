// The transaction receiver over loopback UDP against a test database: the checks of a sale-line
// datagram, the stored row, the acknowledgement byte for byte, repeats stored once, no
// acknowledgement while the database is down, and many scales at once.
#include "servers/receiver/FlowProtocol.h"
#include "servers/receiver/FlowSettings.h"
#include "servers/receiver/FlowStore.h"
#include "servers/receiver/TallyServer.h"

#include "tests/support/TestDb.h"

#include "ServerTestFixture.h"
#include "UdpTestClient.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace servers::receiver;

namespace {

// A sale line whose defaults make an acceptable datagram; a test changes the fields it is about
// and calls datagram(). Prices and totals are in hundredths and the weight in ten-thousandths, so
// 1250 is stored as 12.5 and 12345 as 1.2345.
struct Line
{
    // 98305 is 3 * 32768 + 1, which a receipt's FlowNr shows as 000003_002.
    uint32_t flowId = 98305;
    int32_t plu = 1234;
    QByteArray ean = "6901234567892";
    std::u16string name = u"苹果";
    uint32_t oldPrice = 1299;
    uint32_t price = 1250;
    uint32_t weightOrCount = 12345;
    uint32_t total = 1543;
    // With 171 the quantity goes to the weight column; the rows that set 2 expect it in the count
    // column.
    int32_t mode = 171;
    QByteArray time = QByteArray("\x06\x08\x15\x0A\x1E\x2D", 6); // 06.08.2021 10:30:45
    int8_t priceType = 1;
    int32_t operatorNo = 2;
    int32_t scale = 1;
    int32_t tradeType = 0;
    uint8_t weightOrCountType = 0;
    uint8_t paper = 0;
    // Must stay four bytes long: datagram() puts it over four bytes, and another length would
    // shift the fields behind it.
    QByteArray control = QByteArray(4, 0); // bytes 10..13

    // Builds the 239 bytes in front of the CRC, little-endian, from a zeroed buffer, so bytes not
    // set here go out as zero. The offsets must match what the receiver decodes.
    QByteArray datagram() const
    {
        QByteArray d(239, 0);
        d[0] = 0x02;
        // 232 is the number of bytes from offset 7 up to the CRC (239 - 7). The acknowledgement
        // follows the same count: 20 - 7 = 13, its 0D.
        putLe(d, 1, 232, 2);
        putLe(d, 3, 1, 2);
        // The record's size: it starts at offset 15 and ends where the CRC begins, 15 + 224 = 239.
        putLe(d, 5, 224, 2);
        putLe(d, 8, 192, 2);
        d.replace(10, 4, control);
        const int r = 15;
        putLe(d, r + 0, flowId, 4);
        putLe(d, r + 4, uint32_t(plu), 4);
        // As many bytes are replaced as are put in, so the datagram keeps its length. The field
        // has 16 bytes, from r + 8 to r + 23; a shorter code is followed by zeros.
        d.replace(r + 8, int(ean.size()), ean);
        // At most 28 UTF-16 units fit: 56 bytes from r + 24 end right before the old price at r +
        // 80. A full name therefore has no NUL behind it.
        for (std::size_t i = 0; i < name.size() && i < 28; ++i)
            putLe(d, r + 24 + int(2 * i), name[i], 2);
        putLe(d, r + 80, oldPrice, 4);
        putLe(d, r + 84, price, 4);
        putLe(d, r + 88, weightOrCount, 4);
        putLe(d, r + 92, total, 4);
        putLe(d, r + 96, uint32_t(mode), 4);
        d.replace(r + 100, 6, time);
        d[r + 106] = char(priceType);
        putLe(d, r + 108, uint32_t(operatorNo), 4);
        putLe(d, r + 112, uint32_t(scale), 4);
        putLe(d, r + 116, uint32_t(tradeType), 4);
        d[r + 120] = char(weightOrCountType);
        d[r + 121] = char(paper);
        // The CRC comes last because it covers the fields set above; its two bytes bring the
        // datagram to 241.
        return withCrc(d);
    }
};

// The server's clock stands still here, so the insert time can be compared exactly. It differs
// from the default trade time of 10:30:45, which shows which of the two was stored.
const QDateTime ReceivedAt(QDate(2021, 8, 6), QTime(11, 0, 0));

} // namespace

class tst_TallyServer : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    // One server runs for all the tests, on its own database session; m_db is the session the
    // tests check with.
    std::unique_ptr<TallyServer> m_server;
    quint16 m_port = 0;
    CollectedLog m_log;

    // Takes the lines logged since the last call, without their 17-character time stamp (14
    // characters and three spaces), so they can be compared as fixed text.
    QStringList takeLog()
    {
        QStringList out;
        for (const QString &l : m_log.take())
            out << l.mid(17); // "MM-dd HH:mm:ss   "
        return out;
    }
    // Counts the rows that meet an SQL condition. A failed query gives -1, so it cannot pass for
    // an expected count of 0.
    int rows(const QString &where = QStringLiteral("true"))
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("select count(*) from scaleflowinfo where ") + where)
            || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // A marker line through the server: everything sent before it has been handled.
    void sync()
    {
        UdpTestClient c;
        Line marker;
        marker.flowId = 0x7FFFFFFF;
        // Scale 999 is kept for the marker, so that a test can leave its row out with "scalenr <>
        // 999".
        marker.scale = 999;
        marker.paper = 1;
        QVERIFY(!c.request(m_port, marker.datagram()).isEmpty());
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase(QStringLiteral("tst_tallyserver"));
        m_server = std::make_unique<TallyServer>();
        m_server->setDbSettings(TestDbSettings(QStringLiteral("tst_tallyserver")));
        // A short wait lets the server come back quickly once databaseDown() has restarted the
        // database.
        m_server->setReconnectWaitMs(50);
        // Clock, settings and log are set before the server starts, so the first datagram already
        // meets them.
        m_server->setClock([] { return ReceivedAt; });
        m_log.follow(*m_server, this);
        m_port = StartOnFreePort(*m_server);
        QVERIFY(m_port != 0);
    }
    // Members are destroyed in reverse order, so m_log would go before m_server. Ending the server
    // here keeps it from outliving the log that follows it.
    void cleanupTestCase() { m_server.reset(); }
    // Runs before each test and each data row. The tests rely on the empty table: they count all
    // rows or read the first one without a condition, and the same default line is sent again and
    // again.
    void init()
    {
        testdb::exec(m_db, QStringLiteral("delete from scaleflowinfo"));
        takeLog();
    }

    void acknowledgementExample()
    {
        UdpTestClient c;
        const QByteArray ack = c.request(m_port, Line().datagram());
        // Bytes 15 to 18 repeat the flow id: 98305 is 0x00018001, sent as 01 80 01 00. The last
        // two bytes are the CRC.
        QCOMPARE(ack.toHex(' ').toUpper(),
                 QByteArray("02 0D 00 01 00 05 00 00 C0 00 00 00 00 00 00 01 80 01 00 06 74 EC"));
        QCOMPARE(rows(), 1);
    }

    void acknowledgementCopiesHeaderBytes()
    {
        Line l;
        // Four different non-zero values, so a lost or swapped byte shows; the default control
        // bytes are zero and would hide it.
        l.control = QByteArray("\xE0\x0D\xAB\xCD", 4);
        UdpTestClient c;
        const QByteArray ack = c.request(m_port, l.datagram());
        QCOMPARE(ack.mid(8, 7).toHex(' '), QByteArray("c0 00 e0 0d ab cd 00"));
        // The CRC is stored high byte first, so running it over the data and the CRC together
        // gives 0. The 21 bytes start after the start byte, which the CRC does not cover.
        QCOMPARE(Crc16Xmodem(std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t *>(ack.constData()) + 1, 21)),
                 uint16_t(0));
    }

    void storedRow()
    {
        UdpTestClient c;
        QVERIFY(!c.request(m_port, Line().datagram()).isEmpty());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral(
                "select flownr, plunr, ean_nr, pluname, oldprice, currentprice, weight, count, "
                "totalprice, totalprice2, byweight, pricetype, pricetypedesc, operatorno, scalenr, "
                "tradetype, tradetypedesc, weightorcounttype, weightorcounttypedesc, papertype, "
                "delflag, to_char(tradetime, 'YYYY-MM-DD HH24:MI:SS'), "
                "to_char(inserttime, 'YYYY-MM-DD HH24:MI:SS') from scaleflowinfo")));
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < q.record().count(); ++i)
            got << q.value(i).toString();
        // A weighed line leaves count at 0, and an ordinary sale has its total in totalprice with
        // totalprice2 at 0. The description columns are derived from the codes beside them, such
        // as 变价 for price type 1.
        QCOMPARE(got,
                 QStringList({ "210806_001_0002_000003_002",
                               "1234",
                               "6901234567892",
                               "苹果",
                               "12.99",
                               "12.5",
                               "1.2345",
                               "0",
                               "15.43",
                               "0",
                               "0",
                               "1",
                               "变价",
                               "2",
                               "1",
                               "0",
                               "正常交易",
                               "0",
                               "计重",
                               "0",
                               "0",
                               "2021-08-06 10:30:45",
                               "2021-08-06 11:00:00" }));
        const QStringList log = takeLog();
        // value(0) gives an empty string when nothing was logged, so the comparison fails instead
        // of reading past the end. The log shows the weight with three decimals, 1.234, where the
        // row keeps 1.2345.
        QCOMPARE(log.value(0),
                 QStringLiteral(
                         "127.0.0.1\t交易时间:08-06 10:30:45, 流水号:210806_001_0002_000003_002, "
                         "品名:苹果, 单价:12.50, 重量1.234, 总价: 15.43,价格来源:变价, 正常交易"));
    }

    // Each row gives a datagram, an SQL expression over the stored row and its text. Joining
    // columns with || checks several at once; a NULL among them makes the whole result NULL, so it
    // fails too.
    void decodedValues_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("expected");
        Line sub;
        // A subtotal line does not keep its own name or types: 小计 replaces 苹果, the price and
        // weight types become 9 with "-", and 15.43 moves to totalprice2, leaving totalprice at 0.
        sub.plu = 0;
        sub.tradeType = 5;
        QTest::newRow("subtotal line") << sub.datagram()
                                       << "pluname||'/'||pricetype||pricetypedesc||'/"
                                          "'||weightorcounttype||weightorcounttypedesc||'/"
                                          "'||totalprice||'/'||totalprice2||'/'||tradetypedesc"
                                       << "小计/9-/9-/0/15.43/小计";
        Line counted;
        // The quantity 3 is stored undivided in count, weight stays 0 and byweight is 1.
        counted.mode = 2;
        counted.weightOrCount = 3;
        counted.weightOrCountType = 2;
        QTest::newRow("counted") << counted.datagram()
                                 << "byweight||'/'||weight||'/'||count||weightorcounttypedesc"
                                 << "1/0/3计数";
        // Beyond a 32-bit signed value the line is stored as the scale sent it, not negative.
        Line many;
        // As a signed 32-bit value 0xFFFFFFF0 would be -16.
        many.mode = 2;
        many.weightOrCount = 0xFFFFFFF0u;
        QTest::newRow("count 0xFFFFFFF0") << many.datagram() << "count::text"
                                          << "4294967280";
        Line heavy;
        // The same limit for a weight, which is divided by 10000: 4294967280 gives 429496.728.
        heavy.weightOrCount = 0xFFFFFFF0u;
        QTest::newRow("weight 0xFFFFFFF0") << heavy.datagram() << "weight::numeric::text"
                                           << "429496.728";
        Line price;
        // Codes without a description do not stop a line: the number is kept, -1 with its sign,
        // and 未知 is stored beside it.
        price.priceType = -1;
        price.tradeType = 7;
        price.weightOrCountType = 200;
        QTest::newRow("unknown types") << price.datagram()
                                       << "pricetype||pricetypedesc||'/"
                                          "'||tradetype||tradetypedesc||'/'||weightorcounttypedesc"
                                       << "-1未知/7未知/未知";
        Line label;
        // A label's FlowNr holds the date, the scale number in three digits and the flow id
        // undivided. 4000000000 is above the signed 32-bit limit and must not turn negative.
        label.paper = 1;
        label.scale = 7;
        label.flowId = 4000000000u;
        QTest::newRow("label FlowNr") << label.datagram() << "flownr"
                                      << "210806_007_4000000000";
        // A receipt's line number: the flow id above its 15 low bits, then its 9 low bits + 1.
        Line parts;
        // The flow id is 98904. Shifted right by 15 bits it gives 3; its 9 low bits are 600 - 512
        // = 88, and adding 1 gives 089.
        parts.flowId = 3 * 32768 + 600;
        QTest::newRow("receipt FlowNr parts") << parts.datagram() << "flownr"
                                              << "210806_001_0002_000003_089";
        Line largest;
        // The upper end of both parts: 17 one bits give 131071, and 9 one bits give 511, plus 1 is
        // 512.
        largest.flowId = 0xFFFFFFFF;
        QTest::newRow("receipt FlowNr largest flow id") << largest.datagram() << "flownr"
                                                        << "210806_001_0002_131071_512";
        Line month13;
        // 0x0D makes the month 13. With no valid date, date and time both come from the server's
        // clock.
        month13.time = QByteArray("\x06\x0D\x15\x0A\x1E\x2D", 6);
        QTest::newRow("month 13 keeps receipt time")
                << month13.datagram() << "to_char(tradetime, 'YYYY-MM-DD HH24:MI:SS')"
                << "2021-08-06 11:00:00";
        Line hour25;
        // 0x19 makes the hour 25 on a valid date. The date stays and the whole time becomes
        // 00:00:00, minutes and seconds included. The 7th is not the clock's day, so the date must
        // come from the line.
        hour25.time = QByteArray("\x07\x08\x15\x19\x1E\x2D", 6);
        QTest::newRow("hour 25 gives midnight")
                << hour25.datagram() << "to_char(tradetime, 'YYYY-MM-DD HH24:MI:SS')"
                << "2021-08-07 00:00:00";
        Line fullName;
        // Reading must stop at 28 characters by itself: the next bytes are the old price, not a
        // NUL.
        fullName.name = std::u16string(28, u'名');
        QTest::newRow("28 characters without NUL")
                << fullName.datagram() << "length(pluname)||left(pluname,1)"
                << "28名";
        Line padded;
        // The length is given because the text holds NULs. Leading spaces go, and what follows the
        // first NUL is not read.
        padded.ean = QByteArray("  123\0\0 x", 9);
        padded.name = u" 梨\0x";
        QTest::newRow("EAN and name cut at NUL") << padded.datagram() << "ean_nr||'/'||pluname"
                                                 << "123/梨";
        Line gbkEan;
        gbkEan.ean = QByteArray("69\xD6\xD0\xCE\xC4", 6);
        QTest::newRow("EAN in GBK") << gbkEan.datagram() << "ean_nr"
                                    << "69中文";
    }
    void decodedValues()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, columns);
        QFETCH(QString, expected);
        UdpTestClient c;
        // The length check also waits for the acknowledgement, after which the row can be read at
        // once.
        QCOMPARE(c.request(m_port, datagram).size(), 22);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("select ") + columns
                       + QStringLiteral(" from scaleflowinfo")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), expected);
    }

    void dropped_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("logLine");
        const QByteArray good = Line().datagram();
        // The CRC is left as it was, so the changed byte no longer agrees with it.
        QByteArray crc = good;
        crc[100] = char(crc[100] ^ 0x08);
        // left(239) takes off the old CRC; the changed header gets a fresh one below. The CRC then
        // agrees, and only the check of the changed field can drop the datagram.
        QByteArray code = good.left(239);
        putLe(code, 8, 207, 2);
        QByteArray size = good.left(239);
        putLe(size, 5, 225, 2);
        QByteArray length = good.left(239);
        putLe(length, 1, 233, 2);
        QByteArray start = good.left(239);
        start[0] = 0x03;
        Line zero;
        zero.flowId = 0;
        // A wrong length is logged with the sender's address; the other rows expect no log line.
        QTest::newRow("240 bytes")
                << good.left(240) << "Recv Error data len=240,Remote IP:127.0.0.1";
        QTest::newRow("242 bytes") << good + 'x' << "Recv Error data len=242,Remote IP:127.0.0.1";
        QTest::newRow("flipped CRC bit") << crc << "";
        QTest::newRow("command 207") << withCrc(code) << "";
        QTest::newRow("record size 225") << withCrc(size) << "";
        QTest::newRow("length field") << withCrc(length) << "";
        QTest::newRow("start byte") << withCrc(start) << "";
        QTest::newRow("flow id 0") << zero.datagram() << "";
    }
    void dropped()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, logLine);
        UdpTestClient c;
        QCOMPARE(c.request(m_port, datagram, 300), QByteArray());
        // Silence for 300 ms does not show that the datagram was handled. The marker's
        // acknowledgement does, so the row count and the log are final after it.
        sync();
        QCOMPARE(rows(QStringLiteral("scalenr <> 999")), 0);
        const QStringList log = takeLog();
        QCOMPARE(log.size(), logLine.isEmpty() ? 1 : 2); // the marker's line
        if (!logLine.isEmpty())
            QCOMPARE(log.first(), logLine);
    }

    // Lines from two senders in turn: each log line names the sender of its own line.
    void senderAddressInLogLines()
    {
        UdpTestClient first(INADDR_LOOPBACK + 1); // 127.0.0.2
        UdpTestClient second;
        for (uint32_t id = 1; id <= 3; ++id) {
            Line l;
            l.flowId = id;
            l.paper = 1;
            QVERIFY(!(id == 2 ? second : first).request(m_port, l.datagram()).isEmpty());
        }
        const QStringList log = takeLog();
        QCOMPARE(log.size(), 3);
        QVERIFY2(log[0].startsWith(QStringLiteral("127.0.0.2\t")), qPrintable(log[0]));
        QVERIFY2(log[1].startsWith(QStringLiteral("127.0.0.1\t")), qPrintable(log[1]));
        QVERIFY2(log[2].startsWith(QStringLiteral("127.0.0.2\t")), qPrintable(log[2]));
    }

    void repeatedLineStoredOnce()
    {
        UdpTestClient c;
        const QByteArray first = c.request(m_port, Line().datagram());
        const QByteArray second = c.request(m_port, Line().datagram());
        QCOMPARE(first.size(), 22);
        // A repeat gets the same bytes as the first time, so a scale that missed the first
        // acknowledgement can go on. It is logged again, but adds no row.
        QCOMPARE(second, first);
        QCOMPARE(rows(), 1);
        QCOMPARE(takeLog().size(), 2);
    }

    // With the database stopped nothing is acknowledged; a scale repeating its lines every
    // 200 ms has each stored exactly once after the database is back.
    void databaseDown()
    {
        // Shared with the sending thread, hence atomic. The thread only counts; the comparisons
        // are made in the test's own thread.
        std::atomic<bool> stopped{ false };
        std::atomic<int> acked{ 0 };
        std::atomic<int> ackedWhileDown{ 0 };
        constexpr int Lines = 20;
        std::thread scale([&] {
            UdpTestClient c;
            for (uint32_t id = 1; id <= Lines; ++id) {
                Line l;
                l.flowId = id;
                // Odd ids are labels and even ids receipts, ten of each, so both forms of FlowNr
                // go through the outage.
                l.paper = id % 2; // receipts and labels
                const QByteArray d = l.datagram();
                for (;;) {
                    c.send(m_port, d);
                    const QByteArray ack = c.receive(200);
                    // Bytes 15 to 18 hold the flow id in both datagrams. A line sent several times
                    // may be acknowledged several times; a late one for id 6 must not count for id
                    // 7.
                    if (ack.size() == 22 && ack.mid(15, 4) == d.mid(15, 4)) {
                        ++acked;
                        if (stopped.load())
                            ++ackedWhileDown;
                        break;
                    }
                }
                // Stop sending fast until the outage is under way.
                if (id == 5)
                    while (!stopped.load())
                        QThread::msleep(5);
            }
        });
        // Five lines are stored before the stop; the thread then holds back until stopped is set.
        QTRY_COMPARE_WITH_TIMEOUT(acked.load(), 5, 10000);
        QVERIFY(testdb::stopServer());
        // Set after the database has really stopped, so an acknowledgement still sent during the
        // shutdown is not counted as one from the outage.
        stopped = true;
        QTest::qWait(1500);
        // Read before the database starts: an acknowledgement between its start and the clearing
        // of stopped is legitimate but would be counted.
        const int duringOutage = ackedWhileDown.load();
        QVERIFY(testdb::startServer());
        stopped = false;
        // Waits until the remaining lines are acknowledged. This thread runs no event loop
        // meanwhile, so the server has to work without it.
        scale.join();
        m_db.close(); // the test's own session went with the restart
        QVERIFY(m_db.open());
        QCOMPARE(duringOutage, 0);
        QCOMPARE(acked.load(), Lines);
        QCOMPARE(rows(QStringLiteral("scalenr = 1")), Lines);
        QCOMPARE(rows(QStringLiteral("scalenr = 1 and flownr like '210806_001_%'")), Lines);
        // These flow ids are below 32768, so the receipt part is 000000 and the line part is id +
        // 1: 003 for id 2, up to 021 for id 20. In LIKE an underscore matches any one character.
        QCOMPARE(rows(QStringLiteral("scalenr = 1 and papertype = 0 "
                                     "and flownr like '210806_001_0002_000000_0%'")),
                 Lines / 2);
        const QStringList log = takeLog();
        QVERIFY(log.contains(QStringLiteral("数据库连接异常，Err1")));
        // Only the start is compared; what follows "ret=" is left open.
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith(
                    QStringLiteral("Recv flow info(Remote IP:127.0.0.1,save error:ret="));
        }));
    }

    // Without the FlowInfo section the receiver takes port 5002 and writes the key back,
    // leaving the rest of config.ini as it was.
    void flowSettingsDefault()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray dbSection = "[DB]\r\nServerIP=10.0.0.9\r\nPORT=54320\r\n";
        QFile ini(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(dbSection);
        ini.close();
        QString error;
        QCOMPARE(FlowSettings::load(ini.fileName(), FlowSettings(), &error).FlowServerPort, 5002);
        QCOMPARE(error, QString());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Compared byte for byte: the old section keeps its CRLF line ends and the new one is
        // added behind it with the same ends.
        QCOMPARE(ini.readAll(), dbSection + "[FlowInfo]\r\nFlowServerPort=5002\r\n");
    }

    // The program itself, on a port of the test's own (another run on the machine may hold the
    // default port and answer for its own database): the line it acknowledges is stored.
    void programStoresWhatItAcknowledges()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The program is copied into the temporary folder, so that config.ini lies beside it and
        // the build's own folder is left alone.
        const QString program = dir.filePath(QStringLiteral("Tallypost"));
        QVERIFY(QFile::copy(QStringLiteral(SUITE_BINARY_DIR "/bin/Tallypost"), program));
        const testdb::ServerInfo info = testdb::serverInfo();
        const quint16 port = freeUdpPort();
        // FlowServerPort is given, so there is no default to write back and the file must be
        // unchanged at the end.
        const QByteArray config =
                QStringLiteral("[DB]\r\nServerIP=%1\r\nPORT=%2\r\nDATABASE=tst_tallyserver\r\n"
                               "UID=%3\r\nPASSWORD=\r\n[FlowInfo]\r\nFlowServerPort=%4\r\n")
                        .arg(info.host)
                        .arg(info.port)
                        .arg(info.user)
                        .arg(port)
                        .toUtf8();
        QFile ini(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(config);
        ini.close();

        QProcess tallypost;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // its own instance lock
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tallypost.setProcessEnvironment(env);
        tallypost.start(program, {});
        QVERIFY(tallypost.waitForStarted());
        Line l;
        l.flowId = 5002;
        l.scale = 998;
        l.paper = 1;
        const QByteArray line = l.datagram();
        UdpTestClient c;
        QByteArray ack;
        // The first tries may come before the program listens. Up to 100 tries of 200 ms give it
        // about 20 seconds; the loop ends early when the program does. Repeats do no harm, as a
        // line is stored once.
        for (int i = 0; i < 100 && ack.isEmpty() && tallypost.state() == QProcess::Running; ++i)
            ack = c.request(port, line, 200);
        // Stored when acknowledged: read before the program ends.
        const int stored = rows(QStringLiteral("scalenr = 998"));
        // Ended before the checks below, since a failed check leaves the test at once.
        tallypost.kill();
        tallypost.waitForFinished();
        QCOMPARE(ack.size(), 22);
        QCOMPARE(ack.mid(15, 4), line.mid(15, 4)); // the acknowledgement of this line
        QCOMPARE(stored, 1);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), config);
    }

    // Ten scales sending 1000 lines each at once: none lost, none doubled.
    void tenScalesAtOnce()
    {
        // Keeps 10000 log lines out of the collected log and out of the work being tried.
        m_server->setLogEnabled(false);
        constexpr int Scales = 10;
        constexpr int PerScale = 1000;
        std::vector<std::thread> scales;
        std::atomic<int> acked{ 0 };
        for (int s = 1; s <= Scales; ++s) {
            // s is captured by value because the loop changes it while the threads run.
            scales.emplace_back([&, s] {
                UdpTestClient c;
                for (uint32_t id = 1; id <= PerScale; ++id) {
                    Line l;
                    l.flowId = id;
                    // Scales 101 to 110 all send ids 1 to 1000; the scale number in the FlowNr
                    // keeps equal ids apart.
                    l.scale = 100 + s;
                    l.paper = 1;
                    const QByteArray d = l.datagram();
                    // A lost datagram is sent again, up to 50 times. A line given up after that
                    // leaves acked short of 10000, so the test fails instead of hanging.
                    for (int tries = 0; tries < 50; ++tries) {
                        c.send(m_port, d);
                        const QByteArray ack = c.receive(200);
                        if (ack.size() == 22 && ack.mid(15, 4) == d.mid(15, 4)) {
                            ++acked;
                            break;
                        }
                    }
                }
            });
        }
        for (std::thread &t : scales)
            t.join();
        // Switched on again before the comparisons, because a failed one returns and later tests
        // read the log.
        m_server->setLogEnabled(true);
        QCOMPARE(acked.load(), Scales * PerScale);
        // Exactly 10000 rows: fewer would mean an acknowledged line was not stored, more that a
        // repeat was stored twice.
        QCOMPARE(rows(QStringLiteral("scalenr > 100")), Scales * PerScale);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_TallyServer)
#include "tst_tallyserver.moc"
