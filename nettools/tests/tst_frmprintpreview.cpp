// The print-image viewer over loopback UDP: a label of ten 1400-byte frames drawn dot for dot
// with its frame, the byte-exact replies, frames refused for their sender, CRC or size, and
// receipts stacking until the pause or the double click starts them again; an end frame
// without its bytes answered without drawing; a flood from another address bounded in memory
// and in log lines while the window keeps answering.

#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/remote/PreviewFrames.h"
#include "nettools/ui/Unit_frmprintpreview.h"
#include "tests/support/LoadWatch.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<qsizetype>(v.size()));
}

// The label as the scale meant it: a 1 bit black, bit 7 leftmost, the outer dots of the
// label green.
QImage reference(const std::vector<std::uint8_t> &raster, int rows)
{
    QImage img(448, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 448; ++x) {
            const bool black = (raster[std::size_t(y * 56 + x / 8)] >> (7 - x % 8)) & 1;
            const bool edge = x == 0 || x == 447 || y == 0 || y == rows - 1;
            img.setPixel(x, y,
                         edge            ? qRgb(0, 128, 0)
                                 : black ? qRgb(0, 0, 0)
                                         : qRgb(255, 255, 255));
        }
    return img;
}

} // namespace

class tst_FrmPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelOverUdp();
    void refusedFrames_data();
    void refusedFrames();
    void endWithoutData();
    void foreignFlood();
    void receiptsStack();

private:
    QByteArray exchange(QUdpSocket &from, const std::vector<std::uint8_t> &frame,
                        int waitMs = 2000);
    QTemporaryDir m_dir;
    std::unique_ptr<nettools::dm::TDM_SearchScale> m_dm;
    std::unique_ptr<TFrmPrintPreview> m_w;
    QUdpSocket m_scale;
};

void tst_FrmPrintPreview::initTestCase()
{
    m_dm = std::make_unique<nettools::dm::TDM_SearchScale>(m_dir.path());
    m_dm->RemoteIP = "127.0.0.1";
    m_dm->PreviewPort = 40000 + int(::getpid() % 20000);
    m_w = std::make_unique<TFrmPrintPreview>(*m_dm);
    m_w->show();
    QCOMPARE(m_w->edtPort->text(), QString::number(m_dm->PreviewPort));
    QVERIFY(!m_w->btnStop->isEnabled());
    m_w->btnStart->click();
    QVERIFY(m_w->Receiving());
    QVERIFY(!m_w->btnStart->isEnabled());
    QTRY_VERIFY(m_dm->PreviewBusy.load());
    QVERIFY(m_scale.bind(QHostAddress("127.0.0.1"), 0));
}

QByteArray tst_FrmPrintPreview::exchange(QUdpSocket &from, const std::vector<std::uint8_t> &frame,
                                         int waitMs)
{
    from.writeDatagram(bytesOf(frame), QHostAddress::LocalHost, quint16(m_dm->PreviewPort));
    if (!from.waitForReadyRead(waitMs))
        return {};
    return from.receiveDatagram().data();
}

void tst_FrmPrintPreview::labelOverUdp()
{
    QVERIFY(exchange(m_scale, nettools::remote::CommandFrame(102, {}), 200).isEmpty());
    std::vector<std::uint8_t> all;
    for (int f = 0; f < 10; ++f) {
        std::vector<std::uint8_t> raster(1400);
        for (std::size_t i = 0; i < raster.size(); ++i)
            raster[i] = static_cast<std::uint8_t>((i * 7 + std::size_t(f) * 13) ^ (i >> 3));
        all.insert(all.end(), raster.begin(), raster.end());
        const QByteArray r = exchange(m_scale, nettools::remote::CommandFrame(101, raster));
        QCOMPARE(r.size(), 18);
        QCOMPARE(r.at(0), char(0x66));
    }
    const std::uint8_t end[3] = { 1, 0, 56 };
    QCOMPARE(exchange(m_scale, nettools::remote::CommandFrame(104, end)).size(), 18);
    QTRY_COMPARE(m_w->lblWidth->text(), QString("宽高56x31"));
    QCOMPARE(m_w->lblPaper->text(), QString("标签"));
    QCOMPARE(m_w->lblDir->text(), QString("正向"));
    QCOMPARE(m_w->Picture().copy(0, 0, 448, 250), reference(all, 250));
    // The same label as a golden picture, drawn from the bits by data/make_preview_label.py.
    const QImage golden(QStringLiteral(PREVIEW_DATA_DIR "/preview-label-448x250.png"));
    QVERIFY(!golden.isNull());
    QCOMPARE(m_w->Picture().copy(0, 0, 448, 250), golden.convertToFormat(m_w->Picture().format()));
    QCOMPARE(m_w->Picture().pixel(10, 250), qRgb(255, 255, 255));

    // The asking commands and the end after them.
    QCOMPARE(exchange(m_scale, nettools::remote::CommandFrame(110, {})).size(), 19);
    const QByteArray r112 = exchange(m_scale, nettools::remote::CommandFrame(112, {}));
    QCOMPARE(r112.size(), 20);
    QCOMPARE(r112.mid(16, 2), QByteArray("\xE8\x03", 2));
    QCOMPARE(exchange(m_scale, nettools::remote::CommandFrame(104, end)).size(), 20);
}

