/*
 * Runs the window and links the serial port to the keyboard. The constructor builds the controls,
 * connects the signals and opens the port; a good open starts a one-shot timer, and TimerTimer
 * hides the window and starts the reading. From then on each text ComAccess cuts arrives in
 * SerialText, which passes it to TypeText and reports it with textTyped. Closing the window shuts
 * the port and emits closed, on which main quits the application.
 */
#include "tools/wedgeline/Unit_frmmain.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "servers/shell/Autostart.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The check box reads and writes the autostart entry under this one name; with two different names
// it would show the state of another entry than the one it changes.
const QString AutostartName = QStringLiteral("Korvane_AI_KEYBOARD");
} // namespace

namespace tools::wedgeline {

// The window keeps keys as a plain pointer and does not delete it, so the sink must outlive the
// window; main declares it first for that order of destruction.
TFrmMain::TFrmMain(const QString &serialPort, tools::wedgeline::KeySink *keys, QWidget *parent)
    : QWidget(parent),
      m_com(new ComAccess(this)),
      m_keys(keys),
      m_serialPort(serialPort),
      m_programPath(QCoreApplication::applicationFilePath())
{
    // The caption names the device the program reads, as it named the fixed port before.
    setWindowTitle(QStringLiteral("KorvaneAI秤收银台虚拟键盘程序（%1）").arg(serialPort));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    lblStatus = form::label(this, "lblStatus", QStringLiteral("状态"));
    btnHide = form::button(this, "btnHide", QStringLiteral("隐藏"));
    btnExit1 = form::button(this, "btnExit1", QStringLiteral("退出"));
    chkAutoStart = form::check(this, "chkAutoStart", QStringLiteral("随系统自动启动"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus, 1, Qt::AlignCenter);
    layout->addWidget(chkAutoStart);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnHide);
    buttons->addWidget(btnExit1);
    layout->addLayout(buttons);
    setFixedSize(400, 223);

    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    setWindowIcon(icon);
    TrayIcon = form::named(new QSystemTrayIcon(icon, this), "TrayIcon");
    TrayIcon->setToolTip(windowTitle());

    Timer = form::named(new QTimer(this), "Timer");
    // One shot of 200 ms: the timeout needs a running event loop, so the hiding in TimerTimer
    // comes after main has called show(), which would otherwise bring the window back.
    Timer->setSingleShot(true);
    Timer->setInterval(200);

    connect(btnHide, &QPushButton::clicked, this, &TFrmMain::btnHideClick);
    connect(btnExit1, &QPushButton::clicked, this, &TFrmMain::btnExitClick);
    // clicked comes from the user's click and not from setChecked(), so showing the stored state
    // below does not write it again.
    connect(chkAutoStart, &QCheckBox::clicked, this, &TFrmMain::chkAutoStartClick);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    TrayIconClick();
            });
    connect(Timer, &QTimer::timeout, this, &TFrmMain::TimerTimer);
    connect(m_com, &ComAccess::textRead, this, &TFrmMain::SerialText);
    connect(m_com, &ComAccess::inputDropped, this, [this] {
        // Said once: the window and the tray tell it, the log keeps it.
        const QString text = QStringLiteral("秤发送数据过快，来不及键入的数据已丢弃！");
        lblStatus->setText(text);
        qWarning().noquote() << m_serialPort << ": more input than can be typed, dropped";
        if (TrayIcon->isVisible())
            TrayIcon->showMessage(windowTitle(), text, QSystemTrayIcon::Warning);
    });

    {
        const QSignalBlocker block(chkAutoStart);
        chkAutoStart->setChecked(
                servers::shell::Autostart(AutostartName).isRegistered(m_programPath));
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
    if (!m_keys) {
        msg::show(QStringLiteral("无法连接到X显示服务，不能模拟键盘输入！\n"
                                 "请在图形桌面（X11）中运行本程序。"),
                  msg::Caption, msg::WarningBox);
    } else if (InitComPort(serialPort, 9600)) {
        // Without a sink or an open port the timer stays off, so the window remains in view and
        // nothing is read.
        Timer->start();
    }
}

TFrmMain::~TFrmMain() = default;

bool TFrmMain::InitComPort(const QString &name, qint32 baud)
{
    // The cause of a failure goes to the log; the message box names just the port.
    if (m_com->OpenPort(name, baud, QSerialPort::NoParity, QSerialPort::OneStop,
                        QSerialPort::Data8))
        return true;
    qWarning().noquote() << name << ":" << m_com->errorString();
    msg::show(
            QStringLiteral("AI秤通讯端口初始化异常！\n退出程序检查%1连接及设置后重试！").arg(name),
            msg::Caption, msg::WarningBox);
    return false;
}

void TFrmMain::TimerTimer()
{
    // TimerTimer is public and may be called before the timeout; stopping the timer then keeps it
    // from running a second time.
    Timer->stop();
    // The keys go to the focused program, never to this window.
    btnHideClick();
    m_reading = true;
    m_com->startReading();
}

void TFrmMain::SerialText(const QByteArray &text)
{
    // A text of 7 bytes is ignored without a textTyped signal; one of 8 is typed.
    if (text.size() < MinTextSize || !m_keys)
        return;
    tools::wedgeline::TypeText(
            { reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size()) },
            *m_keys);
    emit textTyped(text);
}

void TFrmMain::btnHideClick()
{
    // Without a tray there is no way back to a hidden window: minimise instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void TFrmMain::TrayIconClick()
{
    // showNormal() brings the window back from both states btnHideClick can leave it in, hidden or
    // minimised.
    showNormal();
    raise();
    activateWindow();
}

void TFrmMain::chkAutoStartClick()
{
    // The check box has already changed when clicked arrives, so isChecked() is the new choice.
    if (!servers::shell::Autostart(AutostartName)
                 .setRegistered(m_programPath, chkAutoStart->isChecked()))
        msg::show(QStringLiteral("程序自启动参数保存失败！"), msg::Caption, msg::InfoBox);
}

void TFrmMain::btnExitClick()
{
    // Goes through closeEvent, so this button and the title bar's close button end the program by
    // the same steps.
    close();
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    m_reading = false;
    m_com->ClosePort();
    TrayIcon->hide();
    event->accept();
    // main has switched off quitting with the last window, so this signal is what ends the event
    // loop. It comes last, when the port is closed and the icon is gone.
    emit closed();
}

} // namespace tools::wedgeline
