// The remote-control window against the simulated scale's remote side: what the display shows
// (texts in the scale's font, colours, alignment, cursor, indicators, keyboard kind), the keys
// and long presses that reach the scale, the refusals at connect (bad address, no ICMP socket,
// the address held by a second process), the print-image viewer's life, and the whole road
// over real echoes in a private network namespace.
//
// The program enters a network namespace of its own before anything else starts (as root, or
// through a user namespace): there lo answers on all of 127/8, the kernel's own echo replies
// are off and the simulated scale answers on a raw socket. Where namespaces are refused, the
// real-echo case is skipped with the reason; the others run over an in-process transport.

#include "core/base/InstanceLock.h"
#include "core/base/ShowMsg.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmfarpanel.h"
#include "nettools/ui/Unit_frmprintpreview.h"
#include "transfer/net/MyPing.h"
#include "transfer/sim/RemoteResponder.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString g_noNamespace; // why the real-echo case cannot run; empty when it can

bool writeFile(const char *path, const std::string &text)
{
    std::ofstream f(path);
    return static_cast<bool>(f << text << std::flush);
}

// A network namespace of this process with lo up and the kernel's echo replies off.
QString enterNetworkNamespace()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        const int asRoot = errno;
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return QStringLiteral("no network namespace here (unshare: %1; with a user "
                                  "namespace: %2)")
                    .arg(QString::fromLocal8Bit(std::strerror(asRoot)),
                         QString::fromLocal8Bit(std::strerror(errno)));
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return QStringLiteral("no network namespace here (user namespace without an id map)");
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0
            && (ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP), true)
            && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!up)
        return QStringLiteral("the namespace's loopback does not come up: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    writeFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
    if (!transfer::sim::RemoteResponder::kernelEchoOff())
        return QStringLiteral("the namespace's kernel keeps answering echoes itself "
                              "(net.ipv4.icmp_echo_ignore_all cannot be set)");
    return {};
}

// Echoes handed straight to the simulated scale, replies queued as a raw socket delivers
// them; foreign makes every reply come from another address.
class ResponderTransport : public transfer::net::IcmpTransport
{
public:
    ResponderTransport(transfer::sim::RemoteResponder &responder, std::atomic<bool> &foreign)
        : m_responder(responder),
          m_foreign(foreign)
    {
    }
    std::uint16_t bindIdentifier(std::uint16_t wanted) override { return wanted; }
    bool send(in_addr address, const std::uint8_t *packet, std::size_t length) override
    {
        std::vector<std::uint8_t> reply = m_responder.handle(packet, length);
        if (reply.empty())
            return true;
        std::vector<std::uint8_t> datagram(20, 0);
        datagram[0] = 0x45;
        datagram[8] = 64;
        datagram.insert(datagram.end(), reply.begin(), reply.end());
        in_addr from = address;
        if (m_foreign)
            from.s_addr ^= htonl(1);
        std::lock_guard lock(m_mutex);
        m_queue.push_back({ std::move(datagram), from });
        m_ready.notify_one();
        return true;
    }
    int receive(std::uint8_t *buffer, std::size_t capacity, int waitMs, in_addr &from) override
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, std::chrono::milliseconds(waitMs),
                              [this] { return !m_queue.empty(); }))
            return 0;
        auto [datagram, sender] = std::move(m_queue.front());
        m_queue.pop_front();
        if (datagram.size() > capacity)
            return -2;
        std::memcpy(buffer, datagram.data(), datagram.size());
        from = sender;
        return static_cast<int>(datagram.size());
    }
    bool setTimeToLive(int) override { return true; }
    const char *kind() const override { return "simulated scale"; }

private:
    transfer::sim::RemoteResponder &m_responder;
    std::atomic<bool> &m_foreign;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::pair<std::vector<std::uint8_t>, in_addr>> m_queue;
};

