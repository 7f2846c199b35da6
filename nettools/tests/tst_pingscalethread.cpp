// The online check of one scale: the status texts by MAC class, the sequence of reports
// through the data module's ping and ARP seams, and (in a network namespace that the test
// script makes) real echoes from an answering and a silent address.

#include "core/dm/Unit_dm.h"
#include "nettools/check/Unit_pingscalethread.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests the online check of one scale, with the answers supplied by the test except in the one
// case that sends real echoes. The ping result comes from a function set on the data module and
// the ARP table from temporary files; the worker thread then runs to its end, and the reports it
// signalled are compared with the expected ones. The ping function is static and so shared by the
// whole process: a test sets it before the thread starts and clears it after the wait.
class tst_PingScaleThread : public QObject
{
    Q_OBJECT

private slots:
    void statusText_data();
    void statusText();
    void reports_data();
    void reports();
    void secondArpLook_data();
    void secondArpLook();
    void realEcho();
};

// The first three groups of the MAC decide the class: 02-00-00 and 02-00-01 differ only in the
// third, and only the former gives the TK00 text. The inputs are lower case and the expected texts
// upper case, so the conversion is checked too. An empty MAC gives the read-failure text.
void tst_PingScaleThread::statusText_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("text");
    QTest::newRow("TK00 by CA-8E-BF") << "ca-8e-bf-12-34-56"
                                      << "在线,TK00系列,Mac:CA-8E-BF-12-34-56";
    QTest::newRow("TK00 by 02-00-00") << "02-00-00-aa-bb-cc"
                                      << "在线,TK00系列,Mac:02-00-00-AA-BB-CC";
    QTest::newRow("other maker") << "00-1a-2b-3c-4d-5e"
                                 << "在线,型号未知,Mac:00-1A-2B-3C-4D-5E";
    QTest::newRow("near miss 02-00-01") << "02-00-01-aa-bb-cc"
                                        << "在线,型号未知,Mac:02-00-01-AA-BB-CC";
    QTest::newRow("no MAC") << ""
                            << "在线,Mac读取失败！";
}

void tst_PingScaleThread::statusText()
{
    QFETCH(QString, mac);
    QFETCH(QString, text);
    QCOMPARE(nettools::check::OnlineStatus(mac), text);
}

void tst_PingScaleThread::reports_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("silent") << "10.0.0.9" << QStringList{ "不在线！" };
    QTest::newRow("TK00 scale") << "10.0.0.1"
                                << QStringList{ "在线!", "在线,TK00系列,Mac:CA-8E-BF-12-34-56" };
    QTest::newRow("other device") << "10.0.0.2"
                                  << QStringList{ "在线!", "在线,型号未知,Mac:00-1A-2B-3C-4D-5E" };
    // An incomplete entry (flags 0x0) is no entry.
    QTest::newRow("answers, no ARP entry")
            << "10.0.0.3" << QStringList{ "在线!", "在线,Mac读取失败！" };
}

void tst_PingScaleThread::reports()
{
    QFETCH(QString, address);
    QFETCH(QStringList, reports);
    QTemporaryDir dir;
    const QString arp = dir.filePath("arp");
    QFile f(arp);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
            "10.0.0.1         0x1         0x2         ca:8e:bf:12:34:56     *        eth0\n"
            "10.0.0.2         0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n"
            "10.0.0.3         0x1         0x0         00:00:00:00:00:00     *        eth0\n");
    // QFile buffers its writes, so the table has to be closed before the thread reads it by path.
    f.close();
    TDM dm(dir.path());
    // The skip comes before SetPinger(), so a skipped row leaves no replaced pinger behind for the
    // next test.
    if (!dm.InitIcmp())
        QSKIP("this process may not send ICMP echoes");
    dm.SetArpTablePath(arp);
    TDM::SetPinger([](const QString &a) { return a == "10.0.0.9" ? -1 : 0; });
    TPingScaleThread t(dm, address, 17);
    // QSignalSpy records through a direct connection, in the thread that emits, so no event loop
    // has to run here. The list is complete once wait() returns.
    QSignalSpy spy(&t, &TPingScaleThread::ReportStatus);
    t.start();
    QVERIFY(t.wait(5000));
    TDM::SetPinger({});
    QStringList got;
    for (const auto &args : spy) {
        // The number given to the constructor comes back as the first argument of each report, the
        // text as the second.
        QCOMPARE(args.at(0).toInt(), 17);
        got << args.at(1).toString();
    }
    QCOMPARE(got, reports);
}

