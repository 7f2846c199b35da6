// The scale probe: the query's bytes, the checks on the answer, the key look-up, one probe
// against simulated scales of each kind, and scans of a loopback /24 with the worker limit,
// stop and destruction under way.

#include "SimNet.h"
#include "core/text/Gbk.h"
#include "nettools/probe/ScaleProbe.h"
#include "nettools/probe/Unit_scalefindthread.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace nettools::probe;

namespace {

using Bytes = std::vector<std::uint8_t>;

// 0x66 + a frame header with the given length, count and size, then the text.
Bytes answer(unsigned length, unsigned count, unsigned size, const std::string &text,
             std::uint8_t prefix = 0x66, std::uint8_t start = 0x02)
{
    Bytes b(16, 0);
    b[0] = prefix;
    b[1] = start;
    b[2] = std::uint8_t(length);
    b[3] = std::uint8_t(length >> 8);
    b[4] = std::uint8_t(count);
    b[5] = std::uint8_t(count >> 8);
    b[6] = std::uint8_t(size);
    b[7] = std::uint8_t(size >> 8);
    for (char c : text)
        b.push_back(std::uint8_t(c));
    return b;
}

Bytes sound(const std::string &text)
{
    return answer(unsigned(text.size()) + 8, 1, unsigned(text.size()), text);
}

ProbeTiming quick()
{
    ProbeTiming t;
    t.serviceConnectMs = { 300, 200, 100 };
    t.smartConnectMs = { 100, 100 };
    t.stoppedTailMs = 20;
    t.doneTailMs = 20;
    return t;
}

} // namespace

class tst_ScaleProbe : public QObject
{
    Q_OBJECT

private slots:
    void queryBytes();
    void replyChecks_data();
    void replyChecks();
    void replyValue_data();
    void replyValue();
    void probeKinds_data();
    void probeKinds();
    void probeGivesUpWhenStopped();
    void scanFindsEveryKind();
    void scanKeepsTheWorkerLimit();
    void stopAndDestroyDuringScan();
};

void tst_ScaleProbe::queryBytes()
{
    const auto q = ScaleInfoQuery();
    const Bytes expected{ 0x02, 0x09, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xC6,
                          0x07, 0xE3, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xE2, 0xEF };
    QCOMPARE(Bytes(q.begin(), q.end()), expected);
}

void tst_ScaleProbe::replyChecks_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("text");
    const std::string t = "SCALENUMBER:7\r\nMAC:AA";
    QTest::newRow("sound") << sound(t) << true << QByteArray::fromStdString(t);
    const Bytes whole = sound(t);
    QTest::newRow("14 bytes") << Bytes(whole.begin(), whole.begin() + 14) << false << QByteArray();
    QTest::newRow("15 bytes, header only")
            << Bytes(whole.begin(), whole.begin() + 15) << true << QByteArray();
    QTest::newRow("prefix 0x06") << answer(unsigned(t.size()) + 8, 1, unsigned(t.size()), t, 0x06)
                                 << false << QByteArray();
    QTest::newRow("start byte 0x03")
            << answer(unsigned(t.size()) + 8, 1, unsigned(t.size()), t, 0x66, 0x03) << false
            << QByteArray();
    QTest::newRow("length field off by one")
            << answer(unsigned(t.size()) + 9, 1, unsigned(t.size()), t) << false << QByteArray();
    // 1 × 65535 + 8 is 65543, whose low 16 bits are 7: no match without wrapping round.
    QTest::newRow("length field of the wrapped sum")
            << answer(7, 1, 65535, t) << false << QByteArray();
    QTest::newRow("count × size past 16 bits") << answer(8, 256, 256, t) << false << QByteArray();
    QTest::newRow("record size past the data: cut")
            << answer(100 + 8, 1, 100, t) << true << QByteArray::fromStdString(t);
    QTest::newRow("two records count")
            << answer(2 * 4 + 8, 2, 4, "ABCDEFGH") << true << QByteArray("ABCD");
}

void tst_ScaleProbe::replyChecks()
{
    QFETCH(Bytes, bytes);
    QFETCH(bool, valid);
    QFETCH(QByteArray, text);
    const auto got = ScaleInfoReplyText(bytes);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(QByteArray::fromStdString(*got), text);
}

