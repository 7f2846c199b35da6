/*
 * Builds the window the tray servers share and passes its buttons on to callbacks such as onStart
 * and onStop. The first show also starts the server, through the same path as the start button, so
 * onStart and m_port need their values before the window is shown. Log lines gather in m_feed
 * until a timer moves them to the memo. Hiding, the balloon and the exit question are left to
 * m_tray.
 */
#include "servers/shell/TrayServerWindow.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "servers/shell/Autostart.h"
#include "servers/shell/ServerLog.h"
#include "servers/shell/TrayKeeper.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace servers::shell {

TrayServerWindow::TrayServerWindow(const TrayServerTexts &texts, LogStyle logStyle, QWidget *parent)
    : QWidget(parent),
      m_texts(texts),
      memLog(new QPlainTextEdit(this)),
      m_log(memLog, logStyle),
      m_feed(logStyle),
      m_logTimer(new QTimer(this)),
      m_style(logStyle)
{
    setWindowTitle(texts.caption);
    resize(texts.size);
    // The minimise hint is left out; closing the window is what sends it to the tray.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto *panel = form::named(new QWidget(this), "Panel1");
    panel->setFixedHeight(57);
    auto *row = new QHBoxLayout(panel);
    btnStart = form::button(panel, "btnStart", QStringLiteral("启动"));
    row->addWidget(btnStart);
    // The button exists only when the texts name it, hence the null test before its click is
    // connected below.
    if (!texts.settingsButton.isEmpty()) {
        btnSetting = form::button(panel, "btnSetting", texts.settingsButton);
        row->addWidget(btnSetting);
    }
    btnExit = form::button(panel, "btnExit", QStringLiteral("退出"));
    row->addWidget(btnExit);
    row->addStretch();
    chkAutoStart = form::check(panel, "chkAutoStart", QStringLiteral("随系统自动启动"));
    row->addWidget(chkAutoStart);

    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(memLog);

    const QIcon icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    setWindowIcon(icon);
    // The window is its parent and deletes it with the other children.
    m_tray = new TrayKeeper(this, icon, texts.caption);

    m_programPath = QCoreApplication::applicationFilePath();

    // A line may wait up to LogBatchMs, but all lines gathered by then reach the memo in one call.
    m_logTimer->setInterval(LogBatchMs);
    connect(m_logTimer, &QTimer::timeout, this, &TrayServerWindow::flushLog);
    m_logTimer->start();

    connect(btnStart, &QPushButton::clicked, this, &TrayServerWindow::btnStartClick);
    connect(btnExit, &QPushButton::clicked, this, &TrayServerWindow::btnExitClick);
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's own change is
    // saved.
    connect(chkAutoStart, &QCheckBox::clicked, this, &TrayServerWindow::chkAutoStartClick);
    if (btnSetting)
        connect(btnSetting, &QPushButton::clicked, this, [this] {
            // Tested at the click, so onSettings may be set after construction.
            if (onSettings)
                onSettings();
        });
}

TrayServerWindow::~TrayServerWindow() = default;

void TrayServerWindow::logListening(quint16 port)
{
    addLogLine(StampLogLine(m_style, QDateTime::currentDateTime(),
                            QStringLiteral("已启动，监听UDP端口%1").arg(port)));
}

void TrayServerWindow::flushLog()
{
    const QStringList lines = m_feed.take();
    if (!lines.isEmpty())
        m_log.addLines(lines);
}

void TrayServerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is shown again on each return from the tray; the start-up steps below run the
    // first time only.
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(m_texts.caption + QStringLiteral("[Port=") + QString::number(m_port)
                   + QStringLiteral("] build 20210806"));
    btnStartClick();
    {
        // The box is only brought in line with the stored registration here, so its signals are
        // held back until the block ends.
        const QSignalBlocker block(chkAutoStart);
        chkAutoStart->setChecked(Autostart(m_texts.autostartName).isRegistered(m_programPath));
    }
    m_tray->showBalloon(m_texts.balloonTitle, m_texts.balloon);
    if (m_autoHide)
        m_tray->startHideTimer();
}

void TrayServerWindow::bringToFront()
{
    m_tray->bringBack();
}

void TrayServerWindow::btnStartClick()
{
    // The disabled button doubles as the mark of a started server: while it stays disabled,
    // further calls do nothing.
    if (!btnStart->isEnabled())
        return;
    // Comes before onStart, so a call that arrives while onStart is still running ends at the test
    // above.
    btnStart->setEnabled(false);
    if (onStart)
        onStart();
}

void TrayServerWindow::chkAutoStartClick()
{
    // The box has already changed when clicked arrives, so isChecked is the state the user wants.
    if (!Autostart(m_texts.autostartName).setRegistered(m_programPath, chkAutoStart->isChecked()))
        msg::show(QStringLiteral("程序自启动参数保存失败！"), msg::Caption, msg::InfoBox);
}

void TrayServerWindow::btnExitClick()
{
    // onStop may be empty, as exitProgram tests it, and it runs only after the user agrees.
    m_tray->exitProgram(onStop);
}

} // namespace servers::shell
