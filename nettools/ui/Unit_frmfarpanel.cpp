/*
 * Drives one scale remotely from a dialog that sends echo requests and paints what comes back.
 * Connecting makes the echo client on the window's thread and hands it to a worker thread, which
 * takes a lock named after the address and then polls until told to stop. Key presses reach the
 * worker through the atomic m_pendingKey; parsed replies return as queued calls, so widgets are
 * touched on the window's thread. The worker has to be joined before the print-image viewer is
 * freed or another connection starts, and StopWorker is the one place that does it.
 */
#include "nettools/ui/Unit_frmfarpanel.h"

#include "core/base/InstanceLock.h"
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "core/ui/FormKit.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/smart/SmartScripts.h"
#include "nettools/ui/Unit_frmprintpreview.h"
#include "transfer/net/MyPing.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <chrono>

namespace {

const QString kFailCaption = QStringLiteral("提示！");
const QString kNoIcmp = QStringLiteral(
        "无法打开ICMP套接字，远程控制无法进行！\n"
        "请允许本程序使用ping（net.ipv4.ping_group_range）或给予CAP_NET_RAW权限后重试。");

constexpr int kKeyWidth = 52;
constexpr int kKeyHeight = 36;
// With the 15 columns of the full keyboard this is 52 * 15 + 20 = 800, which leaves a margin of 10
// pixels on each side of the keys.
constexpr int kDisplayWidth = kKeyWidth * nettools::remote::kFullColumns + 20;
// The y at which the keyboard starts. The display panel runs from 64 to 324 (height 330 - 70 =
// 260), just above it.
constexpr int kTopHeight = 330;

// Indicators shown as captions: bit, control name, caption.
struct CaptionIndicator
{
    // Serves both as the index into m_indicators and as the bit position tested in the reply's
    // indicator word.
    int bit;
    const char *name;
    const char *caption;
};
// Bits 11 to 21 are absent because the constructor draws them as shapes. The order of the rows
// matters: labels are placed from left to right in table order, and bit 10 has to be the last one
// of the upper line.
const CaptionIndicator kCaptions[] = {
    { 1, "lblZERO", "零位" },
    { 2, "lbl100G", "100g" },
    { 3, "lblP", "P" },
    { 4, "lblT", "T" },
    { 5, "lblK", "k" },
    { 6, "lblG", "g" },
    { 7, "lblFIX", "锁定" },
    { 8, "lblL", "L" },
    { 9, "lbl1", "1" },
    { 10, "lbl2", "2" },
    { 22, "lblPREPACK", "预包装" },
    { 23, "lblLS", "LS" },
    { 24, "lblDYNAMIC", "~" },
    { 25, "lblMULTIPLE", "多品" },
    { 26, "lblLABEL", "标签" },
    { 27, "lblTICKET", "收据" },
    { 28, "lblLOG", "流水" },
    { 29, "lblLOCAL", "本地" },
    { 30, "lblREMOTE", "远程" },
    { 31, "lblNET", "净重" },
};

// Right leaves the switch and shares the final return, so a value outside the enumeration is also
// right-aligned.
Qt::Alignment alignmentOf(nettools::remote::Align a)
{
    switch (a) {
    case nettools::remote::Align::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case nettools::remote::Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case nettools::remote::Align::Right:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// Changes one role in a copy of the label's palette, which keeps its other colours as they were.
void setTextColour(QLabel *label, bool red)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    label->setPalette(p);
}

// The length is passed explicitly, so the conversion does not depend on a terminating zero, and an
// empty string gives an empty result.
QString fromUnits(const std::u16string &s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Shapes stand on a common base line at y 250 of the display panel: one of height 4 starts at y
// 246, one of height 22 at y 228.
QFrame *shape(QWidget *parent, const QString &name, int x, int height)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    f->setStyleSheet(QStringLiteral("background: black"));
    f->setGeometry(x, 250 - height, 6, height);
    return f;
}

} // namespace

TFrmFarpanel::TFrmFarpanel(nettools::dm::TDM_SearchScale &dm, QWidget *parent)
    : QDialog(parent),
      m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFarpanel"));
    setWindowTitle(QStringLiteral("Korvane电子秤远程控制"));
    setModal(false);
    MakePing = [] { return std::make_unique<TMyPing>(); };
    // A steady clock keeps the long-press measurement right when the computer's time is changed
    // between press and release.
    Now = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
    };

    // Address row and commands.
    form::label(this, "lblIP", QStringLiteral("秤IP地址"))->setGeometry(10, 10, 70, 24);
    edtIP = form::edit(this, "edtIP");
    edtIP->setMaxLength(15);
    edtIP->setText(QStringLiteral("192.168.1.192"));
    edtIP->setGeometry(80, 10, 130, 24);
    btnConnect = form::button(this, "btnConnect", QStringLiteral("连接"));
    btnConnect->setGeometry(220, 10, 70, 24);
    btnDisconnect = form::button(this, "btnDisconnect", QStringLiteral("断开"));
    btnDisconnect->setGeometry(296, 10, 70, 24);
    btnExit = form::button(this, "btnExit", QStringLiteral("退出"));
    btnExit->setGeometry(372, 10, 70, 24);
    Button161 = form::button(this, "Button161", QStringLiteral("键盘显示/隐藏"));
    Button161->setGeometry(448, 10, 120, 24);
    btnPrintPreview = form::button(this, "btnPrintPreview", QStringLiteral("打印预览显示/隐藏"));
    btnPrintPreview->setGeometry(574, 10, 150, 24);
    btnPrintPreview->setEnabled(false);
    auto *hint = form::label(this, "lblHint", QStringLiteral("仅支持1.33版本以后的秤！"));
    hint->setStyleSheet(QStringLiteral("color: red"));
    hint->setGeometry(10, 40, 240, 20);
    lblVer = form::label(this, "lblVer", QStringLiteral("-"));
    lblVer->setGeometry(260, 40, 200, 20);
    lblKeyType = form::label(this, "lblKeyType", QStringLiteral("-"));
    lblKeyType->setGeometry(470, 40, 120, 20);
    lblKeyLog = form::label(this, "lblKeyLog", QStringLiteral("-"));
    lblKeyLog->setGeometry(600, 40, 150, 20);

    // The display: four number lines, the text line with its cursor, the indicators.
    pnlDisplay = form::named(new QWidget(this), "pnlDisplay");
    pnlDisplay->setGeometry(10, 64, kDisplayWidth - 20, kTopHeight - 70);
    pnlDisplay->setAutoFillBackground(true);
    QPalette back = pnlDisplay->palette();
    back.setColor(QPalette::Window, QColor(0xE8, 0xF0, 0xE0));
    pnlDisplay->setPalette(back);
    QFont big = font();
    big.setPointSize(20);
    big.setBold(true);
    const char *numNames[] = { "lblNum1", "lblNum2", "lblNum3", "lblNum4" };
    // Addresses of the members, so that the loop can store each new label in its own field.
    QLabel **nums[] = { &lblNum1, &lblNum2, &lblNum3, &lblNum4 };
    for (int i = 0; i < 4; ++i) {
        QLabel *l = form::label(pnlDisplay, numNames[i], QString());
        l->setFont(big);
        // The four lines start at x 10, 200, 390 and 580; the last ends at 760, inside the 780
        // pixels of the panel.
        l->setGeometry(10 + i * 190, 30, 180, 44);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *nums[i] = l;
    }
    lblText = form::label(pnlDisplay, "lblText", QString());
    QFont textFont = font();
    textFont.setPointSize(14);
    lblText->setFont(textFont);
    lblText->setGeometry(10, 90, kDisplayWidth - 60, 30);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    imgPos = form::label(pnlDisplay, "imgPos", QString());
    imgPos->setGeometry(10, 120, 10, 4);
    imgPos->setStyleSheet(QStringLiteral("background: red"));
    imgPos->hide();

    // One slot for each bit of a 32-bit word. Slot 0 is never filled, and this is why loops over
    // the list test for null.
    m_indicators.fill(nullptr, 32);
    int x = 10;
    for (const CaptionIndicator &c : kCaptions) {
        QLabel *l = form::label(pnlDisplay, c.name, QString::fromUtf8(c.caption));
        l->setGeometry(x, 140 + (c.bit > 10 ? 40 : 0), 44, 20);
        // Each label moves the next one 48 pixels on, so bit 1 is at 10, bit 2 at 58 and bit 10 at
        // 442. After bit 10 the position returns to 10 for the second line, which lies 40 pixels
        // lower.
        x = c.bit == 10 ? 10 : x + 48;
        m_indicators[c.bit] = l;
    }
    // Bits 11 to 17 form seven bars that grow to the right: bar 0 is 4 pixels high at x 560, bar 6
    // is 4 + 6 * 3 = 22 pixels high at x 608.
    for (int bar = 0; bar <= 6; ++bar)
        m_indicators[11 + bar] = shape(pnlDisplay, QStringLiteral("lblWIFILEVE%1").arg(bar),
                                       560 + bar * 8, 4 + bar * 3);
    m_indicators[18] = shape(pnlDisplay, QStringLiteral("lblNETWORKFRAME1"), 640, 20);
    // Bit 18 stands for three shapes but a slot holds one, so the other two are kept apart and
    // have to be switched together with slot 18.
    m_networkFrame = { shape(pnlDisplay, QStringLiteral("lblNETWORKFRAME2"), 648, 20),
                       shape(pnlDisplay, QStringLiteral("lblNETWORKFRAME3"), 656, 20) };
    m_indicators[19] = shape(pnlDisplay, QStringLiteral("lblNETWORKUP"), 670, 10);
    m_indicators[20] = shape(pnlDisplay, QStringLiteral("lblNETWORKLEFT"), 680, 8);
    m_indicators[21] = shape(pnlDisplay, QStringLiteral("lblNETWORKRIGHT"), 690, 8);

    // The keyboards: the 56-key one lies over the full one.
    pnlKeyboard = buildKeyboard(this, false, "pnlKeyboard");
    // Kept because Button161Click shrinks and grows the fixed window height by exactly this
    // amount.
    m_keyboardHeight = pnlKeyboard->height();
    pnlKeyboard->move(10, kTopHeight);
    // Being a child of the full keyboard, this panel disappears with it when the keyboard is
    // hidden, and needs no position of its own in the window.
    pnl56Keyboard = buildKeyboard(pnlKeyboard, true, "pnl56Keyboard");
    pnl56Keyboard->move(0, 0);
    pnl56Keyboard->hide();

    setFixedSize(kDisplayWidth, kTopHeight + m_keyboardHeight + 10);
    btnDisconnect->setEnabled(false);

    connect(btnConnect, &QPushButton::clicked, this, &TFrmFarpanel::btnConnectClick);
    connect(btnDisconnect, &QPushButton::clicked, this, &TFrmFarpanel::btnDisconnectClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmFarpanel::btnExitClick);
    connect(Button161, &QPushButton::clicked, this, &TFrmFarpanel::Button161Click);
    connect(btnPrintPreview, &QPushButton::clicked, this, &TFrmFarpanel::btnPrintPreviewClick);
}

