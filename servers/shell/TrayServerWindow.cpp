#include "servers/shell/TrayServerWindow.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "servers/shell/Autostart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace servers {

TrayServerWindow::TrayServerWindow(const TrayServerTexts &texts, LogStyle logStyle, QWidget *parent)
    : QWidget(parent),
      m_texts(texts),
      memLog(new QPlainTextEdit(this)),
      m_log(memLog, logStyle),
      m_feed(logStyle),
      m_logTimer(new QTimer(this))
{
    setWindowTitle(texts.caption);
    resize(texts.size);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto *panel = form::named(new QWidget(this), "Panel1");
    panel->setFixedHeight(57);
    auto *row = new QHBoxLayout(panel);
    btnStart = form::button(panel, "btnStart", QStringLiteral("启动"));
    row->addWidget(btnStart);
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
    TrayIcon1 = form::named(new QSystemTrayIcon(icon, this), "TrayIcon1");
    TrayIcon1->setToolTip(texts.caption);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();

    Timer1 = form::named(new QTimer(this), "Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);

    m_programPath = QCoreApplication::applicationFilePath();

    m_logTimer->setInterval(LogBatchMs);
    connect(m_logTimer, &QTimer::timeout, this, &TrayServerWindow::flushLog);
    m_logTimer->start();

    connect(btnStart, &QPushButton::clicked, this, &TrayServerWindow::btnStartClick);
    connect(btnExit, &QPushButton::clicked, this, &TrayServerWindow::btnExitClick);
    connect(chkAutoStart, &QCheckBox::clicked, this, &TrayServerWindow::chkAutoStartClick);
    if (btnSetting)
        connect(btnSetting, &QPushButton::clicked, this, [this] {
            if (onSettings)
                onSettings();
        });
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
                    showNormal();
                    raise();
                    activateWindow();
                }
            });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Without a tray there is no way back to a hidden or minimised window on many
        // desktops: the window stays where the user sees it.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            hide();
    });
}

TrayServerWindow::~TrayServerWindow() = default;

void TrayServerWindow::flushLog()
{
    const QStringList lines = m_feed.take();
    if (!lines.isEmpty())
        m_log.addLines(lines);
}

void TrayServerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    setWindowTitle(m_texts.caption + QStringLiteral("[Port=") + QString::number(m_port)
                   + QStringLiteral("] build 20210806"));
    btnStartClick();
    {
        const QSignalBlocker block(chkAutoStart);
        chkAutoStart->setChecked(Autostart(m_texts.autostartName).isRegistered(m_programPath));
    }
    if (TrayIcon1->isVisible())
        TrayIcon1->showMessage(m_texts.balloonTitle, m_texts.balloon);
    if (m_autoHide)
        Timer1->start();
}

void TrayServerWindow::btnStartClick()
{
    if (!btnStart->isEnabled())
        return;
    btnStart->setEnabled(false);
    if (onStart)
        onStart();
}

void TrayServerWindow::chkAutoStartClick()
{
    if (!Autostart(m_texts.autostartName).setRegistered(m_programPath, chkAutoStart->isChecked()))
        msg::show(QStringLiteral("程序自启动参数保存失败！"), msg::Caption,
                  msg::MB_ICONINFORMATION);
}

void TrayServerWindow::btnExitClick()
{
    if (msg::show(QStringLiteral("确认要退出程序吗？"), msg::Caption,
                  msg::MB_YESNO | msg::MB_ICONQUESTION)
        != msg::IDYES)
        return;
    m_exiting = true;
    if (onStop)
        onStop();
    QCoreApplication::processEvents();
    TrayIcon1->hide();
    close();
    QCoreApplication::quit();
}

void TrayServerWindow::closeEvent(QCloseEvent *event)
{
    if (m_exiting) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

} // namespace servers
