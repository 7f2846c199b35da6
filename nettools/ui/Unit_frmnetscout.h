#pragma once
// TFrmNetscout, the scale finder window: scans one range of a /24 network for scales, lists
// what answered, and (when the caller hands it the scale registry) adds ticked rows to it.
// The main program opens it modally from the scale registry screen; Netscout shows it as its
// main window without a registry.

#include "nettools/probe/ScaleProbe.h"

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
class TDM_SearchScale;
class TProbeScan;

class TFrmNetscout : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNetscout(TDM_SearchScale &dm, QWidget *parent = nullptr);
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

    // Which submenus a double-click on the selected row would offer (empty: no menu).
    bool PopupOffered(bool *classic, bool *smart) const;

protected:
    void showEvent(QShowEvent *event) override;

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
    void ReportProbeResult(const probe::ProbeResult &result);
    void PaintChecks();
    void AddLog(const QString &line);

    TDM_SearchScale &m_dm;
    TProbeScan *m_scan;
    QSqlDatabase m_registry;
    std::function<void()> m_reopen;
    QPoint m_lastMouse;
};