// Joining is also required by the std::thread member, whose destructor ends the program if the
// thread is still joinable. Display calls still queued for this object are dropped by Qt when it
// is destroyed.
TFrmFarpanel::~TFrmFarpanel()
{
    // The worker reads the data module's print-image state: it ends before the viewer goes.
    StopWorker();
    FreeViewer();
}

// Creates the keys row by row and, within a row, from column 1 upwards. KeyButton computes its
// index from that order, so the two have to change together.
QWidget *TFrmFarpanel::buildKeyboard(QWidget *parent, bool keyboard56, const char *name)
{
    auto *panel = form::named(new QWidget(parent), name);
    panel->setAutoFillBackground(true);
    const int columns =
            keyboard56 ? nettools::remote::kSmallColumns : nettools::remote::kFullColumns;
    // The small keyboard fills the same width with 8 columns: 780 / 8 gives 97 pixels a key after
    // integer division.
    const int width = keyboard56 ? kKeyWidth * nettools::remote::kFullColumns / columns : kKeyWidth;
    QVector<QPushButton *> &keys = keyboard56 ? m_smallKeys : m_fullKeys;
    for (int row = 1; row <= nettools::remote::kKeyRows; ++row)
        for (int column = 1; column <= columns; ++column) {
            // Row and column packed into one number: row 2, column 7 becomes 207, and the key
            // handlers get them back with / 100 and % 100.
            const int position = row * 100 + column;
            auto *b = form::button(
                    panel,
                    qPrintable(QStringLiteral("%1%2")
                                       .arg(keyboard56 ? "btn56Key" : "btnKey")
                                       .arg(position)),
                    QString::fromUtf8(nettools::remote::KeyCaption(row, column, keyboard56)));
            b->setProperty("KeyPos", position);
            b->setProperty("Keyboard56", keyboard56);
            // A click on a key leaves the input focus where it was, and Tab passes the keys by.
            b->setFocusPolicy(Qt::NoFocus);
            // Columns are counted from the right edge.
            b->setGeometry((columns - column) * width, (row - 1) * kKeyHeight, width - 2,
                           kKeyHeight - 2);
            // Pressed and released are connected instead of clicked because KeyUp needs the time
            // between them to recognise a long press.
            connect(b, &QPushButton::pressed, this, [this, b] { KeyDown(b); });
            connect(b, &QPushButton::released, this, [this, b] { KeyUp(b); });
            keys.push_back(b);
        }
    // Both keyboards get this same size, so the small one covers the full one when it is shown on
    // top.
    panel->resize(kKeyWidth * nettools::remote::kFullColumns,
                  kKeyHeight * nettools::remote::kKeyRows);
    return panel;
}

