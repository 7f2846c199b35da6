// The look-up server over loopback UDP against a test database: answers per command, mode and
// scale type, the log lines, failed look-ups, a lost connection, and the view of UserDBType 4.
#include "servers/lookup/LookupServer.h"
#include "servers/lookup/PluProtocol.h"
#include "servers/shell/ServerDb.h"
#include "servers/shell/UdpServerThread.h"

#include "tests/support/TestDb.h"

#include "ServerTestFixture.h"
#include "UdpTestClient.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <libpq-fe.h>

using namespace servers::lookup;
using namespace servers::shell;

namespace {

// Sends real datagrams to one look-up server and compares both the answer bytes and the logged
// lines. The database is filled and the worker started once; before each test the settings are
// reset and late log lines drained, since the tests share the server, its port and the log. A test
// sets the look-up it wants, sends a frame built here from a socket of its own, and then waits for
// the line that closes the request. Stop and bind failure use servers of their own, so that the
// shared one keeps running.
QByteArray request(uint16_t command, int mode, int scaleType, uint32_t number)
{
    // 19 bytes of content; withCrc adds two more, so a whole request has 21. The start byte lies
    // outside the CRC.
    QByteArray d(19, 0);
    d[0] = 0x02;
    putLe(d, 8, command, 2);
    // Type and mode share one field, the mode in the low four bits: type 100 with mode 2 gives
    // 1602, sent as 42 06. A mode above 15 would spill into the type.
    putLe(d, 10, uint32_t(scaleType * 16 + mode), 2);
    putLe(d, 15, number, 4);
    return withCrc(d);
}

uint32_t le32(const QByteArray &d, int off)
{
    return transfer::frame::getLe32(bytesAt(d, off));
}

// Returned as int, because QCOMPARE wants the same type on both sides and the expected values are
// plain int literals. le32 stays unsigned, hence literals such as 120u.
int le16(const QByteArray &d, int off)
{
    return transfer::frame::getLe16(bytesAt(d, off));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a test once per row
// of its _data slot. The helpers above the slots are not run as tests. A failed QCOMPARE or
// QVERIFY returns from the function it stands in, so shared state must be put right before the
// first check that can fail.
class tst_LookupServer : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<LookupServer> m_server;
    quint16 m_port = 0;
    CollectedLog m_log;

    // Empties the shared log and cuts each line after its first tab, which drops the time stamp. A
    // line without a tab stays whole, as indexOf gives -1 and the cut then starts at 0.
    QStringList takeLog()
    {
        QStringList out;
        for (const QString &l : m_log.take())
            out << l.mid(l.indexOf(u'\t') + 1);
        return out;
    }
    // Lines arrive from the worker; wait until a line with this start is there.
    QStringList logUntil(const QString &start)
    {
        // Collected over all rounds, because takeLog forgets what it hands out.
        QStringList lines;
        // Gives up after 100 rounds of 20 ms, about two seconds, and returns what came so far, so
        // the caller's comparison fails with the real lines in its message. The start must match
        // exactly: "Found!" does not match a line that begins "Not Found!".
        for (int i = 0; i < 100; ++i) {
            lines += takeLog();
            for (const QString &l : std::as_const(lines))
                if (l.startsWith(start))
                    return lines;
            QTest::qWait(20);
        }
        return lines;
    }
    void setSettings(int userDbType, int dbType, const QString &file)
    {
        // A fresh object, so fields not set here have their defaults and nothing carries over from
        // an earlier test. The worker is usually running at this point; the tests expect the next
        // request to use the new values without a restart.
        LookupSettings s;
        s.UserDBType = userDbType;
        s.DBType = dbType;
        s.DataFileNr = file;
        m_server->setSettings(s);
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase(QStringLiteral("tst_lookupserver"));
        // File 1 holds PLU 0, 50, 120 and 130, with gaps to tell "this", "next" and "previous"
        // apart. PLU 100 exists in file 2 only, so a query that ignored the file number would find
        // it and fail the mode tests.
        const char *rows[] = {
            "insert into plulist (filenr) values (1), (2)",
            "insert into pluinfo (filenr, plunr, ean, departmentnr, name1, unitprice1, labelnr1, "
            "plutype, changepriceflag, discountflag, printsellbydateflag, printusebydateoffset, "
            "printsellbydateoffset, extracttextnr) values "
            "(1, 120, '6901234567892', 4, '苹果', 12.5, 2, 1, 1, 0, 1, 30, 3, 8), "
            "(1, 50, '50', 0, 'fifty', 1, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(1, 130, '130', 0, 'one-thirty', 1.3, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(1, 0, '0', 0, 'zero', 1, 0, 0, 0, 0, 0, 0, 0, 0), "
            "(2, 100, '100', 0, 'other file', 9, 0, 0, 0, 0, 0, 0, 0, 0)",
            // The point-of-sale view of UserDBType 4, as a table shaped like it.
            "create table view_pluinfo (pluNr integer, EAN text, Name1 text, Name2 text, "
            "UnitPrice1 numeric(10,2), UnitPrice2 numeric(10,2), PluType integer, "
            "WeightPriceUnit integer, CountUnit text, DepartmentNr integer, LabelNr1 integer, "
            "LabelNr2 integer, ChangePriceFlag integer, DiscountFlag integer, "
            "PrintPacketDateFlag integer, PrintSellByDateFlag integer, PrintSellByDateoffset "
            "integer, "
            "PrintUseByDateFlag integer, PrintUseByDateoffset integer, TraceablityPrintFlag "
            "integer, "
            "ExtractTextNr integer, NFNr integer)",
            "insert into view_pluinfo values (10, '10', 'weighed', ' n2 ', 5.00, 0, 0, 1, ' kg ', "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), (20, '20', 'counted', '', 5.00, 0, 1, 0, '', "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
        };
        // The statements contain Chinese text as UTF-8 bytes, hence fromUtf8.
        for (const char *sql : rows)
            testdb::exec(m_db, QString::fromUtf8(sql));

        m_server = std::make_unique<LookupServer>();
        m_server->setDbSettings(TestDbSettings(QStringLiteral("tst_lookupserver")));
        setSettings(0, 4, QStringLiteral("1"));
        // Connected before the start, so no line of the worker is missed. The lines are stored on
        // the worker's thread, under the mutex of CollectedLog.
        m_log.follow(*m_server, this);
        m_port = StartOnFreePort(*m_server);
        QVERIFY(m_port != 0);
    }
    // The server goes while m_log still exists. Left to the destructor, m_log would be destroyed
    // first, being declared later, and a running worker could still write to it.
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        setSettings(0, 4, QStringLiteral("1"));
        // The last line of a request is written after its answer went out: the previous test's
        // may still come in.
        do
            QTest::qWait(10);
        while (!takeLog().isEmpty());
    }