void tst_FrmPrintPreview::refusedFrames_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("log");
    auto bytes = [](const std::vector<std::uint8_t> &v) { return bytesOf(v); };
    QByteArray badCrc = bytes(nettools::remote::CommandFrame(110, {}));
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("another address")
            << "127.0.0.2" << bytes(nettools::remote::CommandFrame(110, {}))
            << "Frame from 127.0.0.2, skip!";
    QTest::newRow("bad CRC") << "127.0.0.1" << badCrc << "Crc error, skip!";
    QTest::newRow("longer than 1600 bytes")
            << "127.0.0.1"
            << bytes(nettools::remote::CommandFrame(101, std::vector<std::uint8_t>(1590, 1)))
            << "Frame too long or past the image buffer, skip!";
}

void tst_FrmPrintPreview::refusedFrames()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, frame);
    QFETCH(QString, log);
    QUdpSocket s;
    QVERIFY(s.bind(QHostAddress(sender), 0));
    s.writeDatagram(frame, QHostAddress::LocalHost, quint16(m_dm->PreviewPort));
    QTRY_VERIFY(m_w->memLog->toPlainText().section('\n', 0, 0).endsWith(log));
    QVERIFY(!s.waitForReadyRead(200));
    // Each tick of the log timer takes the waiting lines once: a few ticks later the line
    // still stands in the log once.
    QTest::qWait(500);
    QCOMPARE(m_w->memLog->toPlainText().count(log), 1);
    // The receiver goes on.
    QCOMPARE(exchange(m_scale, nettools::remote::CommandFrame(110, {})).size(), 19);
}

void tst_FrmPrintPreview::endWithoutData()
{
    const QImage before = m_w->Picture();
    const QString width = m_w->lblWidth->text();
    QVERIFY(exchange(m_scale, nettools::remote::CommandFrame(102, {}), 200).isEmpty());
    QCOMPARE(exchange(m_scale,
                      nettools::remote::CommandFrame(101, std::vector<std::uint8_t>(560, 0xFF)))
                     .size(),
             18);
    const QByteArray r = exchange(m_scale, nettools::remote::CommandFrame(104, {}));
    QCOMPARE(r.size(), 18);
    QCOMPARE(r.at(0), char(0x66));
    QCOMPARE(r.at(9), char(104));
    QTest::qWait(100);
    QCOMPARE(m_w->lblWidth->text(), width);
    QCOMPARE(m_w->Picture(), before);
}

void tst_FrmPrintPreview::foreignFlood()
{
    // Ten seconds of datagrams as fast as one thread sends them, from an address that is not
    // the scale's.
    const quint16 port = quint16(m_dm->PreviewPort);
    std::atomic<bool> stop{ false };
    std::atomic<qint64> sent{ 0 };
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000002);
        ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto frame = nettools::remote::CommandFrame(110, {});
        while (!stop.load()) {
            if (::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to),
                         sizeof to)
                > 0)
                ++sent;
        }
        ::close(fd);
    });
    testload::LoadWatch watch;
    watch.run(10000);
    stop = true;
    flood.join();
    qInfo("flood: %lld datagrams, resident %lld -> %lld kB, longest pause %lld ms", sent.load(),
          watch.before / 1024, watch.peak / 1024, watch.worstGap);
    QVERIFY(sent.load() > 1000);
    watch.checkSteady();
    QTRY_VERIFY(m_w->memLog->toPlainText().contains("Frame from 127.0.0.2, skip!"));
    QVERIFY(m_w->memLog->document()->blockCount() <= 301);
    // The scale is still answered.
    QCOMPARE(exchange(m_scale, nettools::remote::CommandFrame(110, {})).size(), 19);
}

void tst_FrmPrintPreview::receiptsStack()
{
    qint64 now = 1000000;
    m_w->Now = [&now] { return now; };
    nettools::remote::Image receipt;
    receipt.paperKind = 1;
    receipt.rowBytes = 56;
    receipt.raster.assign(300 * 56, 0xFF);
    m_w->DrawImage(receipt); // after a label: starts at the top
    QCOMPARE(m_w->RowPos, 300);
    now += 1000;
    receipt.raster.assign(300 * 56, 0x80); // one black dot at the left of each row
    m_w->DrawImage(receipt);
    QCOMPARE(m_w->RowPos, 600);
    QCOMPARE(m_w->lblPaper->text(), QString("收据"));
    QCOMPARE(m_w->lblWidth->text(), QString("宽高56x500"));
    QCOMPARE(m_w->Picture().pixel(447, 299), qRgb(0, 0, 0));
    QCOMPARE(m_w->Picture().pixel(0, 300), qRgb(0, 0, 0));
    QCOMPARE(m_w->Picture().pixel(1, 300), qRgb(255, 255, 255));

    // 30 s without a drawing: the next receipt starts at the top on a clean picture.
    now += 30001;
    m_w->DrawImage(receipt);
    QCOMPARE(m_w->RowPos, 300);
    QCOMPARE(m_w->Picture().pixel(1, 0), qRgb(255, 255, 255));
    QCOMPARE(m_w->Picture().pixel(0, 300), qRgb(255, 255, 255));

    // A double click clears; the next receipt starts at row 0.
    QTest::mouseDClick(m_w->imgPrintView, Qt::LeftButton);
    QCOMPARE(m_w->RowPos, 0);
    QCOMPARE(m_w->Picture().pixel(0, 0), qRgb(255, 255, 255));
    m_w->DrawImage(receipt);
    QCOMPARE(m_w->RowPos, 300);

    // Closing stops the receiver and the busy flag that the polls announce.
    m_w->close();
    QVERIFY(!m_w->Receiving());
    QVERIFY(!m_dm->PreviewBusy.load());
    QTRY_COMPARE(m_w->lblWidth->text(), QString("-"));
    m_w.reset();
}

QTEST_MAIN(tst_FrmPrintPreview)
#include "tst_frmprintpreview.moc"
