#pragma once
// Pushrun's main window ("Korvane电子秤数据自动下发程序"): start and stop the schedule, run now,
// settings, exit; whether sends show the transfer dialog; start with the session; the log. It
// hides a second after the start when it starts with the session, closing it only hides it
// (minimises it without a tray), a second start brings it to the front, and exit asks first.

#include "autodownload/run/PushrunRun.h"
#include "autodownload/run/PushrunSchedule.h"
#include "autodownload/run/Unit_dm.h"
#include "servers/shell/LogMemo.h"
#include "servers/shell/TrayKeeper.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace autodownload::ui {

class TFrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmMain(autodownload::run::TDM &dm, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Opens the settings dialog (tests replace it).
    std::function<void()> showSettings;
    // The autostart entry's name and the program it names (tests point them elsewhere).
    QString autostartName = QStringLiteral("KorvaneScalePushrun");
    QString programPath;

    void AppendImportLog(const QString &text);
    servers::shell::LogMemo &logMemo() { return m_log; }
    autodownload::run::PushrunSchedule &schedule() { return m_schedule; }
    autodownload::run::PushrunRun &runner() { return m_run; }

    void btnStartClick();
    void btnStopClick();
    void btnRunClick(bool byHand = true);
    void btnSettingClick();
    void btnExitClick();
    void chkShowTransDialogClick();
    void chkAutoStartClick();
    void ApplyTransferDialogMode();
    // Shows the window from the tray or the task bar, in front (a second start asks for it).
    void bringToFront() { m_tray->bringBack(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    autodownload::run::TDM &m_dm;
    QPushButton *btnStart, *btnStop, *btnRun, *btnSetting, *btnExit;
    QCheckBox *chkShowTransDialog, *chkAutoStart;
    QPlainTextEdit *memLog;
    servers::shell::TrayKeeper *m_tray;
    servers::shell::LogMemo m_log;
    autodownload::run::PushrunSchedule m_schedule;
    autodownload::run::PushrunRun m_run;
    bool m_firstShow = true;
};

} // namespace autodownload::ui