QPushButton *TFrmFarpanel::KeyButton(int row, int column, bool keyboard56) const
{
    const int columns =
            keyboard56 ? nettools::remote::kSmallColumns : nettools::remote::kFullColumns;
    if (row < 1 || row > nettools::remote::kKeyRows || column < 1 || column > columns)
        return nullptr;
    const QVector<QPushButton *> &keys = keyboard56 ? m_smallKeys : m_fullKeys;
    // Row 2, column 3 of the full keyboard is 15 + 3 - 1 = index 17.
    return keys.value((row - 1) * columns + column - 1);
}

QString TFrmFarpanel::ParseRemoteAddress(const QString &text)
{
    const QString a = nettools::smart::NormalizeIPv4(text);
    m_dm.PreviewPort = a.isEmpty() ? 0 : 60000 + a.section(QLatin1Char('.'), 3, 3).toInt();
    return a;
}

void TFrmFarpanel::showEvent(QShowEvent *event)
{
    if (FirstShow) {
        FirstShow = false;
        // isVisibleTo is asked because the window itself is not on screen yet, when isVisible
        // would be false whatever the panel's own state.
        KeyboardIs56 = pnl56Keyboard->isVisibleTo(pnlKeyboard);
        pnl56Keyboard->raise();
        ShowConnected(false);
    }
    QDialog::showEvent(event);
}

