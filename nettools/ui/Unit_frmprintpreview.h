#pragma once
// TFrmPrintPreview, the print-image viewer: a receiver on the viewer's UDP port collects the
// raster frames a classic scale sends while it prints, answers each command, and hands every
// finished image to the window, which draws labels in place of each other and receipts one
// below the other. Frames from any address but the remote-controlled scale's are dropped.

#include "nettools/remote/PreviewFrames.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
namespace nettools::dm {
class TDM_SearchScale;
} // namespace nettools::dm

class TFrmPrintPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPrintPreview(nettools::dm::TDM_SearchScale &dm, QWidget *parent = nullptr);
    ~TFrmPrintPreview() override;

    QLineEdit *edtPort;
    QPushButton *btnStart;
    QPushButton *btnStop;
    QLabel *lblPaper;
    QLabel *lblDir;
    QLabel *lblWidth;
    QPlainTextEdit *memLog;
    QScrollArea *ScrollBox1;
    QLabel *imgPrintView;

    // The picture: 448 dots wide, 4000 rows.
    const QImage &Picture() const { return m_picture; }
    int RowPos = 0;
    bool Receiving() const { return m_receiver.joinable(); }

    // Stops the receiver and waits for it (the remote-control window, closing, stop).
    void StopReceiving();
    // Draws one finished image (runs on the window's thread).
    void DrawImage(const nettools::remote::Image &image);
    // Clears the picture; the next receipt starts at the top.
    void ClearPicture();

    // Milliseconds of a steady clock; tests replace it to pass the 30 s receipt pause.
    std::function<qint64()> Now;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnStartClick();
    void btnStopClick();
    void ReceiverLoop(quint16 port, QString remoteIp);
    void Log(const QString &line);
    // A line from the receiver thread: it waits (see m_pending) until the window's log timer
    // takes it.
    void PostLog(const QString &line);
    void TakeLog();
    void ReceiverEnded();

    nettools::dm::TDM_SearchScale &m_dm;
    QImage m_picture;
    qint64 m_lastDraw = 0;
    std::atomic<bool> m_stopReceiver{ false };
    std::thread m_receiver;

    // The receiver's log lines on their way to the memo. A flood of datagrams from elsewhere
    // must cost neither memory nor one window event each: a line that repeats the one before
    // is only counted, at most a memo's worth of lines wait, and the window takes them in one
    // batch per tick of its log timer.
    struct PendingLog
    {
        std::mutex lock;
        std::deque<QString> lines;
        QString last;
        bool hasLast = false;
        qint64 repeats = 0;
    } m_pending;
    QTimer *m_logTimer;
};