// A display that shows every kind of field: the font's glyphs on lines 1 and 4, each colour
// and alignment, a cursor past the text's end, a struck-out text line, indicators 1 and 31.
transfer::sim::RemoteDisplay richDisplay()
{
    transfer::sim::RemoteDisplay d;
    d.keyboardKind = 1;
    d.version = "V1.35 ";
    d.lines[0] = { u"  {}|", 1, 1 };
    d.lines[1] = { u"1.234", 0, 2 };
    d.lines[2] = { u"{|", 1, 0 };
    d.lines[3] = { u"{}|", 255, 0 };
    d.text = { u"AB", 0, 1 };
    d.cursor = 5;
    d.struckOut = 1;
    d.indicators = (1ULL << 1) | (1ULL << 31);
    return d;
}

QColor colourOf(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

class tst_FrmFarpanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parseAddress_data();
    void parseAddress();
    void connectRefused_data();
    void connectRefused();
    void showsTheDisplay();
    void keysReachTheScale_data();
    void keysReachTheScale();
    void foreignRepliesIgnored();
    void viewerFollowsTheConnection();
    void realEchoInNamespace();

private:
    QString address(int last) const { return QStringLiteral("%1.%2").arg(m_prefix).arg(last); }
    void connectWindow();

    QTemporaryDir m_dir;
    QString m_prefix;
    QStringList m_messages;
    std::unique_ptr<nettools::dm::TDM_SearchScale> m_dm;
    std::unique_ptr<TFrmFarpanel> m_w;
    std::unique_ptr<transfer::sim::RemoteResponder> m_scale;
    std::atomic<bool> m_foreign{ false };
    qint64 m_now = 0;
};

void tst_FrmFarpanel::initTestCase()
{
    // Lock names carry the address: parallel runs of this test use addresses of their own.
    m_prefix = QStringLiteral("10.%1.%2").arg(::getpid() / 250 % 250).arg(::getpid() % 250);
    msg::setSink([this](const QString &text, const QString &caption, int) {
        m_messages << caption + '|' + text;
        return int(msg::IDOK);
    });
}

void tst_FrmFarpanel::init()
{
    m_messages.clear();
    m_foreign = false;
    m_scale = std::make_unique<transfer::sim::RemoteResponder>();
    m_dm = std::make_unique<nettools::dm::TDM_SearchScale>(m_dir.path());
    m_w = std::make_unique<TFrmFarpanel>(*m_dm);
    m_w->MakePing = [this] {
        return std::make_unique<TMyPing>(std::make_unique<ResponderTransport>(*m_scale, m_foreign));
    };
    m_w->Now = [this] { return m_now; };
    m_w->show();
}

void tst_FrmFarpanel::cleanup()
{
    if (m_w && m_w->btnDisconnect->isEnabled())
        m_w->btnDisconnect->click();
    m_w.reset();
    m_scale.reset();
}

void tst_FrmFarpanel::connectWindow()
{
    m_w->edtIP->setText(address(7));
    m_w->btnConnect->click();
    QVERIFY(m_w->Connected());
    QVERIFY(!m_w->btnConnect->isEnabled());
    QVERIFY(!m_w->btnExit->isEnabled());
    QVERIFY(!m_w->edtIP->isEnabled());
    QVERIFY(m_w->btnDisconnect->isEnabled());
    QVERIFY(m_w->FrmPrintPreview && !m_w->FrmPrintPreview->isVisible());
}

void tst_FrmFarpanel::parseAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("plain") << "192.168.1.7"
                           << "192.168.1.7" << 60007;
    QTest::newRow("leading zeros, blanks") << " 192.168.001.010"
                                           << "192.168.1.10" << 60010;
    QTest::newRow("255 refused") << "192.168.1.255"
                                 << "" << 0;
    QTest::newRow("three parts") << "192.168.1"
                                 << "" << 0;
}

void tst_FrmFarpanel::parseAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(int, port);
    m_dm->PreviewPort = 1;
    QCOMPARE(m_w->ParseRemoteAddress(typed), address);
    QCOMPARE(m_dm->PreviewPort, port);
}