    void logLineFormat()
    {
        UdpTestClient c;
        c.request(m_port, request(207, 2, 100, 120));
        // The worker's last line for the request must be in before "x" is logged; otherwise it
        // could arrive later and be the one last() returns.
        logUntil(QStringLiteral("Found!"));
        m_server->log(QStringLiteral("x"));
        const QString last = m_log.last();
        QVERIFY2(
                QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\tx$"))
                        .match(last)
                        .hasMatch(),
                qPrintable(last));
    }

    void classicAnswer()
    {
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, 2, 100, 120));
        // 16 bytes of header, 268 of record and 2 of CRC.
        QCOMPARE(a.size(), 286);
        // Little-endian fields: 14 01 is 276, the record length plus 8; 0c 01 is 268, the record
        // length; cf 00 is command 207; 40 06 is 1600, type 100 times 16. The request carried
        // 1602, so the mode is not echoed.
        QCOMPARE(a.left(13).toHex(' '), QByteArray("06 02 14 01 01 00 0c 01 00 cf 00 40 06"));
        QCOMPARE(le32(a, 16), 120u);
        QCOMPARE(a.mid(20, 13), QByteArray("6901234567892"));
        // The name in GBK, two bytes per character, followed by a zero.
        QCOMPARE(a.mid(33, 5), QByteArray("\xC6\xBB\xB9\xFB\0", 5));
        // Prices travel in hundredths: 12.5 in the table becomes 1250.
        QCOMPARE(le32(a, 16 + 46), 1250u);
        QCOMPARE(int(uint8_t(a[16 + 60])), 0x03);
        QCOMPARE(le16(a, 16 + 62), 30);
        QCOMPARE(le16(a, 16 + 64), 3);
        QCOMPARE(le16(a, 16 + 66), 8);
        // The CRC is sent high byte first, so running it over the content and the CRC itself must
        // give 0. It begins at byte 2: 284 bytes up to the end of the 286.
        const uint16_t crc = Crc16Xmodem(std::span<const uint8_t>(
                reinterpret_cast<const uint8_t *>(a.constData()) + 2, 284));
        QCOMPARE(crc, uint16_t(0));
        // "Found!" closes the request, so the whole list can be compared, order included. The port
        // in the second line is the client's own, which shows that the answer goes back to the
        // sender.
        const QStringList log = logUntil(QStringLiteral("Found!"));
        QCOMPARE(log,
                 QStringList({ QStringLiteral("ScaleType=100; PluNo=120"),
                               QStringLiteral("Try send Response to IP:127.0.0.1 port=%1 len=286")
                                       .arg(c.port()),
                               QStringLiteral("Found! Send Response to IP:127.0.0.1 len=286") }));
    }

    void wideAnswer_data()
    {
        QTest::addColumn<int>("scaleType");
        QTest::newRow("type 120") << 120;
        QTest::newRow("type 130") << 130;
    }
    void wideAnswer()
    {
        QFETCH(int, scaleType);
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, 2, scaleType, 120));
        // 16 bytes of header, 424 of record and 2 of CRC. The two lengths below keep the classic
        // relation: 432 is 424 plus 8.
        QCOMPARE(a.size(), 442);
        QCOMPARE(le16(a, 2), 432);
        QCOMPARE(le16(a, 6), 424);
        QCOMPARE(le16(a, 11), scaleType * 16);
        // The row has 4 as department, 2 as label and 30 as use-by offset. The offset takes four
        // bytes here, against two in the classic record.
        QCOMPARE(int(uint8_t(a[16 + 19])), 4);
        QCOMPARE(a.mid(16 + 20, 6), QByteArray("\xF9\x82\x9C\x67\0\0", 6)); // 苹果 in UTF-16LE
        QCOMPARE(int(uint8_t(a[16 + 84])), 2);
        QCOMPARE(le32(a, 16 + 108), 30u);
        QCOMPARE(Crc16Xmodem(std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t *>(a.constData()) + 2, 440)),
                 uint16_t(0));
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("found"); // 0: the not-found answer
        QTest::newRow("2 exact") << 2 << 130 << 130;
        QTest::newRow("2 missing") << 2 << 100 << 0;
        // PLU 100 is missing from file 1, so mode 3 goes up to 120 and mode 4, below, goes down to
        // 50.
        QTest::newRow("3 this or next") << 3 << 100 << 120;
        QTest::newRow("3 this") << 3 << 120 << 120;
        QTest::newRow("4 this or previous") << 4 << 100 << 50;
        QTest::newRow("4 this") << 4 << 120 << 120;
        // Only PLU 0 lies below 50, and it must not be offered as a product.
        QTest::newRow("4 none before 50") << 4 << 49 << 0;
        // Modes 5 and 6 leave out the number asked for: from 120 they reach 130 and 50.
        QTest::newRow("5 next") << 5 << 120 << 130;
        QTest::newRow("5 none after") << 5 << 130 << 0;
        QTest::newRow("6 previous") << 6 << 120 << 50;
        QTest::newRow("6 none before 50") << 6 << 50 << 0; // the row with PLU 0 is "no product"
        QTest::newRow("0 unknown mode") << 0 << 120 << 0;
        QTest::newRow("1 unknown mode") << 1 << 120 << 0;
        QTest::newRow("7 unknown mode") << 7 << 120 << 0;
        QTest::newRow("15 unknown mode") << 15 << 120 << 0;
        // The column is int, so the number is stored as -1; the cast in modes() turns it back into
        // 4294967295. No PLU is that large, and a server reading it as signed would find a row.
        QTest::newRow("largest number") << 3 << int(0xFFFFFFFF) << 0;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, number);
        QFETCH(int, found);
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, mode, 100, uint32_t(number)));
        QCOMPARE(a.size(), 286);
        // A missing product adds 4096 to the field: 5696 instead of 1600 for type 100.
        QCOMPARE(le16(a, 11), (found ? 0 : 4096) + 1600);
        QCOMPARE(le32(a, 16), uint32_t(found));
        // For mode 6 only the PLU number has to be 0; in the other modes the whole record must be
        // empty.
        if (!found && mode != 6)
            QCOMPARE(a.mid(16, 268), QByteArray(268, 0));
    }

    // The classic record's name is 28 GBK bytes; a character that would not fit whole is left
    // out, as in every ANSI field the suite writes.
    void nameCutToField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        const QByteArray ping = QByteArray("\xC6\xBB"); // 苹 in GBK
        // 15 characters take 30 bytes; the first 14 fill the 28 bytes exactly.
        QTest::newRow("30 bytes") << QString("苹").repeated(15) << ping.repeated(14);
        // The "A" shifts the pairs by one: 13 characters end at byte 27, and the 14th would need
        // byte 29. It is dropped whole, and a zero fills the last byte.
        QTest::newRow("cut inside a character")
                << "A" + QString("苹").repeated(15) << "A" + ping.repeated(13) + '\0';
        QTest::newRow("28 bytes exactly") << QString("苹").repeated(14) << ping.repeated(14);
    }
    void nameCutToField()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        QSqlQuery q(m_db);
        // File 3 is used by this test alone, so the rows the other tests search stay as they are.
        QVERIFY(q.prepare("insert into pluinfo (filenr, plunr, name1) values (3, 140, ?)"));
        q.addBindValue(name);
        QVERIFY(q.exec());
        setSettings(0, 4, QStringLiteral("3"));
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, 2, 100, 140));
        // Deleted before the checks, because a failing one returns at once and would leave the row
        // for the next data row.
        testdb::exec(m_db, QStringLiteral("delete from pluinfo where filenr = 3"));
        QCOMPARE(le32(a, 16), 140u);
        QCOMPARE(a.mid(16 + 17, 28).toHex(' '), field.toHex(' '));
        // The name starts at 17 and takes 28 bytes, so byte 45 is the first after it; it stays
        // zero even when the name fills its field.
        QCOMPARE(int(a[16 + 45]), 0);
    }

    void notFoundLog()
    {
        UdpTestClient c;
        c.request(m_port, request(207, 2, 100, 999));
        QCOMPARE(logUntil(QStringLiteral("Not Found!")).constLast(),
                 QStringLiteral("Not Found! Send Response to IP:127.0.0.1 len=286"));
    }

    // A row whose PLU number is 0 is answered as not found, but logged as found.
    void foundPluZero()
    {
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, 2, 100, 0));
        // 4096 marks the answer as not found, though the log line below says "Found!".
        QCOMPARE(le16(a, 11), 4096 + 1600);
        QCOMPARE(logUntil(QStringLiteral("Found!")).constLast(),
                 QStringLiteral("Found! Send Response to IP:127.0.0.1 len=286"));
    }

    void noAnswer_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("log");
        QByteArray badCrc = request(207, 2, 100, 120);
        // Byte 20 is the low byte of the CRC. One flipped bit there spoils the check and leaves
        // the content intact.
        badCrc[20] = char(badCrc[20] ^ 0x40);
        QByteArray badStart = request(207, 2, 100, 120);
        // The CRC does not cover byte 0, so it still matches and the start byte alone makes the
        // server drop the datagram, without a log line.
        badStart[0] = 0x66;
        QTest::newRow("1207") << request(1207, 2, 100, 120)
                              << QStringList({ "ScaleType=100; PluNo=120", "Wait for next version!",
                                               "No data,skip send..." });
        QTest::newRow("209") << request(209, 0, 100, 7)
                             << QStringList({ "ScaleType=100; ETNo=7", "No data,skip send..." });
        QTest::newRow("1209") << request(1209, 0, 5, 7)
                              << QStringList({ "ScaleType=5; ETNo=7", "No data,skip send..." });
        QTest::newRow("other command")
                << request(192, 0, 5, 7)
                << QStringList({ "ScaleType=5; ETNo=7", "No data,skip send..." });
        QTest::newRow("bad CRC") << badCrc << QStringList({ "Crc error, skip!" });
        QTest::newRow("bad start byte") << badStart << QStringList();
        // One byte short of a whole request: it is dropped in silence too, not reported as a CRC
        // error.
        QTest::newRow("20 bytes") << request(207, 2, 100, 120).left(20) << QStringList();
    }
    void noAnswer()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, log);
        UdpTestClient c;
        QCOMPARE(c.request(m_port, datagram, 400), QByteArray());
        // A marker request afterwards: everything before it has been handled.
        c.request(m_port, request(207, 2, 77, 999));
        // None of the datagrams under test logs "Not Found!", so this line can only come from the
        // marker request.
        QStringList lines = logUntil(QStringLiteral("Not Found!"));
        // Keeps what was logged before the marker's first line; scale type 77 appears in no other
        // request here. Should that line be missing, indexOf gives -1 and mid keeps the whole
        // list, so the comparison fails with everything shown.
        lines = lines.mid(0, lines.indexOf(QStringLiteral("ScaleType=77; PluNo=999")));
        QCOMPARE(lines, log);
    }

    void failedLookups_data()
    {
        QTest::addColumn<int>("userDbType");
        QTest::addColumn<int>("dbType");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("type 5 has no query") << 5 << 4 << "1"
                                             << "Get Plu failed!";
        // With DBType 1 the file number is used as a number, and an empty text is none, so the
        // query itself fails.
        QTest::newRow("empty file as a number") << 0 << 1 << ""
                                                << "Get KV_Plu failed,e=";
    }
    void failedLookups()
    {
        QFETCH(int, userDbType);
        QFETCH(int, dbType);
        QFETCH(QString, file);
        QFETCH(QString, firstLine);
        setSettings(userDbType, dbType, file);
        UdpTestClient c;
        // A failed look-up sends nothing at all, unlike a missing product, which gets a not-found
        // answer.
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120), 400), QByteArray());
        const QStringList log = logUntil(QStringLiteral("No data,skip send..."));
        QVERIFY2(log.value(1).startsWith(firstLine), qPrintable(log.join(u'\n')));
        QVERIFY(log.contains(QStringLiteral("Get Plu failed!")));
    }

    // With DBType other than 1 the file number is compared by its text: "01" and "" are no
    // file, although "01" is the number 1.
    void fileNumberAsText_data()
    {
        // A plu of 0 in these rows stands for the not-found answer: the query runs and matches no
        // row.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("plu");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("leading zero") << "01" << 0;
        QTest::newRow("blank after") << "1 " << 0;
        QTest::newRow("plain") << "1" << 120;
    }
    void fileNumberAsText()
    {
        QFETCH(QString, file);
        QFETCH(int, plu);
        setSettings(0, 4, file);
        UdpTestClient c;
        QCOMPARE(le32(c.request(m_port, request(207, 2, 100, 120)), 16), uint32_t(plu));
    }

    // A failed execution does not leave its statement unusable for the next request.
    void servedAfterFailure()
    {
        setSettings(0, 1, QString());
        UdpTestClient c;
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120), 400), QByteArray());
        // DBType stays 1 and only the file number changes, so the request takes the same path that
        // has just failed.
        setSettings(0, 1, QStringLiteral("1"));
        QCOMPARE(le32(c.request(m_port, request(207, 2, 100, 120)), 16), 120u);
    }

    void fileNumberAsNumber()
    {
        setSettings(0, 1, QStringLiteral("2"));
        UdpTestClient c;
        // Mode 3 from 1 gives 100 in file 2; in file 1 it would give 50.
        QCOMPARE(le32(c.request(m_port, request(207, 3, 100, 1)), 16), 100u);
    }

    void view_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("plu");
        QTest::addColumn<int>("cents");
        // Both rows cost 5.00. PLU 10 has WeightPriceUnit 1 and PluType 0 and is sent as 5.00 x 2
        // = 1000 hundredths; PLU 20 has the two values the other way round and is sent as 500.
        QTest::newRow("weighed price doubled") << 2 << 10 << 10 << 1000;
        QTest::newRow("counted price as is") << 2 << 20 << 20 << 500;
        QTest::newRow("mode applies") << 5 << 10 << 20 << 500;
    }
    void view()
    {
        QFETCH(int, mode);
        QFETCH(int, number);
        QFETCH(int, plu);
        QFETCH(int, cents);
        // The file number is left empty on purpose: the view has no file column, and its rows must
        // be found all the same.
        setSettings(4, 4, QString());
        UdpTestClient c;
        const QByteArray a = c.request(m_port, request(207, mode, 100, uint32_t(number)));
        QCOMPARE(le32(a, 16), uint32_t(plu));
        QCOMPARE(le32(a, 16 + 46), uint32_t(cents));
    }

    // The server's session is killed: that request fails, the next one is served again.
    void lostConnection()
    {
        UdpTestClient c;
        // Makes sure the worker has a working session before it is killed.
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120)).size(), 286);
        QSqlQuery kill(m_db);
        // Ends the sessions on this test database except the one that runs the statement, which
        // later tests still need.
        QVERIFY(kill.exec(
                QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = 'tst_lookupserver' and pid <> pg_backend_pid()")));
        QVERIFY(kill.next());
        QTest::qWait(100);
        // Drops the lines of the first request, so that the failure waited for below belongs to
        // the second.
        takeLog();
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120), 1000), QByteArray());
        QVERIFY(logUntil(QStringLiteral("Get Plu failed!"))
                        .contains(QStringLiteral("Get Plu failed!")));
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120)).size(), 286);
    }

    // A datagram longer than the receive area is a receive error; the server goes on.
    void overlongDatagram()
    {
        UdpTestClient c;
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120) + QByteArray(2000, 0), 400),
                 QByteArray());
        QVERIFY(logUntil(QStringLiteral("recv data err: "))
                        .constLast()
                        .startsWith("recv data err: "));
        // The port is still served after the receive error, so the worker has stayed in its loop.
        QCOMPARE(c.request(m_port, request(207, 2, 100, 120)).size(), 286);
    }

    void stopIsPrompt()
    {
        LookupServer s;
        s.setDbSettings(m_server->dbSettings());
        QStringList lines;
        // Runs on the worker's thread without a lock; the list is read only after stop(), when the
        // worker no longer adds to it.
        connect(
                &s, &LookupServer::logLine, this, [&](const QString &l) { lines << l; },
                Qt::DirectConnection);
        QVERIFY(StartOnFreePort(s) != 0);
        // Receive waits that run out on a silent network are no receive errors.
        QTest::qWait(3 * UdpServerThread::ReceiveWaitMs);
        QElapsedTimer t;
        t.start();
        s.stop();
        // The stop flag is looked at after each receive wait of 200 ms at the latest, so one
        // second leaves ample room.
        QVERIFY(t.elapsed() < 1000);
        QCOMPARE(lines, QStringList());
    }

    // The look-up's polled wait for the database gives what a plain execution gives, whether
    // the answer comes within the polling time or long after it, and leaves nothing behind for
    // the next statement.
    void execPreparedPolling_data()
    {
        QTest::addColumn<QByteArray>("sleep");
        QTest::addColumn<QByteArray>("divisor");
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QByteArray>("expected"); // the value, or a part of the error
        QTest::newRow("answer at once")
                << QByteArray("0") << QByteArray("2") << QByteArray("t") << QByteArray("5");
        QTest::newRow("answer after the polling")
                << QByteArray("0.05") << QByteArray("2") << QByteArray("t") << QByteArray("5");
        QTest::newRow("error at once") << QByteArray("0") << QByteArray("0") << QByteArray("t")
                                       << QByteArray("division by zero");
        QTest::newRow("error after the polling")
                << QByteArray("0.05") << QByteArray("0") << QByteArray("t")
                << QByteArray("division by zero");
        // No statement of this name is prepared; the server's error names it, hence "missing" as
        // the expected part too.
        QTest::newRow("unknown statement") << QByteArray("0") << QByteArray("2")
                                           << QByteArray("missing") << QByteArray("missing");
    }
    void execPreparedPolling()
    {
        QFETCH(QByteArray, sleep);
        QFETCH(QByteArray, divisor);
        QFETCH(QByteArray, statement);
        QFETCH(QByteArray, expected);
        const QString name = QStringLiteral("polling");
        {
            // The block ends the life of db before removeDatabase, which must not be called while
            // a QSqlDatabase still uses the connection.
            QSqlDatabase db = OpenServerConnection(name, m_server->dbSettings());
            PGconn *conn = PgHandle(db);
            QVERIFY(conn);
            // The first parameter is the sleep in seconds and the second the divisor: "0.05" and
            // "2" give 5 after 50 ms, while a divisor of 0 gives an error from the same statement.
            PGresult *prep = PQprepare(conn, "t", "select 10 / $2::int from pg_sleep($1::float8)",
                                       2, nullptr);
            QCOMPARE(PQresultStatus(prep), PGRES_COMMAND_OK);
            PQclear(prep);
            const char *values[]{ sleep.constData(), divisor.constData() };
            PGresult *r = ExecPreparedPolling(conn, statement.constData(), 2, values, 1000);
            // A leading digit means a value is expected; otherwise the text is looked for in the
            // error message.
            if (expected.at(0) >= '0' && expected.at(0) <= '9') {
                QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
                QCOMPARE(QByteArray(PQgetvalue(r, 0, 0)), expected);
            } else {
                QCOMPARE(PQresultStatus(r), PGRES_FATAL_ERROR);
                QVERIFY2(QByteArray(PQresultErrorMessage(r)).contains(expected),
                         PQresultErrorMessage(r));
            }
            PQclear(r);
            // Run again on the same connection after success and failure alike. 10 / 5 gives 2,
            // which no row above expects, so a result left over from the first call would be
            // noticed.
            const char *again[]{ "0", "5" };
            r = ExecPreparedPolling(conn, "t", 2, again);
            QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
            QCOMPARE(QByteArray(PQgetvalue(r, 0, 0)), QByteArray("2"));
            PQclear(r);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void bindFailure()
    {
        LookupServer s;
        s.setDbSettings(m_server->dbSettings());
        QStringList lines;
        // No direct connection here: the worker's signal is queued to this thread, so the list
        // needs no lock but fills only while the event loop runs.
        connect(&s, &LookupServer::logLine, this, [&](const QString &l) { lines << l; });
        QSignalSpy listening(&s, &LookupServer::listening);
        // The shared server holds this port, so the bind must fail.
        s.start(m_port);
        QVERIFY(listening.wait(5000));
        QCOMPARE(listening.first().first().toInt(), 0);
        // The line may be delivered later than listening(0); this keeps the event loop running
        // until it is there.
        QTRY_COMPARE(lines.size(), 1);
        // 98 is EADDRINUSE on Linux. The tab before the text ends the time stamp.
        QVERIFY(lines.first().contains(QStringLiteral("\t绑定SOCKET失败 98")));
    }
};

// Runs with a QCoreApplication, so no display is needed, yet qWait and queued signals have an
// event loop.
QTEST_GUILESS_MAIN(tst_LookupServer)
#include "tst_lookupserver.moc"