// The ARP entry may appear only after the first look: the second look finds it. The table
// changes between the looks (the data module reads a first and then a second file).
void tst_PingScaleThread::secondArpLook_data()
{
    QTest::addColumn<QByteArray>("firstTable");
    QTest::addColumn<QByteArray>("secondTable");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("looks");
    const QByteArray title =
            "IP address       HW type     Flags       HW address            Mask     Device\n";
    const QByteArray incomplete =
            "10.0.0.1         0x1         0x0         00:00:00:00:00:00     *        eth0\n";
    const QByteArray complete =
            "10.0.0.1         0x1         0x2         ca:8e:bf:12:34:56     *        eth0\n";
    const QByteArray other =
            "10.0.0.1         0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n";
    QTest::newRow("filled after the first look")
            << title + incomplete << title + complete << "在线,TK00系列,Mac:CA-8E-BF-12-34-56" << 2;
    QTest::newRow("absent, then there")
            << title << title + complete << "在线,TK00系列,Mac:CA-8E-BF-12-34-56" << 2;
    // The second table holds a different MAC, so a needless second look would show in the status
    // as well as in the count.
    QTest::newRow("found at once: no second look")
            << title + other << title + complete << "在线,型号未知,Mac:00-1A-2B-3C-4D-5E" << 1;
    QTest::newRow("never filled") << title + incomplete << title << "在线,Mac读取失败！" << 2;
}

void tst_PingScaleThread::secondArpLook()
{
    QFETCH(QByteArray, firstTable);
    QFETCH(QByteArray, secondTable);
    QFETCH(QString, status);
    QFETCH(int, looks);
    QTemporaryDir dir;
    const QStringList tables = { dir.filePath("arp1"), dir.filePath("arp2") };
    // Each QFile closes at the end of its pass, which puts both tables on disk before the thread
    // starts.
    for (int i = 0; i < 2; ++i) {
        QFile f(tables[i]);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(i == 0 ? firstTable : secondTable);
    }
    TDM dm(dir.path());
    if (!dm.InitIcmp())
        QSKIP("this process may not send ICMP echoes");
    TDM::SetPinger([](const QString &) { return 0; });
    TPingScaleThread t(dm, "10.0.0.1", 3);
    int calls = 0;
    t.SetArpLook([&](const QString &address, char *out) {
        // The first look reads arp1 and the second arp2; min() keeps the index at 1 for further
        // looks, which then show up in the count instead of running past the list.
        dm.SetArpTablePath(tables[std::min(calls++, 1)]);
        return dm.GetMacByArp(address, out);
    });
    QSignalSpy spy(&t, &TPingScaleThread::ReportStatus);
    t.start();
    QVERIFY(t.wait(5000));
    TDM::SetPinger({});
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(1).toString(), status);
    QCOMPARE(calls, looks);
}

void tst_PingScaleThread::realEcho()
{
    // The test needs one address that answers and one that stays silent, which only the prepared
    // namespace provides, so it is skipped unless the variable is exactly 1.
    if (qEnvironmentVariable("NETNS_ECHO") != "1")
        QSKIP("runs in the network namespace of ping-netns.sh");
    QTemporaryDir dir;
    TDM dm(dir.path());
    // A refusal of ICMP is a failure here, not a skip as in the tests above.
    QVERIFY(dm.InitIcmp());
    TPingScaleThread online(dm, "127.0.0.1", 1);
    TPingScaleThread offline(dm, "10.99.0.2", 2);
    QSignalSpy on(&online, &TPingScaleThread::ReportStatus);
    QSignalSpy off(&offline, &TPingScaleThread::ReportStatus);
    online.start();
    offline.start();
    QVERIFY(online.wait(5000));
    QVERIFY(offline.wait(5000));
    QCOMPARE(off.size(), 1);
    QCOMPARE(off.at(0).at(1).toString(), "不在线！");
    QCOMPARE(on.size(), 2);
    QCOMPARE(on.at(0).at(1).toString(), "在线!");
    // The loopback has no ARP entry.
    QCOMPARE(on.at(1).at(1).toString(), "在线,Mac读取失败！");
}

QTEST_GUILESS_MAIN(tst_PingScaleThread)
#include "tst_pingscalethread.moc"