void tst_FrmFarpanel::connectRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("noIcmp");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad address") << "192.168.1.300" << false << false << "提示！|IP地址输入有误！";
    QTest::newRow("0.0.0.0") << "0.0.0.0" << false << false << "提示！|IP地址输入有误！";
    QTest::newRow("no ICMP socket")
            << "" << true << false
            << "提示！|无法打开ICMP套接字，远程控制无法进行！\n"
               "请允许本程序使用ping（net.ipv4.ping_group_range）或给予CAP_NET_RAW权限后重试。";
    QTest::newRow("held by a second process")
            << "" << false << true << "提示！|此IP地址可能已连接！";
}

void tst_FrmFarpanel::connectRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, noIcmp);
    QFETCH(bool, heldElsewhere);
    QFETCH(QString, message);
    QProcess holder;
    if (heldElsewhere) {
        holder.start(
                QCoreApplication::applicationFilePath(),
                { QStringLiteral("--hold-lock"), QStringLiteral("KorvaneFarpanel") + address(7) });
        QVERIFY(holder.waitForReadyRead(5000));
        QCOMPARE(holder.readAll().trimmed(), QByteArray("held"));
    }
    if (noIcmp)
        m_w->MakePing = [] { return std::make_unique<TMyPing>(nullptr); };
    m_w->edtIP->setText(typed.isEmpty() ? address(7) : typed);
    const int polls = m_scale->polls();
    m_w->btnConnect->click();
    QCOMPARE(m_messages, QStringList{ message });
    QVERIFY(!m_w->Connected());
    QVERIFY(!m_w->Polling());
    QVERIFY(m_w->btnConnect->isEnabled());
    QVERIFY(m_w->btnExit->isEnabled());
    QVERIFY(!m_w->btnDisconnect->isEnabled());
    QVERIFY(!m_w->FrmPrintPreview);
    QTest::qWait(100);
    QCOMPARE(m_scale->polls(), polls);
    if (heldElsewhere) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(5000));
        // Once the other process has let go, the address connects.
        m_messages.clear();
        connectWindow();
        QVERIFY(m_messages.isEmpty());
    }
}

