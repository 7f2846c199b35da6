// The tray programs themselves, Tallypost and Fetchpost side by side as a shop runs them: under
// a flood of datagrams from the network, started together while the database recovers, and
// Fetchpost answering from a point-of-sale database named by its data-link file over ODBC.
#include "tests/support/TestDb.h"

#include "UdpTestClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// One sale line as a scale sends it (241 bytes), flow id `flowId`.
QByteArray saleLine(uint32_t flowId)
{
    QByteArray d(239, 0);
    d[0] = 0x02;
    putLe(d, 1, 232, 2);
    putLe(d, 3, 1, 2);
    putLe(d, 5, 224, 2);
    putLe(d, 8, 192, 2);
    const int r = 15;
    putLe(d, r + 0, flowId, 4);
    putLe(d, r + 4, 1234, 4);
    putLe(d, r + 84, 1250, 4);
    putLe(d, r + 88, 12345, 4);
    putLe(d, r + 96, 171, 4);
    d.replace(r + 100, 6, QByteArray("\x06\x08\x15\x0A\x1E\x2D", 6));
    putLe(d, r + 112, 77, 4);
    d[r + 121] = 1;
    return withCrc(d);
}

// A look-up of PLU `plu` (21 bytes).
QByteArray lookup(uint32_t plu)
{
    QByteArray d(19, 0);
    d[0] = 0x02;
    putLe(d, 8, 207, 2);
    putLe(d, 10, 100 * 16 + 2, 2);
    putLe(d, 15, plu, 4);
    return withCrc(d);
}

