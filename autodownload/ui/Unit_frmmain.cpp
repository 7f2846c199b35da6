/*
 * Builds the main window and turns button presses, schedule ticks and the first showing into calls
 * on the schedule, the run object and the tray keeper. Manual and scheduled runs meet in
 * btnRunClick and differ only in the byHand flag; the run's messages come back through
 * AppendImportLog. The first showEvent presses start, so the schedule is running as soon as the
 * window appears. Starting disables the settings and run-now buttons and stopping enables them
 * again.
 */
#include "autodownload/ui/Unit_frmmain.h"

#include "autodownload/ui/Unit_frmsetting.h"

#include "core/base/ShowMsg.h"
#include "core/ui/FormKit.h"
#include "servers/shell/Autostart.h"
#include "servers/shell/TrayKeeper.h"
#include "transfer/link/TransferLink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

using namespace autodownload::run;

namespace autodownload::ui {

// The member order in the class matters: memLog is declared before m_log, so the edit exists when
// the log is built around it. dm is kept as a reference and must outlive the window.
TFrmMain::TFrmMain(TDM &dm, QWidget *parent)
    : QWidget(parent),
      m_dm(dm),
      memLog(new QPlainTextEdit(this)),
      m_log(memLog, servers::shell::LogStyle::Appended),
      m_schedule(dm.Timer),
      m_run(dm.AppPath, dm.Timer, [this](const QString &text) { AppendImportLog(text); })
{
    setWindowTitle(QStringLiteral("Korvane电子秤数据自动下发程序"));
    resize(905, 538);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto *panel = form::named(new QWidget(this), "Panel1");
    auto *row = new QHBoxLayout(panel);
    btnStart = form::button(panel, "btnStart", QStringLiteral("启动"));
    btnStop = form::button(panel, "btnStop", QStringLiteral("停止"));
    btnRun = form::button(panel, "btnRun", QStringLiteral("立即执行"));
    btnSetting = form::button(panel, "btnSetting", QStringLiteral("设置"));
    btnExit = form::button(panel, "btnExit", QStringLiteral("退出"));
    btnStop->setEnabled(false);
    btnRun->setEnabled(false);
    for (QPushButton *b : { btnStart, btnStop, btnRun, btnSetting, btnExit })
        row->addWidget(b);
    row->addStretch();
    chkShowTransDialog =
            form::check(panel, "chkShowTransDialog", QStringLiteral("传输时显示进度窗口"));
    chkAutoStart = form::check(panel, "chkAutoStart", QStringLiteral("随系统自动启动"));
    row->addWidget(chkShowTransDialog);
    row->addWidget(chkAutoStart);

    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->clear();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    layout->addWidget(memLog);

    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    setWindowIcon(icon);
    m_tray = new servers::shell::TrayKeeper(this, icon,
                                            QStringLiteral("Korvane电子秤数据自动下发程序"));
    // Only a program started with the session goes to the tray by itself.
    m_tray->hideAfterStart = [this] { return chkAutoStart->isChecked(); };
    m_schedule.timer().setObjectName(QStringLiteral("Timer2"));
    // A tick runs with byHand false, the run-now button with true.
    m_schedule.run = [this] { btnRunClick(false); };
    m_run.sheetReady = dm.SheetLibReady;
    programPath = QCoreApplication::applicationFilePath();
    // Each call builds a new dialog, which fills itself from m_dm.Timer when shown, so edits that
    // were not saved are gone the next time.
    showSettings = [this] {
        TFrmSetting dlg(m_dm, this);
        dlg.exec();
    };

    connect(btnStart, &QPushButton::clicked, this, &TFrmMain::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TFrmMain::btnStopClick);
    // clicked carries a checked flag, which is false for a plain button. Connected directly,
    // btnRunClick would take that flag as byHand.
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(true); });
    connect(btnSetting, &QPushButton::clicked, this, &TFrmMain::btnSettingClick);
    connect(btnExit, &QPushButton::clicked, this, &TFrmMain::btnExitClick);
    connect(chkShowTransDialog, &QCheckBox::clicked, this, &TFrmMain::chkShowTransDialogClick);
    connect(chkAutoStart, &QCheckBox::clicked, this, &TFrmMain::chkAutoStartClick);
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::AppendImportLog(const QString &text)
{
    m_log.addLine(servers::shell::StampLogLine(servers::shell::LogStyle::Appended,
                                               QDateTime::currentDateTime(), text));
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    // Cleared before the work below, so a show event that arrives meanwhile, or a later return
    // from the tray, does not add the build text or start the schedule again.
    m_firstShow = false;
    setWindowTitle(windowTitle() + QStringLiteral(" build 20210908"));
    btnStartClick();
    {
        const QSignalBlocker block(chkAutoStart);
        // The box shows what is registered for programPath, so a replaced autostartName or
        // programPath has to be set before the first show.
        chkAutoStart->setChecked(
                servers::shell::Autostart(autostartName).isRegistered(programPath));
    }
    m_tray->showBalloon(QStringLiteral("Korvane电子秤"),
                        QStringLiteral("Korvane电子秤数据自动下发程序运行中..."));
    {
        const QSignalBlocker block(chkShowTransDialog);
        chkShowTransDialog->setChecked(m_dm.System.ShowTransDialog);
        ApplyTransferDialogMode();
    }
    // Comes after chkAutoStart has its real state, because hideAfterStart reads that box.
    m_tray->startHideTimer();
}

void TFrmMain::btnStartClick()
{
    btnStart->setEnabled(false);
    btnRun->setEnabled(false);
    btnSetting->setEnabled(false);
    btnStop->setEnabled(true);
    m_schedule.start();
}

void TFrmMain::btnStopClick()
{
    // Events already queued are handled while the schedule is still running; only then do the
    // buttons change and the schedule stop.
    QCoreApplication::processEvents();
    btnStart->setEnabled(true);
    btnRun->setEnabled(true);
    btnSetting->setEnabled(true);
    btnStop->setEnabled(false);
    m_schedule.stop();
}

void TFrmMain::btnRunClick(bool byHand)
{
    m_run.run(byHand);
}

void TFrmMain::btnSettingClick()
{
    if (showSettings)
        showSettings();
}

void TFrmMain::ApplyTransferDialogMode()
{
    if (m_dm.System.ShowTransDialog)
        ShowTransferDialog();
    else
        DoNotShowTransferDialog();
}

void TFrmMain::chkShowTransDialogClick()
{
    // Flips the held flag instead of reading the box. The two agree because showEvent sets the box
    // from the flag. If the ini can't be written, the new value still holds until the program
    // ends.
    m_dm.System.ShowTransDialog = !m_dm.System.ShowTransDialog;
    QString error;
    if (!PushrunSystem::saveShowTransDialog(m_dm.configIni(), m_dm.System.ShowTransDialog, &error))
        qWarning().noquote() << "config.ini not written:" << error;
    ApplyTransferDialogMode();
}

void TFrmMain::chkAutoStartClick()
{
    // The box has already changed when clicked arrives, so its state is the wanted one.
    if (!servers::shell::Autostart(autostartName)
                 .setRegistered(programPath, chkAutoStart->isChecked()))
        msg::show(QStringLiteral("程序自启动参数保存失败！"), msg::Caption, msg::InfoBox);
}

void TFrmMain::btnExitClick()
{
    m_tray->exitProgram([this] {
        // Stopped first, so that processEvents below can't begin another scheduled run.
        m_schedule.stop();
        // A run that the tick started finishes its log lines before the window goes.
        QCoreApplication::processEvents();
        QThread::msleep(200);
    });
}

} // namespace autodownload::ui