void tst_FrmFarpanel::showsTheDisplay()
{
    m_scale->setDisplay(richDisplay());
    const int before = m_scale->polls();
    connectWindow();
    QTRY_COMPARE(m_w->lblNum1->text(), QStringLiteral("┌-┐"));
    QVERIFY(m_scale->polls() > before);
    QCOMPARE(m_w->lblVer->text(), QStringLiteral("秤内程序版本：V1.35"));
    QCOMPARE(m_w->lblKeyType->text(), QStringLiteral("键盘56键"));
    QVERIFY(m_w->KeyboardIs56);
    QVERIFY(m_w->pnl56Keyboard->isVisible());

    QLabel *nums[] = { m_w->lblNum1, m_w->lblNum2, m_w->lblNum3, m_w->lblNum4 };
    const QString texts[] = { "┌-┐", "1.234", "/\\", "/——\\" };
    const QColor colours[] = { Qt::red, Qt::black, Qt::red, Qt::red };
    const Qt::Alignment aligns[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                     Qt::AlignRight };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(nums[i]->text(), texts[i]);
        QCOMPARE(colourOf(nums[i]), colours[i]);
        QCOMPARE(nums[i]->alignment() & Qt::AlignHorizontal_Mask, aligns[i]);
    }

    // Cursor 5 on "AB": "AB " is measured; the text turns red; struck out, left aligned.
    QCOMPARE(m_w->lblText->text(), QStringLiteral("AB"));
    QVERIFY(m_w->imgPos->isVisible());
    const int w = QFontMetrics(m_w->lblText->font()).horizontalAdvance(QStringLiteral("AB "));
    QCOMPARE(m_w->imgPos->x(), m_w->lblText->x() + w - m_w->imgPos->width() - 3);
    QCOMPARE(colourOf(m_w->lblText), QColor(Qt::red));
    QVERIFY(m_w->lblText->font().strikeOut());
    QCOMPARE(m_w->lblText->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    for (int bit = 1; bit <= 31; ++bit)
        QCOMPARE(m_w->Indicator(bit)->isVisible(), bit == 1 || bit == 31);
    QCOMPARE(m_w->Indicator(1)->objectName(), QStringLiteral("lblZERO"));
    QCOMPARE(m_w->Indicator(31)->objectName(), QStringLiteral("lblNET"));
    QVERIFY(!m_w->btnPrintPreview->isEnabled());

    // The next display: no cursor, the full keyboard, the network frame in its three parts.
    transfer::sim::RemoteDisplay d;
    const char16_t leadingZeros[] = u"\u0000\u0000 PLU 12 \r";
    d.text.text.assign(leadingZeros, std::size(leadingZeros) - 1);
    d.indicators = 1ULL << 18;
    m_scale->setDisplay(d);
    QTRY_COMPARE(m_w->lblText->text(), QStringLiteral("PLU 12"));
    QVERIFY(!m_w->imgPos->isVisible());
    QCOMPARE(colourOf(m_w->lblText), QColor(Qt::black));
    QVERIFY(!m_w->lblText->font().strikeOut());
    QCOMPARE(m_w->lblKeyType->text(), QStringLiteral("键盘154键"));
    QVERIFY(!m_w->pnl56Keyboard->isVisible());
    QCOMPARE(colourOf(m_w->lblNum1), QColor(Qt::black));
    QCOMPARE(m_w->lblNum1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    for (const char *name : { "lblNETWORKFRAME1", "lblNETWORKFRAME2", "lblNETWORKFRAME3" })
        QVERIFY(m_w->findChild<QWidget *>(name)->isVisible());
    QVERIFY(!m_w->Indicator(1)->isVisible());

    // Connected, the window cannot be closed; after the disconnect the display is hidden and
    // the worker has ended.
    m_w->close();
    QVERIFY(m_w->isVisible());
    m_w->btnDisconnect->click();
    QVERIFY(!m_w->Polling());
    QVERIFY(!m_w->FrmPrintPreview);
    QTRY_VERIFY(!m_w->lblNum1->isVisible());
    QCOMPARE(m_w->lblVer->text(), QStringLiteral("-"));
    const int polls = m_scale->polls();
    QTest::qWait(300);
    QCOMPARE(m_scale->polls(), polls);
    m_w->btnExit->click();
    QVERIFY(!m_w->isVisible());
}

void tst_FrmFarpanel::keysReachTheScale_data()
{
    QTest::addColumn<bool>("keyboard56");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("log");
    QTest::newRow("F1") << false << 1 << 15 << "F1" << 100 << QList<int>{ 0x010F } << "按键271";
    QTest::newRow("56-key Y") << true << 7 << 8 << "Y" << 0 << QList<int>{ 0x0708 } << "按键1800";
    QTest::newRow("0 held 2.5 s") << false << 7 << 4 << "0" << 2500 << QList<int>{ 0x0704, 0x8704 }
                                  << "长按键34564";
    QTest::newRow("held exactly 2 s")
            << false << 7 << 4 << "0" << 2000 << QList<int>{ 0x0704 } << "按键1796";
}

void tst_FrmFarpanel::keysReachTheScale()
{
    QFETCH(bool, keyboard56);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, caption);
    QFETCH(int, holdMs);
    QFETCH(QList<int>, codes);
    QFETCH(QString, log);
    transfer::sim::RemoteDisplay d;
    d.keyboardKind = keyboard56 ? 1 : 0;
    m_scale->setDisplay(d);
    connectWindow();
    QTRY_COMPARE(m_w->KeyboardIs56, keyboard56);
    QTest::qWait(50); // past the first polls
    QPushButton *key = m_w->KeyButton(row, column, keyboard56);
    QVERIFY(key && key->isVisible());
    QCOMPARE(key->text(), caption);

    const int pollsBefore = m_scale->polls();
    const auto pressed = std::chrono::steady_clock::now();
    QTest::mousePress(key, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_scale->keys().empty(), 2000);
    const transfer::sim::ReceivedKey first = m_scale->keys().front();
    // The key does not wait for the next regular poll (about 200 ms away): it leaves at once,
    // at the latest after the one poll that was already on its way.
    QCOMPARE(int(first.code), codes.front());
    QVERIFY(first.poll <= pollsBefore + 2);
    QVERIFY2(first.at - pressed < std::chrono::milliseconds(150), "the key waited for a poll");
    m_now += holdMs;
    QTest::mouseRelease(key, Qt::LeftButton);
    QTRY_COMPARE(int(m_scale->keys().size()), int(codes.size()));
    QList<int> got;
    for (const auto &k : m_scale->keys())
        got << k.code;
    QCOMPARE(got, codes);
    QCOMPARE(m_w->lblKeyLog->text(), log);
}