void tst_ScaleProbe::replyValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString full = "SCALENUMBER: 12 \r\nSCALETYPE:5210W\r\nAPPLSW:V1.2\r\nMAC:02-00-00-AA";
    QTest::newRow("middle line") << full << "SCALETYPE:"
                                 << "5210W";
    QTest::newRow("trimmed") << full << "SCALENUMBER:"
                             << "12";
    QTest::newRow("last line without CR LF") << full << "MAC:"
                                             << "02-00-00-AA";
    QTest::newRow("missing key") << full << "MASK:"
                                 << "";
    QTest::newRow("empty key") << full << ""
                               << "";
    QTest::newRow("lone LF is no line end") << "A:x\ny\r\nB:z"
                                            << "A:"
                                            << "x\ny";
    QTest::newRow("control characters trimmed") << "A:\t\x01v\x02\r\n"
                                                << "A:"
                                                << "v";
}

void tst_ScaleProbe::replyValue()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(ReplyValue(text, key), value);
}

void tst_ScaleProbe::probeKinds_data()
{
    QTest::addColumn<int>("kind"); // 0 classic, 1 silent, 2 garbage, 3 smart, 4 nothing
    QTest::addColumn<int>("state");
    QTest::newRow("classic scale") << 0 << int(ProbeAnswered);
    QTest::newRow("accepts, never answers") << 1 << int(ProbeSilent);
    QTest::newRow("accepts, answers no frame") << 2 << int(ProbeSilent);
    QTest::newRow("smart scale") << 3 << int(ProbeSmart);
    QTest::newRow("nothing listens") << 4 << int(ProbeNothing);
}

void tst_ScaleProbe::probeKinds()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    const QString address = nettools::tests::testPrefix() + ".9";
    nettools::tests::Scales scales;
    transfer::sim::ScaleIdentity id;
    id.scaleNumber = 12;
    id.type = "5210w";
    id.mac = "02-00-00-01-02-03";
    if (kind <= 2) {
        auto *s = scales.add(address, kScalePort, id);
        QVERIFY(s);
        if (kind == 1)
            s->setFault(transfer::sim::Fault::Silent);
        if (kind == 2)
            s->setFault(transfer::sim::Fault::Garbage);
    } else if (kind == 3) {
        QVERIFY(scales.add(address, 5555));
    }
    QElapsedTimer clock;
    clock.start();
    const ProbeResult r = RunProbe(address, kScalePort, ProbeTiming{});
    QCOMPARE(r.state, state);
    QCOMPARE(r.address, address);
    // Refusals answer at once: no kind waits out the 1200 + 800 + 500 ms of silent addresses
    // (a silent peer costs one pass of the socket's 1500 ms receive wait).
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    if (state == ProbeAnswered) {
        QCOMPARE(r.replyText,
                 "SCALENUMBER:12\r\nSCALETYPE:5210w\r\nAPPLSW:SIMSCALE "
                 "1.0\r\nMASK:255.255.255.0\r\nMAC:02-00-00-01-02-03");
        QCOMPARE(ReplyValue(r.replyText.toUpper(), "SCALETYPE:"), "5210W");
    } else {
        QVERIFY(r.replyText.isEmpty());
    }
}

void tst_ScaleProbe::probeGivesUpWhenStopped()
{
    std::atomic<bool> stop{ true };
    QElapsedTimer clock;
    clock.start();
    // A silent address would cost seconds; a stopped probe makes no attempt at all.
    const ProbeResult r = RunProbe("192.0.2.1", kScalePort, ProbeTiming{}, &stop);
    QCOMPARE(r.state, int(ProbeNothing));
    QVERIFY(clock.elapsed() < 100);
}