void TFrmFarpanel::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (FrmPrintPreview && FrmPrintPreview->isVisible())
        PlaceViewer();
}

void TFrmFarpanel::done(int result)
{
    // The exit button doubles as the connected flag: btnConnectClick disables it and
    // btnDisconnectClick enables it. Returning without calling the base class keeps the dialog
    // open.
    if (!btnExit->isEnabled())
        return;
    StopWorker();
    QDialog::done(result);
}

// Checks the address and the echo client before it touches the worker, then starts the worker and
// waits briefly to learn whether it got the lock. The buttons change to the connected state once
// that is known, so each early return leaves the window ready for another attempt.
void TFrmFarpanel::btnConnectClick()
{
    const QString a = ParseRemoteAddress(edtIP->text().trimmed());
    m_dm.RemoteIP = a;
    if (a.isEmpty() || a == QStringLiteral("0.0.0.0")) {
        msg::show(QStringLiteral("IP地址输入有误！"), kFailCaption, msg::WarningBox);
        edtIP->setFocus();
        return;
    }
    // Without an ICMP socket every poll would go unanswered in silence: say so once, here.
    std::unique_ptr<TMyPing> ping = MakePing ? MakePing() : nullptr;
    if (!ping || !ping->IsReady()) {
        msg::show(kNoIcmp, kFailCaption, msg::ErrorBox);
        return;
    }
    // A worker that has already ended still has to be joined: assigning a new thread to a joinable
    // std::thread terminates the program.
    StopWorker();
    // Has to stand between StopWorker, which sets the flag, and the start of the thread, whose
    // loop would otherwise end at once.
    m_stopRemote = false;
    m_worker = std::thread(&TFrmFarpanel::RemoteControlLoop, this, std::move(ping), a,
                           static_cast<std::uint16_t>(m_dm.PreviewPort));
    // Waits at most 12 * 50 = 600 ms for the worker to report the lock. The window's thread is
    // held meanwhile, so the queued ShowConnected(true) runs after this handler returns.
    for (int waited = 0; waited < 600 && !m_holdsLock; waited += 50)
        QThread::msleep(50);
    // The worker has either returned without the lock or not reported it in time. StopWorker
    // handles both, and also ends a worker that gets the lock late.
    if (!m_holdsLock) {
        StopWorker();
        msg::show(QStringLiteral("此IP地址可能已连接！"), kFailCaption, msg::WarningBox);
        return;
    }
    edtIP->setEnabled(false);
    btnConnect->setEnabled(false);
    btnExit->setEnabled(false);
    btnDisconnect->setEnabled(true);
    FrmPrintPreview = new TFrmPrintPreview(m_dm);
}