void tst_FrmFarpanel::foreignRepliesIgnored()
{
    transfer::sim::RemoteDisplay d;
    d.lines[0].text = u"8.888";
    m_scale->setDisplay(d);
    m_foreign = true;
    connectWindow();
    QTRY_VERIFY(m_scale->polls() >= 2);
    QCoreApplication::processEvents();
    QCOMPARE(m_w->lblNum1->text(), QString());
    m_foreign = false;
    QTRY_COMPARE(m_w->lblNum1->text(), QStringLiteral("8.888"));
}

void tst_FrmFarpanel::viewerFollowsTheConnection()
{
    transfer::sim::RemoteDisplay d;
    d.previewFlag = 1;
    m_scale->setDisplay(d);
    connectWindow();
    QTRY_VERIFY(m_w->btnPrintPreview->isEnabled());
    TFrmPrintPreview *viewer = m_w->FrmPrintPreview;
    m_w->btnPrintPreview->click();
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->frameGeometry().left(), m_w->frameGeometry().right() + 1);
    QCOMPARE(viewer->edtPort->text(), QStringLiteral("60007"));
    // The polls announce the port only while the receiver runs (bound on port 60007 of this
    // run's namespace or, without one, of the machine, where another program may hold it).
    QCOMPARE(m_scale->previewPort(), 0);
    viewer->btnStart->click();
    if (QTest::qWaitFor([this] { return m_dm->PreviewBusy.load(); }, 2000)) {
        QTRY_COMPARE(int(m_scale->previewPort()), 60007);
    } else {
        QVERIFY(!g_noNamespace.isEmpty());
    }
    m_w->move(m_w->pos() + QPoint(30, 20));
    QCOMPARE(viewer->frameGeometry().left(), m_w->frameGeometry().right() + 1);

    // The scale stops offering the preview: the viewer opened through the button stops and
    // hides, and the polls stop announcing its port.
    m_scale->setDisplay({});
    QTRY_VERIFY(!m_w->btnPrintPreview->isEnabled());
    QVERIFY(!viewer->isVisible());
    QVERIFY(!viewer->Receiving());
    QTRY_COMPARE(int(m_scale->previewPort()), 0);

    // Disconnect joins the worker, then frees the viewer.
    m_w->btnDisconnect->click();
    QVERIFY(!m_w->Polling());
    QVERIFY(!m_w->FrmPrintPreview);
    QVERIFY(!m_dm->PreviewBusy.load());
}

