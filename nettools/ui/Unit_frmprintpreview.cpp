/*
 * Receives print images over UDP on a worker thread and paints them into a scrolling picture. The
 * worker owns the socket and the frame assembler, while the picture, the labels and the memo
 * belong to the window's thread. Finished images cross over as queued DrawImage calls, and log
 * lines cross through the mutex-guarded m_pending, which a timer empties. RowPos carries the
 * receipt position from one image to the next. The worker uses members of the dialog, so stop,
 * close and destruction all join it through StopReceiving.
 */
#include "nettools/ui/Unit_frmprintpreview.h"

#include "nettools/dm/Unit_dm_searchscale.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace {

// DrawImage paints eight pixels per source byte and bounds the column by kBytesPerRow alone, so
// that constant must not exceed kWidth / 8 = 56.
constexpr int kWidth = 448;
constexpr int kHeight = 4000;
constexpr qint64 kReceiptPauseMs = 30000;
// Limits both the lines waiting in m_pending and the length the memo may reach before Log empties
// it.
constexpr int kLogLines = 300;
constexpr int kLogTickMs = 100;

QString repeatText(qint64 repeats)
{
    return QStringLiteral("… %1 more").arg(repeats);
}

// The first call starts the clock and gives about 300000, which is more than 30000 past the
// initial m_lastDraw of 0.
qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Far from zero, so the first drawing counts as after a long pause.
    return clock.elapsed() + 10 * kReceiptPauseMs;
}

} // namespace

