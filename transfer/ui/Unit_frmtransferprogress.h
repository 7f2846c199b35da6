#pragma once
// The progress window of transfers to classic scales: one row per scale with its address, state,
// frames done of the total and the result, and a stop button. It fills itself from the events of
// the transfer layer. A transfer that ends with every scale done shows its result ("成功" on
// each row) for a moment, then closes itself, sooner on a click into the window; after a failure
// it stays open until the user closes it.

#include "transfer/link/TransferLink.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TFrmTransferProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTransferProgress(QWidget *parent = nullptr);
    ~TFrmTransferProgress() override;

    // One event of the transfer layer (on the GUI thread).
    void transferEvent(const transfer::link::TransferEvent &e);
    bool running() const { return m_running; }

    // The texts of the result column.
    static QString resultText(int result);

    // How long the result of a successful transfer stays on screen.
    static constexpr int DefaultResultMs = 3000;
    void setResultMs(int ms);

    QTableWidget *gridScales;
    QLabel *lblSummary;
    QPushButton *btnStop, *btnClose;

    void btnStopClick();

    // The window that owns the progress window now: the window of the last transfer's start,
    // else the owner it was installed with.
    QWidget *owner() const { return parentWidget(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *startingWindow() const;
    void followStartingWindow();
    void returnHome();
    void dropWatch();

    int rowOf(int scaleNo) const;
    void setCell(int row, int column, const QString &text);

    bool m_running = false;
    int m_failed = 0;
    QTimer *m_resultTimer;
    QPointer<QWidget> m_home;
    QPointer<QObject> m_watch; // in the starting window while the window belongs to it
};

namespace transfer::ui {

// Creates the progress window and connects it to the transfer layer: it shows during every send
// and receive while ShowTransferDialog is in force, and its stop button is the only control that
// takes input during a transfer. Each transfer's window belongs to the window it was started
// from (the active window, or the modal screen open at its start) and stands above it, so a
// maximised screen does not hide it; `owner` (the main window) keeps it when no such window is
// at hand and takes it back when the starting window goes away. Returns the window.
TFrmTransferProgress *installProgressWindow(QWidget *owner);

} // namespace transfer::ui
