#pragma once
// The progress window of transfers to classic scales: one row per scale with its address, state,
// frames done of the total and the result, and a stop button. It fills itself from the events of
// the transfer layer. A transfer that ends with every scale done shows its result ("成功" on
// each row) for a moment, then closes itself, sooner on a click into the window; after a failure
// it stays open until the user closes it.

#include "transfer/link/TransferLink.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TFrmTransferProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTransferProgress(QWidget *parent = nullptr);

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOf(int scaleNo) const;
    void setCell(int row, int column, const QString &text);

    bool m_running = false;
    int m_failed = 0;
    QTimer *m_resultTimer;
};

namespace transfer::ui {

// Creates the progress window (a child window of `owner`) and connects it to the transfer
// layer: it shows during every send and receive while ShowTransferDialog is in force, and its
// stop button is the only control that takes input during a transfer. Returns the window.
TFrmTransferProgress *installProgressWindow(QWidget *owner);

} // namespace transfer::ui
