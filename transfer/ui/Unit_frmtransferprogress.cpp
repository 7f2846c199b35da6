#include "transfer/ui/Unit_frmtransferprogress.h"

#include "core/ui/FormKit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

enum Column { ColScale, ColAddress, ColState, ColFrames, ColResult, ColumnCount };

// Lives in the window a transfer was started from while the progress window belongs to it; the
// window's children go before the progress window, so on its way out it hands the progress
// window back before that is deleted with it.
class OwnerWatch : public QObject
{
public:
    OwnerWatch(QObject *owner, std::function<void()> leaving)
        : QObject(owner),
          m_leaving(std::move(leaving))
    {
    }
    ~OwnerWatch() override
    {
        if (m_leaving)
            m_leaving();
    }
    void forget() { m_leaving = {}; }

private:
    std::function<void()> m_leaving;
};

bool isInside(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

TFrmTransferProgress::TFrmTransferProgress(QWidget *parent) : QDialog(parent), m_home(parent)
{
    setObjectName("FrmTransferProgress");
    setWindowTitle(QStringLiteral("数据传输"));
    auto *layout = new QVBoxLayout(this);
    gridScales = form::named(new QTableWidget(0, ColumnCount, this), "gridScales");
    gridScales->setHorizontalHeaderLabels({ QStringLiteral("秤号"), QStringLiteral("地址"),
                                            QStringLiteral("状态"), QStringLiteral("帧数"),
                                            QStringLiteral("结果") });
    gridScales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridScales->setSelectionMode(QAbstractItemView::NoSelection);
    gridScales->verticalHeader()->hide();
    gridScales->horizontalHeader()->setStretchLastSection(true);
    gridScales->setColumnWidth(ColAddress, 150);
    layout->addWidget(gridScales);
    lblSummary = form::label(this, "lblSummary", QString());
    layout->addWidget(lblSummary);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btnStop = form::button(this, "btnStop", QStringLiteral("停止"));
    btnClose = form::button(this, "btnClose", QStringLiteral("关闭"));
    row->addWidget(btnStop);
    row->addWidget(btnClose);
    layout->addLayout(row);
    resize(620, 300);

    m_resultTimer = new QTimer(this);
    m_resultTimer->setSingleShot(true);
    m_resultTimer->setInterval(DefaultResultMs);
    connect(m_resultTimer, &QTimer::timeout, this, &QDialog::close);
    // A click anywhere into the result of a successful transfer closes it at once.
    for (QWidget *w : { static_cast<QWidget *>(gridScales->viewport()),
                        static_cast<QWidget *>(lblSummary), static_cast<QWidget *>(this) })
        w->installEventFilter(this);

    connect(btnStop, &QPushButton::clicked, this, &TFrmTransferProgress::btnStopClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrmTransferProgress::~TFrmTransferProgress()
{
    dropWatch();
}

void TFrmTransferProgress::dropWatch()
{
    if (auto *watch = static_cast<OwnerWatch *>(m_watch.data())) {
        watch->forget();
        delete watch;
    }
}

// The window the user started the transfer from: the active window, unless a modal screen
// holds the input (then the modal screen or a window of its own); else the home owner.
QWidget *TFrmTransferProgress::startingWindow() const
{
    const auto usable = [this](QWidget *w) {
        return w && w != this && !isInside(w, this) && w->isVisible()
                && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
    };
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *active = QApplication::activeWindow();
    // Input in this window itself (a command of several transfers, a click into the last
    // result): it stays with the window it is with.
    if (active && isInside(active, this) && parentWidget())
        return parentWidget();
    if (usable(active) && (!modal || isInside(active, modal)))
        return active->window();
    if (usable(modal))
        return modal->window();
    return m_home;
}

// Moves the window to the window that started this transfer, above it.
void TFrmTransferProgress::followStartingWindow()
{
    QWidget *starter = startingWindow();
    if (starter == parentWidget())
        return;
    dropWatch();
    // The watch goes in first: the owner's children are deleted in their order.
    if (starter && starter != m_home)
        m_watch = new OwnerWatch(starter, [this] { returnHome(); });
    const bool wasVisible = isVisible();
    setParent(starter, windowFlags()); // stays a dialog window, transient for its new owner
    if (wasVisible)
        show();
}

// The starting window goes away: the window goes back to the home owner rather than with it,
// still showing what it showed.
void TFrmTransferProgress::returnHome()
{
    m_watch = nullptr;
    const bool wasVisible = isVisible();
    setParent(m_home, windowFlags());
    if (wasVisible)
        show();
}

void TFrmTransferProgress::setResultMs(int ms)
{
    m_resultTimer->setInterval(ms);
}

bool TFrmTransferProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_resultTimer->isActive()) {
        m_resultTimer->stop();
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TFrmTransferProgress::resultText(int result)
{
    switch (result) {
    case transfer::link::TransferOk:
        return QStringLiteral("成功");
    case transfer::link::TransferBadCall:
        return QStringLiteral("调用参数错误");
    case transfer::link::TransferUnknownScale:
        return QStringLiteral("秤不在地址文件中");
    case transfer::link::TransferFileError:
        return QStringLiteral("数据文件错误");
    case transfer::link::TransferConnectFailed:
        return QStringLiteral("连接失败");
    case transfer::link::TransferRefused:
        return QStringLiteral("秤拒绝接收");
    case transfer::link::TransferTimeout:
        return QStringLiteral("秤无应答");
    case transfer::link::TransferBadAnswer:
        return QStringLiteral("秤应答错误");
    case transfer::link::TransferStopped:
        return QStringLiteral("已停止");
    default:
        return QStringLiteral("失败(%1)").arg(result);
    }
}

int TFrmTransferProgress::rowOf(int scaleNo) const
{
    for (int r = 0; r < gridScales->rowCount(); ++r)
        if (gridScales->item(r, ColScale)->data(Qt::UserRole).toInt() == scaleNo)
            return r;
    return -1;
}

void TFrmTransferProgress::setCell(int row, int column, const QString &text)
{
    QTableWidgetItem *item = gridScales->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        gridScales->setItem(row, column, item);
    }
    item->setText(text);
}

void TFrmTransferProgress::transferEvent(const transfer::link::TransferEvent &e)
{
    using transfer::link::TransferEvent;
    switch (e.kind) {
    case TransferEvent::Begin:
        m_resultTimer->stop();
        m_running = true;
        m_failed = 0;
        gridScales->setRowCount(0);
        lblSummary->setText(QStringLiteral("正在传输..."));
        btnStop->setEnabled(true);
        btnClose->setEnabled(false);
        followStartingWindow();
        // A screen holds its own input off while its transfer runs (disabled, as are the
        // windows it owns); the stop button of its transfer still takes the click.
        setEnabled(true);
        show();
        raise();
        break;
    case TransferEvent::ScaleListed: {
        const int r = gridScales->rowCount();
        gridScales->insertRow(r);
        setCell(r, ColScale, QString::number(e.scaleNo));
        gridScales->item(r, ColScale)->setData(Qt::UserRole, e.scaleNo);
        setCell(r, ColAddress, e.address);
        setCell(r, ColState, QStringLiteral("等待"));
        setCell(r, ColFrames, QString());
        setCell(r, ColResult, QString());
        break;
    }
    case TransferEvent::Progress: {
        const int r = rowOf(e.scaleNo);
        if (r < 0)
            break;
        setCell(r, ColState, QStringLiteral("传输中"));
        setCell(r, ColFrames,
                e.total > 0 ? QStringLiteral("%1/%2").arg(e.done).arg(e.total)
                            : QString::number(e.done));
        break;
    }
    case TransferEvent::ScaleDone: {
        const int r = rowOf(e.scaleNo);
        if (r < 0)
            break;
        setCell(r, ColState,
                e.result == transfer::link::TransferOk ? QStringLiteral("完成")
                                                       : QStringLiteral("失败"));
        setCell(r, ColResult, resultText(e.result));
        m_failed += e.result != transfer::link::TransferOk;
        break;
    }
    case TransferEvent::End:
        m_running = false;
        btnStop->setEnabled(false);
        btnClose->setEnabled(true);
        if (e.result == transfer::link::TransferOk && m_failed == 0) {
            // Each row shows its "成功" for a moment: a send that worked says so.
            lblSummary->setText(QStringLiteral("传输成功"));
            show();
            raise();
            m_resultTimer->start();
        } else {
            lblSummary->setText(QStringLiteral("传输失败: %1").arg(resultText(e.result)));
            show();
            raise();
        }
        break;
    }
}

void TFrmTransferProgress::btnStopClick()
{
    if (!m_running)
        return;
    transfer::link::StopTransfer();
    btnStop->setEnabled(false);
    lblSummary->setText(QStringLiteral("正在停止..."));
}

// The close box during a transfer stops it; the window then stays with its results.
void TFrmTransferProgress::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        btnStopClick();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmTransferProgress::reject()
{
    if (m_running) {
        btnStopClick();
        return;
    }
    QDialog::reject();
}

namespace transfer::ui {

TFrmTransferProgress *installProgressWindow(QWidget *owner)
{
    auto *window = new TFrmTransferProgress(owner);
    QPointer<TFrmTransferProgress> guarded(window);
    link::SetTransferDialogHook([guarded](const link::TransferEvent &e) {
        if (guarded)
            guarded->transferEvent(e);
    });
    link::SetTransferInputWindow(window);
    return window;
}

} // namespace transfer::ui