// Runs on the worker thread with its own copies of the address and port. A worker refused the lock
// returns before posting anything, so the window's display is left alone; otherwise
// ShowConnected(false) is the last call it posts.
void TFrmFarpanel::RemoteControlLoop(std::unique_ptr<TMyPing> ping, QString address,
                                     std::uint16_t previewPort)
{
    {
        InstanceLock lock(QStringLiteral("KorvaneFarpanel") + address);
        if (!lock.tryLock())
            return; // another window or program controls this scale
        // btnConnectClick is waiting for this flag.
        m_holdsLock = true;
        QMetaObject::invokeMethod(
                this, [this] { ShowConnected(true); }, Qt::QueuedConnection);

        const QByteArray target = address.toLatin1();
        // Counts 5 ms sleeps. The first poll comes after two of them; then an answer sets 40
        // (about 205 ms between polls) and silence sets 80 (about 405 ms), in addition to the time
        // the echo takes.
        int interval = 1;
        int counter = 0;
        std::uint8_t replyData[nettools::remote::kReplyMaxSize];
        while (!m_stopRemote) {
            // A waiting key cuts the pause short, so a press goes out at the next pass. The stop
            // flag is looked at between passes only, so an echo in progress is finished first.
            if (counter > interval || m_pendingKey.load() > 0) {
                counter = 0;
                // Reading and clearing in one atomic step means that a key pressed at this moment
                // is neither sent twice nor wiped unsent. One key is held at a time: a second
                // press before the poll replaces the first.
                const int key = m_pendingKey.exchange(0);
                // Zero stands for no key. The port likewise goes out as 0 unless PreviewBusy is
                // set.
                const auto payload = nettools::remote::RemotePayload(
                        static_cast<std::uint16_t>(key > 0 ? key : 0),
                        m_dm.PreviewBusy ? previewPort : 0);
                (void)ping->SetPayload(payload.data(),
                                       static_cast<int>(payload.size())); // fixed size, fits
                EchoReply info;
                if (ping->Echo(target.constData(), &info, 1000)) {
                    interval = 40;
                    if (ping->GetReplyPayload(replyData, sizeof replyData)) {
                        // The parsed reply is copied into the queued call because the next poll
                        // overwrites replyData.
                        if (auto reply = nettools::remote::ParseRemoteReply(replyData))
                            QMetaObject::invokeMethod(
                                    this, [this, r = *reply] { ShowScaleDisplay(r); },
                                    Qt::QueuedConnection);
                    }
                } else {
                    interval = 80;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++counter;
        }
    }
    m_holdsLock = false;
    QMetaObject::invokeMethod(
            this, [this] { ShowConnected(false); }, Qt::QueuedConnection);
}

// Can be called when no worker runs, since joinable() guards the join. It must not run on the
// worker itself, which would be joining its own thread.
void TFrmFarpanel::StopWorker()
{
    m_stopRemote = true;
    if (m_worker.joinable())
        m_worker.join();
    m_holdsLock = false;
}

// Clears the pointer after the delete because the other methods take null to mean that there is no
// viewer.
void TFrmFarpanel::FreeViewer()
{
    if (!FrmPrintPreview)
        return;
    FrmPrintPreview->close();
    delete FrmPrintPreview;
    FrmPrintPreview = nullptr;
}

void TFrmFarpanel::btnDisconnectClick()
{
    StopWorker();
    btnConnect->setEnabled(true);
    btnExit->setEnabled(true);
    edtIP->setEnabled(true);
    btnDisconnect->setEnabled(false);
    // Tag is 1 once the user has opened the viewer during this connection; the next connection
    // starts from 0.
    btnPrintPreview->setProperty("Tag", 0);
    FreeViewer();
    btnPrintPreview->setEnabled(false);
}

void TFrmFarpanel::btnExitClick()
{
    StopWorker();
    close();
}

// The window has a fixed size, so the height is set anew by the keyboard's height in either
// direction.
void TFrmFarpanel::Button161Click()
{
    KeyboardShown = !KeyboardShown;
    pnlKeyboard->setVisible(KeyboardShown);
    setFixedHeight(height() + (KeyboardShown ? m_keyboardHeight : -m_keyboardHeight));
}

// Puts the viewer against the right edge of the window frame. Its height includes the keyboard
// even while that is hidden, so toggling the keyboard does not change it. The caller has to make
// sure that a viewer exists.
void TFrmFarpanel::PlaceViewer()
{
    const int h = frameGeometry().height() + (KeyboardShown ? 0 : m_keyboardHeight);
    FrmPrintPreview->move(frameGeometry().x() + frameGeometry().width(), frameGeometry().y());
    FrmPrintPreview->resize(FrmPrintPreview->width(), h);
}

void TFrmFarpanel::btnPrintPreviewClick()
{
    if (!FrmPrintPreview)
        return;
    if (FrmPrintPreview->isVisible()) {
        FrmPrintPreview->hide();
        return;
    }
    PlaceViewer();
    FrmPrintPreview->show();
    // Hiding the viewer does not reset this, so ShowScaleDisplay also stops reception in a viewer
    // that was opened and then hidden.
    btnPrintPreview->setProperty("Tag", 1);
}

// The normal code is queued at the press, without waiting for the release; button and time are
// noted for KeyUp.
void TFrmFarpanel::KeyDown(QPushButton *button)
{
    const int position = button->property("KeyPos").toInt();
    const int code = nettools::remote::KeyCode(position / 100, position % 100,
                                               button->property("Keyboard56").toBool());
    m_pendingKey = code;
    lblKeyLog->setText(QStringLiteral("按键") + QString::number(code));
    m_pressedButton = button;
    m_pressTick = Now();
}

// A hold of more than 2000 ms queues the long-press code after the normal one: 2000 ms exactly
// adds nothing, 2001 does. The release must come from the button that was pressed last.
void TFrmFarpanel::KeyUp(QPushButton *button)
{
    if (button != m_pressedButton || Now() - m_pressTick <= 2000)
        return;
    const int position = button->property("KeyPos").toInt();
    const int code = nettools::remote::KeyCode(position / 100, position % 100,
                                               button->property("Keyboard56").toBool(), true);
    m_pendingKey = code;
    lblKeyLog->setText(QStringLiteral("长按键") + QString::number(code));
}

// Puts the display into a neutral state on both changes. When connecting, the indicators all show
// until the first reply sets them; the preview button stays disabled until a reply offers an
// image.
void TFrmFarpanel::ShowConnected(bool on)
{
    for (QLabel *l : { lblNum1, lblNum2, lblNum3, lblNum4, lblText }) {
        l->setVisible(on);
        if (on)
            l->clear();
    }
    for (QWidget *w : m_indicators)
        if (w)
            w->setVisible(on);
    for (QWidget *w : m_networkFrame)
        w->setVisible(on);
    QFont f = lblText->font();
    f.setStrikeOut(false);
    lblText->setFont(f);
    imgPos->hide();
    lblVer->setText(QStringLiteral("-"));
    lblKeyType->setText(QStringLiteral("-"));
    btnPrintPreview->setEnabled(false);
}

void TFrmFarpanel::ShowScaleDisplay(const nettools::remote::RemoteReply &reply)
{
    lblVer->setText(QStringLiteral("秤内程序版本：")
                    + QString::fromStdString(text::gbkToUtf8(reply.version)));
    lblKeyType->setText(reply.keyboard56 ? QStringLiteral("键盘56键")
                                         : QStringLiteral("键盘154键"));
    if (reply.keyboard56 != KeyboardIs56) {
        KeyboardIs56 = reply.keyboard56;
        pnl56Keyboard->setVisible(KeyboardIs56);
    }

    if (reply.previewAvailable) {
        btnPrintPreview->setEnabled(true);
    } else {
        btnPrintPreview->setEnabled(false);
        // The scale no longer offers an image: stop through the viewer's own button if it is
        // active, then end reception and hide the window.
        if (btnPrintPreview->property("Tag").toInt() == 1 && FrmPrintPreview) {
            if (FrmPrintPreview->btnStop->isEnabled())
                FrmPrintPreview->btnStop->click();
            FrmPrintPreview->StopReceiving();
            FrmPrintPreview->hide();
        }
    }

    QLabel *nums[] = { lblNum1, lblNum2, lblNum3, lblNum4 };
    for (int i = 0; i < 4; ++i) {
        const nettools::remote::DisplayLine &line = reply.lines[std::size_t(i)];
        nums[i]->setText(fromUnits(nettools::remote::DisplayGlyphs(i, line.text)));
        setTextColour(nums[i], line.red);
        nums[i]->setAlignment(alignmentOf(line.align));
    }

    const QString textLine = fromUnits(reply.text.text);
    lblText->setText(textLine);
    const auto p = static_cast<qsizetype>(reply.cursor);
    if (p > 0) {
        // The cursor position counts from 1 and the marker goes under the end of the text up to
        // it. For "ABC", position 2 measures "AB"; position 4 measures "ABC" and a space, and so
        // does any position further on. An empty line measures one space.
        const QString measured = textLine.isEmpty() ? QStringLiteral(" ")
                : textLine.size() < p               ? textLine + QLatin1Char(' ')
                                                    : textLine.left(p);
        // The marker's right edge ends 3 pixels before the measured width.
        const int w = QFontMetrics(lblText->font()).horizontalAdvance(measured);
        imgPos->move(lblText->x() + w - imgPos->width() - 3, imgPos->y());
        imgPos->show();
    } else {
        imgPos->hide();
    }
    setTextColour(lblText, p > 0);
    lblText->setAlignment(alignmentOf(reply.text.align));
    QFont f = lblText->font();
    f.setStrikeOut(reply.struckOut);
    lblText->setFont(f);

    // Starts at 1 because slot 0 is empty. A set bit shows its control and a clear one hides it:
    // for bit 3 the word is shifted right by 3 and its lowest bit tested.
    for (int bit = 1; bit < m_indicators.size(); ++bit)
        if (QWidget *w = m_indicators[bit])
            w->setVisible(((reply.indicators >> bit) & 1U) != 0);
    for (QWidget *w : m_networkFrame)
        w->setVisible(((reply.indicators >> 18) & 1U) != 0);
}
