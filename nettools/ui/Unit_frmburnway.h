#pragma once
// TFrmBurnway, the firmware update window: up to 64 scales from an address prefix and a range of
// last numbers, one worker per ticked row, each row with its gauge and status text. The last
// inputs are kept in section "ui" of config.ini beside the program. Closing the window during a
// run hides it while the workers go on to their end; destroying it stops them without waiting.

#include "nettools/burn/Unit_burnwaythread.h"

#include <QDialog>
#include <QVector>

#include <array>
#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;
namespace nettools::dm {
class TDM_SearchScale;
} // namespace nettools::dm

class TFrmBurnway : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 64;

    explicit TFrmBurnway(nettools::dm::TDM_SearchScale &dm, QWidget *parent = nullptr);
    ~TFrmBurnway() override;

    QString TargetAddress; // handed in by the finder before the window is shown
    bool RowsBuilt = false;
    std::array<bool, kRows> RowDone{};
    nettools::burn::Timing Timing;
    // How the workers open the firmware file (tests put a failing disk in its place).
    nettools::burn::FileOpener OpenFile = nettools::burn::OpenFirmwareFile;

    QLineEdit *edtFileName;
    QPushButton *btnSelFile;
    QComboBox *cboIp;
    QSpinBox *spinIpA;
    QSpinBox *spinIpB;
    QCheckBox *chkWifiMode;
    QPushButton *btnMakeList;
    QPushButton *btnUpdate;
    QPushButton *btnStop;
    QPushButton *btnClose;
    QScrollArea *ScrollBox1;
    QTimer *Timer1;

    bool StopUpload() const { return m_stop->load(); }
    // Workers not yet ended.
    int RunningWorkers() const;
    // The workers of the last run (they outlive the window when it goes during a run).
    const QVector<TBurnwayThread *> &Workers() const { return m_workers; }

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (title bar, Escape, 退出) ends here.
    void done(int result) override;

private:
    void btnSelFileClick();
    void btnMakeListClick();
    void btnUpdateClick();
    void btnStopClick();
    void Timer1Timer();
    void buildRows();
    void FormClose();
    void setInputsEnabled(bool on);
    // Deletes the workers of an ended run.
    void dropWorkers();
    void ShowRowProgress(int row, int progress, const QString &text);
    void FinishRow(int row, int progress, const QString &text);
    void RowEnded(int row);
    QString configPath() const;

    template <class W>
    W *rowControl(const char *prefix, int row) const;

    nettools::dm::TDM_SearchScale &m_dm;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QVector<TBurnwayThread *> m_workers;
};