// Resident memory of a process in kB.
qint64 residentKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A program folder with the program and a config.ini, and the running program.
class Program
{
public:
    Program(const QString &name, const QByteArray &ini)
    {
        m_path = m_dir.filePath(name);
        QFile::copy(QStringLiteral(SUITE_BINARY_DIR "/bin/") + name, m_path);
        QFile f(m_dir.filePath(QStringLiteral("config.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path()); // its own instance lock
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool start()
    {
        m_process.start(m_path, {});
        return m_process.waitForStarted();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // A file beside the program.
    bool addFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcess m_process;
};

} // namespace

class tst_ServerPrograms : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    quint16 m_tallyPort = 0;
    quint16 m_fetchPort = 0;

    QByteArray dbSection() const
    {
        const testdb::ServerInfo info = testdb::serverInfo();
        return QStringLiteral("[DB]\r\nServerIP=%1\r\nPORT=%2\r\nDATABASE=tst_serverprograms\r\n"
                              "UID=%3\r\nPASSWORD=\r\n")
                .arg(info.host)
                .arg(info.port)
                .arg(info.user)
                .toUtf8();
    }
    std::unique_ptr<Program> tallypost() const
    {
        return std::make_unique<Program>(QStringLiteral("Tallypost"),
                                         dbSection() + "[FlowInfo]\r\nFlowServerPort="
                                                 + QByteArray::number(m_tallyPort) + "\r\n");
    }
    std::unique_ptr<Program> fetchpost() const
    {
        return std::make_unique<Program>(
                QStringLiteral("Fetchpost"),
                dbSection() + "[System]\r\nDBType=4\r\n[ServerInfo]\r\nLocalServerPort="
                        + QByteArray::number(m_fetchPort) + "\r\nDataFileNr=1\r\n");
    }
    // Waits until both programs answer a valid datagram, at most waitMs; the time it took.
    qint64 bothServe(const Program &tally, const Program &fetch, int waitMs) const
    {
        QElapsedTimer t;
        t.start();
        UdpTestClient c;
        bool tallyServes = false;
        bool fetchServes = false;
        for (uint32_t flow = 1; t.elapsed() < waitMs && !(tallyServes && fetchServes); ++flow) {
            if (!tally.running() || !fetch.running())
                return -1;
            tallyServes = tallyServes || c.request(m_tallyPort, saleLine(flow), 200).size() == 22;
            fetchServes = fetchServes || c.request(m_fetchPort, lookup(120), 200).size() == 286;
        }
        return tallyServes && fetchServes ? t.elapsed() : -1;
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase(QStringLiteral("tst_serverprograms"));
        testdb::exec(m_db, QStringLiteral("insert into plulist (filenr) values (1)"));
        testdb::exec(m_db,
                     QStringLiteral("insert into pluinfo (filenr, plunr, name1, unitprice1) "
                                    "values (1, 120, 'apple', 12.5)"));
        m_tallyPort = freeUdpPort();
        do
            m_fetchPort = freeUdpPort();
        while (m_fetchPort == m_tallyPort);
    }

    // Ten seconds of wrong-length datagrams at Tallypost and of look-ups with a bad CRC at
    // Fetchpost, as any host of the shop's network can send them: their memory stays put and a
    // valid datagram is answered at once afterwards.
    void flood()
    {
        const auto tally = tallypost();
        const auto fetch = fetchpost();
        QVERIFY(tally->start());
        QVERIFY(fetch->start());
        QVERIFY(bothServe(*tally, *fetch, 20000) >= 0);
        QTest::qWait(500);
        const qint64 tallyBefore = residentKb(tally->pid());
        const qint64 fetchBefore = residentKb(fetch->pid());
        QVERIFY(tallyBefore > 0 && fetchBefore > 0);

        QByteArray badCrc = lookup(120);
        badCrc[20] = char(badCrc[20] ^ 0x01);
        const QByteArray wrongLength = saleLine(5).left(240);
        std::atomic<bool> stop{ false };
        std::atomic<qint64> sent{ 0 };
        auto flooder = [&](quint16 port, const QByteArray &datagram) {
            UdpTestClient c;
            while (!stop.load())
                if (c.send(port, datagram))
                    ++sent;
        };
        std::thread a(flooder, m_tallyPort, wrongLength);
        std::thread b(flooder, m_fetchPort, badCrc);
        qint64 tallyPeak = tallyBefore;
        qint64 fetchPeak = fetchBefore;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QTest::qWait(250);
            tallyPeak = std::max(tallyPeak, residentKb(tally->pid()));
            fetchPeak = std::max(fetchPeak, residentKb(fetch->pid()));
        }
        stop = true;
        a.join();
        b.join();
        qInfo("%lld datagrams sent; resident memory Tallypost %lld -> %lld kB, Fetchpost %lld -> "
              "%lld kB",
              qlonglong(sent.load()), tallyBefore, tallyPeak, fetchBefore, fetchPeak);

        QVERIFY(tally->running() && fetch->running());
        UdpTestClient c;
        QElapsedTimer answer;
        answer.start();
        QCOMPARE(c.request(m_tallyPort, saleLine(424242), 1000).size(), 22);
        QCOMPARE(c.request(m_fetchPort, lookup(120), 1000).size(), 286);
        QVERIFY2(answer.elapsed() < 1000, qPrintable(QString::number(answer.elapsed())));
        QVERIFY2(tallyPeak - tallyBefore < 64 * 1024, qPrintable(QString::number(tallyPeak)));
        QVERIFY2(fetchPeak - fetchBefore < 64 * 1024, qPrintable(QString::number(fetchPeak)));
    }

    // SysDBConn.udl beside Fetchpost: the connection goes through ODBC (here the PostgreSQL ODBC
    // driver, for a shop FreeTDS to its SQL Server) and the look-ups of type 4 read the
    // point-of-sale view; the DB section of config.ini, pointing nowhere, is not used.
    void fetchpostThroughDataLinkFile()
    {
        testdb::exec(
                m_db,
                QStringLiteral("create table view_pluinfo (pluNr integer, EAN text, Name1 text, "
                               "Name2 text, UnitPrice1 numeric(10,2), UnitPrice2 numeric(10,2), "
                               "PluType integer, WeightPriceUnit integer, CountUnit text, "
                               "DepartmentNr integer, LabelNr1 integer, LabelNr2 integer, "
                               "ChangePriceFlag integer, DiscountFlag integer, "
                               "PrintPacketDateFlag integer, PrintSellByDateFlag integer, "
                               "PrintSellByDateoffset integer, PrintUseByDateFlag integer, "
                               "PrintUseByDateoffset integer, TraceablityPrintFlag integer, "
                               "ExtractTextNr integer, NFNr integer)"));
        testdb::exec(m_db,
                     QStringLiteral("insert into view_pluinfo values (77, '6900077', '梨', '', "
                                    "4.25, 0, 0, 1, 'kg', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                                    "0)"));
        Program fetch(QStringLiteral("Fetchpost"),
                      "[DB]\r\nServerIP=127.0.0.1\r\nPORT=1\r\n[ServerInfo]\r\nLocalServerPort="
                              + QByteArray::number(m_fetchPort) + "\r\nUserDBType=4\r\n");
        QVERIFY(fetch.addFile(QStringLiteral("SysDBConn.udl"),
                              testdb::odbcDataLink(QStringLiteral("tst_serverprograms")).toUtf8()));
        QVERIFY(fetch.start());
        UdpTestClient c;
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        while (answer.isEmpty() && fetch.running() && t.elapsed() < 20000)
            answer = c.request(m_fetchPort, lookup(77), 300);
        QCOMPARE(answer.size(), 286);
        const auto le32 = [&](int at) {
            return uint32_t(uint8_t(answer[at])) | uint32_t(uint8_t(answer[at + 1])) << 8
                    | uint32_t(uint8_t(answer[at + 2])) << 16
                    | uint32_t(uint8_t(answer[at + 3])) << 24;
        };
        QCOMPARE(le32(16), 77u);
        QCOMPARE(answer.mid(20, 7), QByteArray("6900077"));
        QCOMPARE(le32(16 + 46), 850u); // weighed: twice 4.25
        // Not in the view: the answer of no product.
        answer = c.request(m_fetchPort, lookup(78), 1000);
        QCOMPARE(answer.size(), 286);
        QCOMPARE(le32(16), 0u);
    }

    // A power cut after a large write: the cluster replays its log while both programs start at
    // the same moment. Both wait for it rather than giving up, and serve within the bound.
    void startWhileDatabaseRecovers()
    {
        testdb::exec(m_db,
                     QStringLiteral("create table tst_bulk as select g, repeat('x', 200) as pad "
                                    "from generate_series(1, 300000) g"));
        m_db.close();
        QVERIFY(testdb::stopServerImmediately());
        const auto tally = tallypost();
        const auto fetch = fetchpost();
        QVERIFY(tally->start());
        QVERIFY(fetch->start());
        QTest::qWait(4000); // longer than the programs' own connection attempts
        QVERIFY(testdb::startServer());
        const qint64 took = bothServe(*tally, *fetch, 60000);
        QVERIFY2(took >= 0, "a program gave up or did not serve");
        QVERIFY(m_db.open());
        // The test cluster commits without waiting for the disk, so the immediate stop may
        // have lost the table.
        testdb::exec(m_db, QStringLiteral("drop table if exists tst_bulk"));
    }
};

QTEST_GUILESS_MAIN(tst_ServerPrograms)
#include "tst_serverprograms.moc"