void tst_ScaleProbe::scanFindsEveryKind()
{
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::Scales scales;
    for (int n : { 3, 77, 254 })
        QVERIFY(scales.add(prefix + '.' + QString::number(n), kScalePort));
    QVERIFY(scales.add(prefix + ".100", 5555));
    TProbeScan scan;
    scan.SetTiming(quick());
    QSignalSpy started(&scan, &TProbeScan::probeStarted);
    QSignalSpy reported(&scan, &TProbeScan::probeReported);
    QSignalSpy ended(&scan, &TProbeScan::scanEnded);
    scan.Start(prefix, 1, 254);
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 254, 10000);
    QCOMPARE(started.size(), 254);
    QCOMPARE(started.last().at(1).toInt(), 100);
    QCOMPARE(scan.RunningProbes(), 0);
    // The starts come in address order with a progress that never goes back; every address
    // is reported once.
    int percent = 0;
    for (int i = 0; i < started.size(); ++i) {
        QCOMPARE(started.at(i).at(0).toString(), prefix + '.' + QString::number(i + 1));
        QVERIFY(started.at(i).at(1).toInt() >= percent);
        percent = started.at(i).at(1).toInt();
    }
    QMap<QString, int> found;
    QSet<QString> reportedOnce;
    for (const auto &args : reported) {
        const auto r = args.at(0).value<ProbeResult>();
        QVERIFY2(!reportedOnce.contains(r.address), qPrintable(r.address));
        reportedOnce.insert(r.address);
        if (r.state != ProbeNothing)
            found[r.address] = r.state;
    }
    QCOMPARE(found.size(), 4);
    QCOMPARE(found.value(prefix + ".3"), int(ProbeAnswered));
    QCOMPARE(found.value(prefix + ".254"), int(ProbeAnswered));
    QCOMPARE(found.value(prefix + ".100"), int(ProbeSmart));
}

void tst_ScaleProbe::scanKeepsTheWorkerLimit()
{
    // Addresses where something accepts and never answers hold their probe for the reply wait,
    // so the scan must wait for free places.
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::Scales scales;
    for (int n = 1; n <= 20; ++n) {
        auto *s = scales.add(prefix + '.' + QString::number(n), kScalePort);
        QVERIFY(s);
        s->setFault(transfer::sim::Fault::Silent);
    }
    TProbeScan scan;
    ProbeTiming t = quick();
    t.startGapMs = 0;
    t.fullWaitMs = 5;
    scan.SetTiming(t);
    int most = 0;
    QSignalSpy reported(&scan, &TProbeScan::probeReported);
    connect(&scan, &TProbeScan::probeStarted, this,
            [&] { most = std::max(most, scan.RunningProbes()); });
    // Start from the highest address: the range is given the wrong way round.
    scan.Start(prefix, 20, 1);
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 20, 20000);
    QCOMPARE(most, kMaxRunningProbes);
    for (const auto &args : reported)
        QCOMPARE(args.at(0).value<ProbeResult>().state, int(ProbeSilent));
}

void tst_ScaleProbe::stopAndDestroyDuringScan()
{
    // Service ports that hold every connect for its whole limit: each probe takes the three
    // service waits (600 ms here) before it tries the smart scale's port. One smart scale
    // among them.
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::StalledPorts stalled;
    for (int n = 1; n <= 30; ++n)
        QVERIFY(stalled.add(prefix + '.' + QString::number(n), kScalePort));
    nettools::tests::Scales scales;
    QVERIFY(scales.add(prefix + ".5", 5555));

    auto scan = std::make_unique<TProbeScan>();
    scan->SetTiming(quick());
    QSignalSpy ended(scan.get(), &TProbeScan::scanEnded);
    QSignalSpy started(scan.get(), &TProbeScan::probeStarted);
    QSignalSpy reported(scan.get(), &TProbeScan::probeReported);
    scan->Start(prefix, 1, 30);
    QTRY_COMPARE(started.size(), kMaxRunningProbes);
    QVERIFY(reported.isEmpty());
    scan->Stop();
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    // No further probe starts; the running ones finish and report, the smart scale too.
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), kMaxRunningProbes, 5000);
    QCOMPARE(started.size(), kMaxRunningProbes);
    QCOMPARE(scan->RunningProbes(), 0);
    QMap<QString, int> states;
    for (const auto &args : reported) {
        const auto r = args.at(0).value<ProbeResult>();
        states[r.address] = r.state;
    }
    QCOMPARE(states.size(), kMaxRunningProbes);
    QCOMPARE(states.value(prefix + ".5"), int(ProbeSmart));
    QCOMPARE(states.value(prefix + ".6"), int(ProbeNothing));

    // A second scan, destroyed while its probes run: the destructor stops them at their next
    // step and waits for them, and no report arrives afterwards.
    scan->Start(prefix, 1, 30);
    QTRY_VERIFY(scan->ThreadCount() >= 5);
    QElapsedTimer clock;
    clock.start();
    scan.reset();
    QVERIFY(clock.elapsed() < 1500);
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(tst_ScaleProbe)
#include "tst_scaleprobe.moc"
