#pragma once
// The window of a tray server: buttons 启动 / 退出 (and 设置 where the server has settings), the
// check box for the start with the session, the log memo, and the tray icon. The window shows
// for one second after the start and then lives in the tray; closing it only hides it (minimises
// it without a tray); exit asks first, stops the worker and ends the program.

#include "servers/shell/LogFeed.h"
#include "servers/shell/LogMemo.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace servers::shell {

class TrayKeeper;

struct TrayServerTexts
{
    QString caption; // design caption; "[Port=n] build 20210806" is added
    QString balloon;
    QString balloonTitle;
    QString autostartName; // the autostart entry
    QString settingsButton; // empty: no settings button
    QSize size;
};

class TrayServerWindow : public QWidget
{
    Q_OBJECT
public:
    TrayServerWindow(const TrayServerTexts &texts, LogStyle style, QWidget *parent = nullptr);
    ~TrayServerWindow() override;

    // Called by 启动 (once) and at the first show.
    std::function<void()> onStart;
    // Called by 设置.
    std::function<void()> onSettings;
    // Called on exit after the question, before the window closes (stops the worker).
    std::function<void()> onStop;

    void setPort(int port) { m_port = port; }
    // Whether the window hides itself a second after the first show (tests turn it off).
    void setAutoHide(bool on) { m_autoHide = on; }
    // A finished log line; any thread. The memo takes the lines in batches (LogFeed).
    void addLogLine(const QString &line) { m_feed.push(line); }
    // Takes the server's log lines into the memo, and logs the port once the server listens (a
    // user who wonders whether the scales can reach the program finds the port there). Server:
    // a QObject with the signals logLine(QString) and listening(quint16), from any thread.
    template <class Server>
    void followServer(Server &server)
    {
        connect(&server, &Server::logLine, this, &TrayServerWindow::addLogLine,
                Qt::DirectConnection);
        connect(
                &server, &Server::listening, this, [this](quint16 port) { logListening(port); },
                Qt::DirectConnection);
    }
    // Puts what waits in the feed into the memo now (the timer does so every LogBatchMs).
    void flushLog();
    static constexpr int LogBatchMs = 200;
    LogMemo &logMemo() { return m_log; }
    // The program path the autostart entry names.
    void setProgramPath(const QString &path) { m_programPath = path; }

    // Shows the window from the tray or the task bar, in front (a second start asks for it).
    void bringToFront();

    void btnStartClick();
    void btnExitClick();
    void chkAutoStartClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void logListening(quint16 port);

    TrayServerTexts m_texts;
    QPushButton *btnStart;
    QPushButton *btnSetting = nullptr;
    QPushButton *btnExit;
    QCheckBox *chkAutoStart;
    QPlainTextEdit *memLog;
    TrayKeeper *m_tray;
    LogMemo m_log;
    LogFeed m_feed;
    QTimer *m_logTimer;
    LogStyle m_style;
    QString m_programPath;
    int m_port = 0;
    bool m_shown = false;
    bool m_autoHide = true;
};

} // namespace servers::shell
