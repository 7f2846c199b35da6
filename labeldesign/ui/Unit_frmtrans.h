#pragma once
// The download dialog "下发": the chosen labels (or only the open one) converted into label
// packets once, then sent to every chosen scale by its own worker, each scale's status in a row.

#include "labeldesign/link/LabelLink.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace labeldesign::model {
class TDM;
}

namespace labeldesign::ui {

class TFrmTrans : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmTrans(model::TDM &dm, QWidget *parent = nullptr);
    ~TFrmTrans() override;

    // Filled by the main window before showing: entries "group\label", the copy of the open
    // label (tmplbl.~~) and whether sending only it is offered.
    void addLabelEntry(const QString &entry);
    QString OpenFilePath;
    void setOnlyOpenFileEnabled(bool enabled);

    void LoadScaleList();
    void btnDownClick();
    bool downloading() const { return m_download.isRunning(); }
    link::LabelDownload &download() { return m_download; }
    // For tests and benchmarks: shorter waits.
    void setTimes(const link::LinkTimes &times) { m_download.setTimes(times); }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(int row, const QString &text);
    void downloadFinished();
    void tickAll(QListWidget *list, bool ticked);

    model::TDM &m_dm;
    std::vector<link::TScaleInfo> m_scales;
    link::LabelDownload m_download;
    QTabWidget *PageControl1;
    QListWidget *chkLstFileName;
    QCheckBox *chkOnlyOpenFile;
    QListWidget *chkScaleIP;
    QTableWidget *grid;
    QPushButton *btnDown;
    QPushButton *btnReturn;
    QPushButton *btnEditScaleList;
};

} // namespace labeldesign::ui
