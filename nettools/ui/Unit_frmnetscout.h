#pragma once
// TFrmNetscout, the scale finder window: scans one range of a /24 network for scales, lists
// what answered, and (when the caller hands it the scale registry) adds ticked rows to it.
// The main program opens it modally from the scale registry screen; Netscout shows it as its
// main window without a registry.

#include "nettools/probe/ScaleProbe.h"

#include <QDateTime>
#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
namespace nettools::dm {
class TDM_SearchScale;
} // namespace nettools::dm
class TFrmBurnway;
class TFrmFarpanel;
class TProbeScan;

class TFrmNetscout : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNetscout(nettools::dm::TDM_SearchScale &dm, QWidget *parent = nullptr);
    ~TFrmNetscout() override;

    // Shows the tick and add buttons and lets "加入秤列表" write into db; reopen is called
    // afterwards so the caller's list shows the new rows.
    void SetRegistry(QSqlDatabase db, std::function<void()> reopen);

    // The scan behind the window (tests shorten its waits).
    TProbeScan &Scan() { return *m_scan; }

    QComboBox *cboIPAddress;
    QLabel *Label2;
    QSpinBox *ipSt;
    QSpinBox *ipTo;
    QPushButton *btnSearchIP;
    QPushButton *btnStop;
    QPushButton *btnSel;
    QPushButton *btnSelAll;
    QPushButton *btnSelNone;
    QPushButton *btnAddList;
    QProgressBar *ProgressBar1;
    QTableWidget *grid;
    QPlainTextEdit *memDetailInfo;
    QPlainTextEdit *memLog;
    QMenu *PopupMenu1;
    QMenu *btnTk00Manage;
    QMenu *btn5210ProManage;

    QStringList LocalAddresses;
    QString ScanPrefix;
    int FoundCount = 0;
    std::vector<bool> RowChecked;
    int SelectedRow = 0;
    QString SelectedIP;
    QString SelectedType;
    // The firmware window, made on first use; it belongs to this window, so a modal finder
    // does not block it.
    TFrmBurnway *FrmBurnway = nullptr;
    // The remote-control window, made on first use, likewise.
    TFrmFarpanel *FrmFarpanel = nullptr;

    // Which submenus a double-click on the selected row would offer (empty: no menu).
    bool PopupOffered(bool *classic, bool *smart) const;

    // Starts a maintenance script with its arguments: in a terminal window, or hidden for the
    // FTP client. Tests replace it (and the clock of the pull folders' stamps).
    using Launcher =
            std::function<bool(const QString &script, const QStringList &args, bool hidden)>;
    static void SetLauncher(Launcher launcher);
    static void SetClock(std::function<QDateTime()> clock);
    // The folder chooser of the pushes (start folder in, chosen folder or empty out).
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;
    static void SetFolderChooser(FolderChooser chooser);

    // The hidden command behind Label2: a typed address for the popup's commands (row 0).
    // False, with a message, for anything but a dotted IPv4 address.
    bool UseTemporaryAddress(const QString &typed);

    // The smart-scale commands, by their menu item names.
    void RunSmartCommand(const QString &item);
    QString ProgramFolder() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closing is refused while the remote-control or the firmware window is open.
    void done(int result) override;

private:
    void btnSearchIPClick();
    void btnStopClick();
    void btnSelClick();
    void btnSelAllClick();
    void btnSelNoneClick();
    void btnAddListClick();
    void gridSelectCell(int row);
    void gridDblClick();
    void ResetGrid();
    void ListLocalAddresses();
    // The scan box's list: LocalAddresses, the registry's networks and the usual ones.
    void FillScanChoices(const QStringList &registered);
    void ReportProbeResult(const nettools::probe::ProbeResult &result);
    void PaintChecks();
    void AddLog(const QString &line);
    void BuildSmartMenu(bool mainProgram);
    void Label2DblClick();
    void nClick();
    void N1Click();
    bool WriteAndStart(const QString &path, const QStringList &lines, bool hidden,
                       const QString &failure, const QStringList &args = {});

    nettools::dm::TDM_SearchScale &m_dm;
    TProbeScan *m_scan;
    QSqlDatabase m_registry;
    std::function<void()> m_reopen;
    QPoint m_lastMouse;
    bool m_mainProgram = false;
};
