#pragma once
// TFrmFarpanel, the remote control of one classic scale: a worker polls the scale with echo
// requests carrying the poll (pending key, the print-image port) and the window mirrors the
// display each reply carries. One connection per scale address on this PC, across programs,
// through a lock named after the address. The print-image viewer exists while connected.

#include "nettools/remote/RemoteCodec.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace nettools::dm {
class TDM_SearchScale;
} // namespace nettools::dm
class TFrmPrintPreview;
class TMyPing;

class TFrmFarpanel : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmFarpanel(nettools::dm::TDM_SearchScale &dm, QWidget *parent = nullptr);
    ~TFrmFarpanel() override;

    QLineEdit *edtIP;
    QPushButton *btnConnect;
    QPushButton *btnDisconnect;
    QPushButton *btnExit;
    QPushButton *Button161;
    QPushButton *btnPrintPreview;
    QLabel *lblVer;
    QLabel *lblKeyType;
    QLabel *lblKeyLog;
    QWidget *pnlDisplay;
    QLabel *lblNum1;
    QLabel *lblNum2;
    QLabel *lblNum3;
    QLabel *lblNum4;
    QLabel *lblText;
    QLabel *imgPos;
    QWidget *pnlKeyboard;
    QWidget *pnl56Keyboard;

    bool KeyboardShown = true;
    bool KeyboardIs56 = false;
    bool FirstShow = true;

    // The viewer, made at connect and freed at disconnect (global FrmPrintPreview of the
    // program).
    TFrmPrintPreview *FrmPrintPreview = nullptr;

    // The echo client of each connection, made on the window's thread and then owned by the
    // worker. Tests hand in one over a transport of their own.
    std::function<std::unique_ptr<TMyPing>()> MakePing;
    // Milliseconds of a steady clock, for the long press; tests move it on.
    std::function<qint64()> Now;

    bool Connected() const { return m_holdsLock.load(); }
    bool Polling() const { return m_worker.joinable(); }
    // The indicator controls by bit (1..31); bit 18 is the network frame's first part.
    QWidget *Indicator(int bit) const { return m_indicators.value(bit); }
    // The key button at row 1..7 and column 1..15 (1..8 on the 56-key keyboard).
    QPushButton *KeyButton(int row, int column, bool keyboard56) const;

    // ParseRemoteAddress: the checked address ("%d.%d.%d.%d", parts 0..254) and PreviewPort
    // = 60000 + its last part; empty, with PreviewPort 0, for anything else.
    QString ParseRemoteAddress(const QString &text);

    // Runs on the window's thread.
    void ShowConnected(bool on);
    void ShowScaleDisplay(const nettools::remote::RemoteReply &reply);

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // Closing is refused while connected (exit is disabled then).
    void done(int result) override;

private:
    void btnConnectClick();
    void btnDisconnectClick();
    void btnExitClick();
    void Button161Click();
    void btnPrintPreviewClick();
    void KeyDown(QPushButton *button);
    void KeyUp(QPushButton *button);
    void RemoteControlLoop(std::unique_ptr<TMyPing> ping, QString address,
                           std::uint16_t previewPort);
    void StopWorker();
    void FreeViewer();
    QWidget *buildKeyboard(QWidget *parent, bool keyboard56, const char *name);
    void PlaceViewer();

    nettools::dm::TDM_SearchScale &m_dm;
    std::atomic<bool> m_stopRemote{ false };
    std::atomic<bool> m_holdsLock{ false };
    std::atomic<int> m_pendingKey{ 0 };
    QPointer<QPushButton> m_pressedButton;
    qint64 m_pressTick = 0;
    QVector<QWidget *> m_indicators;
    QVector<QWidget *> m_networkFrame; // the frame's second and third parts, shown with bit 18
    QVector<QPushButton *> m_fullKeys;
    QVector<QPushButton *> m_smallKeys;
    int m_keyboardHeight = 0;
    std::thread m_worker;
};