void tst_FrmFarpanel::realEchoInNamespace()
{
    if (!g_noNamespace.isEmpty())
        QSKIP(qPrintable(g_noNamespace));
    // All of 127/8 is this namespace's loopback; the lock file lies outside it, so the address
    // is this run's own.
    const QString scaleIp = QStringLiteral("127") + address(7).mid(2);
    transfer::sim::RemoteResponder scale;
    QVERIFY2(scale.start(scaleIp.toStdString()), scale.error().c_str());
    transfer::sim::RemoteDisplay d = richDisplay();
    d.previewFlag = 1;
    scale.setDisplay(d);

    m_w->MakePing = [] { return std::make_unique<TMyPing>(); };
    m_w->edtIP->setText(scaleIp);
    m_w->btnConnect->click();
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    QVERIFY(m_w->Connected());
    QTRY_COMPARE(m_w->lblNum1->text(), QStringLiteral("┌-┐"));
    QCOMPARE(QString::fromStdString(scale.pollSource()), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_w->lblNum4->text(), QStringLiteral("/——\\"));
    QCOMPARE(colourOf(m_w->lblNum1), QColor(Qt::red));
    QCOMPARE(colourOf(m_w->lblNum2), QColor(Qt::black));
    QCOMPARE(m_w->lblNum2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(m_w->imgPos->isVisible());
    QVERIFY(m_w->lblText->font().strikeOut());
    for (int bit = 1; bit <= 31; ++bit)
        QCOMPARE(m_w->Indicator(bit)->isVisible(), bit == 1 || bit == 31);

    // A key within one poll.
    QTest::qWait(100);
    const int pollsBefore = scale.polls();
    const auto pressed = std::chrono::steady_clock::now();
    QTest::mouseClick(m_w->KeyButton(7, 8, true), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!scale.keys().empty(), 2000);
    QCOMPARE(int(scale.keys().front().code), 0x0708);
    QVERIFY(scale.keys().front().poll <= pollsBefore + 2);
    QVERIFY(scale.keys().front().at - pressed < std::chrono::milliseconds(150));

    // The print image of a label reaches the viewer on the port the polls announce.
    QTRY_VERIFY(m_w->btnPrintPreview->isEnabled());
    m_w->btnPrintPreview->click();
    TFrmPrintPreview *viewer = m_w->FrmPrintPreview;
    viewer->btnStart->click();
    QVERIFY(viewer->Receiving());
    QTRY_COMPARE(int(scale.previewPort()), 60007);
    std::vector<std::uint8_t> raster(14000);
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>(i * 5 + (i >> 4));
    std::vector<std::vector<std::uint8_t>> replies;
    std::thread sender([&] {
        replies = transfer::sim::SendPrintImage(scaleIp.toStdString(), "127.0.0.1", 60007, raster,
                                                1, 0, 56);
    });
    QTRY_COMPARE(viewer->lblWidth->text(), QStringLiteral("宽高56x31"));
    sender.join();
    QCOMPARE(int(replies.size()), 11);
    for (const auto &r : replies)
        QCOMPARE(int(r.size()), 18);
    const QImage &p = viewer->Picture();
    for (int y = 1; y < 249; ++y)
        for (int x = 1; x < 447; ++x) {
            const bool black = (raster[std::size_t(y * 56 + x / 8)] >> (7 - x % 8)) & 1;
            if ((p.pixel(x, y) == qRgb(0, 0, 0)) != black)
                QFAIL(qPrintable(QStringLiteral("dot %1,%2").arg(x).arg(y)));
        }

    // The scale goes silent: the display stays as it was.
    scale.setSilent(true);
    const QString shown = m_w->lblNum1->text();
    QTest::qWait(1500);
    QCOMPARE(m_w->lblNum1->text(), shown);
    m_w->btnDisconnect->click();
    QVERIFY(!m_w->Polling());
}

int main(int argc, char **argv)
{
    // The second process of the lock case: holds the lock until its input closes.
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
        InstanceLock lock(QString::fromLocal8Bit(argv[2]));
        if (!lock.tryLock())
            return 2;
        std::cout << "held" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) { }
        return 0;
    }
    g_noNamespace = enterNetworkNamespace();
    QApplication app(argc, argv);
    tst_FrmFarpanel t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_frmfarpanel.moc"