TFrmPrintPreview::TFrmPrintPreview(nettools::dm::TDM_SearchScale &dm, QWidget *parent)
    : QDialog(parent),
      Now(steadyMs),
      m_dm(dm),
      m_picture(kWidth, kHeight, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("FrmPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    m_picture.fill(Qt::white);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("端口号"), this));
    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setMaxLength(5);
    // The validator lets through numbers above 65535 and an empty field can still be submitted, so
    // btnStartClick does its own checks.
    edtPort->setValidator(new QIntValidator(0, 99999, edtPort));
    top->addWidget(edtPort);
    btnStart = new QPushButton(QStringLiteral("启动"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(QStringLiteral("断开"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    top->addWidget(btnStart);
    top->addWidget(btnStop);
    auto *info = new QHBoxLayout;
    for (auto [label, name] : { std::pair{ &lblPaper, "lblPaper" }, std::pair{ &lblDir, "lblDir" },
                                std::pair{ &lblWidth, "lblWidth" } }) {
        *label = new QLabel(QStringLiteral("-"), this);
        (*label)->setObjectName(QLatin1String(name));
        info->addWidget(*label);
    }
    // Created without a parent because setWidget below hands ownership to the scroll area.
    imgPrintView = new QLabel;
    imgPrintView->setObjectName(QStringLiteral("imgPrintView"));
    imgPrintView->setFixedSize(kWidth, kHeight);
    imgPrintView->setPixmap(QPixmap::fromImage(m_picture));
    // QLabel has no double-click signal, so the dialog watches the label's events instead.
    imgPrintView->installEventFilter(this);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidget(imgPrintView);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setMaximumHeight(120);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(info);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(memLog);
    resize(kWidth + 60, 640);

    m_logTimer = new QTimer(this);
    m_logTimer->setInterval(kLogTickMs);
    connect(m_logTimer, &QTimer::timeout, this, &TFrmPrintPreview::TakeLog);
    m_logTimer->start();

    connect(btnStart, &QPushButton::clicked, this, &TFrmPrintPreview::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TFrmPrintPreview::btnStopClick);
}

TFrmPrintPreview::~TFrmPrintPreview()
{
    // A std::thread destroyed while joinable ends the process, and the worker still uses m_dm and
    // m_pending, so it must be joined before the members go.
    StopReceiving();
}

void TFrmPrintPreview::showEvent(QShowEvent *event)
{
    edtPort->setText(QString::number(m_dm.PreviewPort));
    edtPort->setEnabled(true);
    // A joinable thread counts as receiving, so the buttons are set from the thread's state each
    // time the window is shown.
    btnStart->setEnabled(!Receiving());
    btnStop->setEnabled(Receiving());
    QDialog::showEvent(event);
}

void TFrmPrintPreview::closeEvent(QCloseEvent *event)
{
    StopReceiving();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    QDialog::closeEvent(event);
}

bool TFrmPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click wipes the picture and sends the next receipt back to row 0; returning true
    // keeps the event from the label.
    if (watched == imgPrintView && event->type() == QEvent::MouseButtonDblClick) {
        RowPos = 0;
        ClearPicture();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPrintPreview::btnStartClick()
{
    bool ok = false;
    const int typed = edtPort->text().trimmed().toInt(&ok);
    // Receiving() must be false here, since assigning to a joinable std::thread terminates the
    // process. The range check on PreviewPort keeps the cast to quint16 from changing the number.
    if (!ok || typed <= 0 || Receiving() || m_dm.PreviewPort <= 0 || m_dm.PreviewPort > 65535)
        return;
    // StopReceiving leaves the flag set, so it has to be cleared before the thread starts or the
    // loop would end at once.
    m_stopReceiver = false;
    // The receiver binds the port the remote-control window announces; the field only gates.
    m_receiver = std::thread(&TFrmPrintPreview::ReceiverLoop, this,
                             static_cast<quint16>(m_dm.PreviewPort), m_dm.RemoteIP);
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
}

void TFrmPrintPreview::btnStopClick()
{
    StopReceiving();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
}

void TFrmPrintPreview::StopReceiving()
{
    // The flag goes up before the join, and the worker looks at it between datagrams and after
    // each 10 ms wait. The join cannot deadlock with the window's thread because the worker only
    // queues calls to it. A repeated call finds nothing joinable and does nothing.
    m_stopReceiver = true;
    if (m_receiver.joinable())
        m_receiver.join();
}

void TFrmPrintPreview::Log(const QString &line)
{
    if (memLog->document()->blockCount() > kLogLines)
        memLog->clear();
    const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("MM-dd hh:mm:ss:zzz"));
    QTextCursor c(memLog->document());
    // New lines go on top. The newline is added only when older text follows, so the memo does not
    // end in an empty line.
    c.movePosition(QTextCursor::Start);
    c.insertText(stamp + u'\t' + line
                 + (memLog->document()->isEmpty() ? QString() : QStringLiteral("\n")));
}

// Runs on the receiver thread and folds runs of equal lines. For A, A, A, B with no tick between,
// the first A is stored, the next two raise repeats to 2, and B stores "… 2 more" before itself.
void TFrmPrintPreview::PostLog(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_pending.lock);
    if (m_pending.hasLast && line == m_pending.last) {
        ++m_pending.repeats;
        return;
    }
    if (m_pending.repeats > 0) {
        m_pending.lines.push_back(repeatText(m_pending.repeats));
        m_pending.repeats = 0;
    }
    m_pending.lines.push_back(line);
    m_pending.last = line;
    m_pending.hasLast = true;
    // The oldest lines are dropped first; this is a loop because one call can add two lines, the
    // repeat count and the new text.
    while (m_pending.lines.size() > std::size_t(kLogLines))
        m_pending.lines.pop_front();
}

void TFrmPrintPreview::TakeLog()
{
    std::deque<QString> lines;
    {
        // The lock covers only the swap and the repeat count; the slow memo inserts happen after
        // it is released, so the receiver is not held up by the window.
        std::lock_guard<std::mutex> lock(m_pending.lock);
        lines.swap(m_pending.lines);
        if (m_pending.repeats > 0) {
            // The run goes on: later repeats are counted again from 0.
            lines.push_back(repeatText(m_pending.repeats));
            m_pending.repeats = 0;
        }
    }
    for (const QString &line : lines)
        Log(line);
}

void TFrmPrintPreview::ReceiverEnded()
{
    // Lines still waiting are shown now rather than at the next tick. The worker queues this call
    // last, so images it queued earlier are drawn before the picture is cleared.
    TakeLog();
    lblPaper->setText(QStringLiteral("-"));
    lblDir->setText(QStringLiteral("-"));
    lblWidth->setText(QStringLiteral("-"));
    RowPos = 0;
    ClearPicture();
}

void TFrmPrintPreview::ReceiverLoop(quint16 port, QString remoteIp)
{
    // The socket is created on the thread that uses it, as Qt requires; no event loop runs here,
    // so the loop polls with waitForReadyRead.
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, port)) {
        PostLog(QStringLiteral("绑定SOCKET失败 ") + QString::number(int(socket.error())));
        return;
    }
    const QHostAddress scale(remoteIp);
    auto assembler = std::make_unique<nettools::remote::PreviewAssembler>();
    std::vector<std::uint8_t> reply;
    while (!m_stopReceiver) {
        m_dm.PreviewBusy = true;
        // The 10 ms limit lets the loop notice m_stopReceiver even when no datagram arrives.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(10))
            continue;
        while (socket.hasPendingDatagrams() && !m_stopReceiver) {
            // The full size is read before the datagram is taken, because receiveDatagram cuts the
            // data at kDatagramMax + 1 bytes. A size above kDatagramMax becomes Dropped without
            // reaching the assembler.
            const qint64 size = socket.pendingDatagramSize();
            const QNetworkDatagram d =
                    socket.receiveDatagram(static_cast<qint64>(nettools::remote::kDatagramMax) + 1);
            if (size < 0 || !d.isValid()) {
                PostLog(QStringLiteral("recv data err: ") + QString::number(int(socket.error())));
                continue;
            }
            // Only the scale under remote control prints into this window.
            if (!scale.isNull() && d.senderAddress().toIPv4Address() != scale.toIPv4Address()) {
                PostLog(QStringLiteral("Frame from ") + d.senderAddress().toString()
                        + QStringLiteral(", skip!"));
                continue;
            }
            // Emptied for each datagram so that an earlier answer is not sent again; one that is
            // too long skips Handle and therefore gets no answer.
            reply.clear();
            const QByteArray bytes = d.data();
            const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData());
            const nettools::remote::Outcome o =
                    size > static_cast<qint64>(nettools::remote::kDatagramMax)
                    ? nettools::remote::Outcome::Dropped
                    : assembler->Handle({ p, static_cast<std::size_t>(bytes.size()) }, reply);
            // The Finished branch captures the image by value and queues the drawing, so the
            // receiver goes on to the answer without waiting for the window.
            if (o == nettools::remote::Outcome::BadCrc)
                PostLog(QStringLiteral("Crc error, skip!"));
            else if (o == nettools::remote::Outcome::Dropped)
                PostLog(QStringLiteral("Frame too long or past the image buffer, skip!"));
            else if (o == nettools::remote::Outcome::Finished)
                QMetaObject::invokeMethod(
                        this, [this, image = assembler->Finished()] { DrawImage(image); },
                        Qt::QueuedConnection);
            if (!reply.empty())
                socket.writeDatagram(reinterpret_cast<const char *>(reply.data()),
                                     static_cast<qint64>(reply.size()), d.senderAddress(),
                                     static_cast<quint16>(d.senderPort()));
        }
    }
    socket.close();
    m_dm.PreviewBusy = false;
    QMetaObject::invokeMethod(
            this, [this] { ReceiverEnded(); }, Qt::QueuedConnection);
}

void TFrmPrintPreview::ClearPicture()
{
    m_picture.fill(Qt::white);
    // The label shows a pixmap made from m_picture, so each change to the image needs a new
    // setPixmap to become visible.
    imgPrintView->setPixmap(QPixmap::fromImage(m_picture));
}

void TFrmPrintPreview::DrawImage(const nettools::remote::Image &image)
{
    lblPaper->setText(image.paperKind == 0 ? QStringLiteral("标签") : QStringLiteral("收据"));
    lblDir->setText(image.direction == 1 ? QStringLiteral("正向") : QStringLiteral("反向"));
    const qint64 now = Now();
    const bool receipt = image.paperKind == 1;
    // A label, a pause of over 30 s or a full picture starts a blank page; otherwise a receipt
    // continues below the last one. Two receipts of 1000 rows within 30 s fill rows 0 to 999 and
    // 1000 to 1999.
    if (now - m_lastDraw > kReceiptPauseMs || !receipt || RowPos == 0 || RowPos > kHeight) {
        RowPos = 0;
        m_picture.fill(Qt::white);
    }
    const int rows = static_cast<int>(image.raster.size() / nettools::remote::kBytesPerRow);
    // Raster rows lie kBytesPerRow apart even when the image is narrower; the clamp stops a larger
    // announced width from running into the next row.
    const int rowBytes = std::min<int>(image.rowBytes, int(nettools::remote::kBytesPerRow));
    // Heights are shown in units of eight rows, matching the width in bytes: a label of 400 rows
    // shows 50, while a receipt shows the fixed 4000 / 8 = 500.
    const int h = receipt ? kHeight / 8 : rows / 8;
    lblWidth->setText(QStringLiteral("宽高") + QString::number(image.rowBytes) + u'x'
                      + QString::number(h));
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // Rows beyond the bottom are cut off: at RowPos 3900 an image of 500 rows draws 100. RowPos
    // then becomes 4400, which makes the next image start a blank page.
    for (int i = 0; i < rows && RowPos + i < kHeight; ++i) {
        auto *line = reinterpret_cast<QRgb *>(m_picture.scanLine(RowPos + i));
        const std::uint8_t *src =
                image.raster.data() + std::size_t(i) * nettools::remote::kBytesPerRow;
        // The highest bit is the leftmost dot, so a byte 0x80 gives one black pixel followed by
        // seven white ones.
        for (int j = 0; j < rowBytes; ++j)
            for (int k = 0; k < 8; ++k)
                line[j * 8 + k] = (src[j] >> (7 - k)) & 1 ? black : white;
    }
    if (receipt) {
        RowPos += rows;
    } else {
        QPainter painter(&m_picture);
        painter.setPen(QColor(0, 128, 0));
        painter.setBrush(Qt::NoBrush);
        // drawRect's outline covers one pixel more than the given size, hence the - 1; an empty
        // image would make that size negative and is skipped.
        if (rowBytes > 0 && rows > 0)
            painter.drawRect(0, 0, rowBytes * 8 - 1, std::min(rows, kHeight) - 1);
        RowPos = 0;
    }
    imgPrintView->setPixmap(QPixmap::fromImage(m_picture));
    m_lastDraw = now;
}
