#pragma once
// Wedgeline's window: the status label, 隐藏, 退出, the start with the session and the tray
// icon. After a good start it goes to the tray and every text the scale sends on the serial
// port is typed into the focused program; closing the window ends the program.

#include "tools/wedgeline/ComAccess.h"
#include "tools/wedgeline/KeyTable.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace tools::wedgeline {

class TFrmMain : public QWidget
{
    Q_OBJECT
public:
    // Texts shorter than this are noise on the line, not a scale's message.
    static constexpr qsizetype MinTextSize = 8;

    // keys null: there is no X display to type into; one warning is shown and nothing is read.
    TFrmMain(const QString &serialPort, tools::wedgeline::KeySink *keys, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Opens the port at baud with 8 data bits, no parity, one stop bit; on failure shows the
    // warning and returns false.
    bool InitComPort(const QString &name, qint32 baud);
    bool reading() const { return m_reading; }
    // The program path the autostart entry names.
    void setProgramPath(const QString &path) { m_programPath = path; }

    void TimerTimer();
    void btnHideClick();
    void btnExitClick();
    void TrayIconClick();
    void chkAutoStartClick();

signals:
    // A text has been typed (tests and the benchmark watch it).
    void textTyped(const QByteArray &text);
    // The window has closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SerialText(const QByteArray &text);

    QLabel *lblStatus;
    QPushButton *btnHide;
    QPushButton *btnExit1;
    QCheckBox *chkAutoStart;
    QSystemTrayIcon *TrayIcon;
    QTimer *Timer;
    ComAccess *m_com;
    tools::wedgeline::KeySink *m_keys;
    QString m_serialPort;
    QString m_programPath;
    bool m_reading = false;
};

} // namespace tools::wedgeline
