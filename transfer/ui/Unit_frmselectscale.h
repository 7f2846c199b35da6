#pragma once
// The target scale chooser shown before every send to scales and every receive from a scale.
// The marks live in scaleinfo.selflag while the dialog is shown; confirming returns the marked
// scales and rewrites ScaleAddress.ini.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QModelIndex;
class QSqlQuery;
class QLabel;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmSelectScale : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSelectScale(TDM &dm, QWidget *parent = nullptr);

    // Set before showing.
    bool SingleMode = false;
    // In: the preselection (comma list of scale numbers, may be empty). Out after OK: the marked
    // scale numbers in scale number order, joined by ",", empty when none is marked.
    QString SelScaleNos;
    // Out after OK: the addresses of the marked scales, in the same order.
    QStringList SelScaleIps;
    // Out after OK in single mode: the one marked scale.
    int SelScaleNo = 0;
    QString SelScaleIp;

    // False when the file could not be saved (said to the user).
    bool WriteScaleAddressIni();
    grid::ListModel *listModel() const;

    QTableView *grid1 = nullptr;
    QCheckBox *chkSelAll = nullptr;
    QLabel *lblOnlySelOne = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void grid1CellClick(const QModelIndex &index);
    void chkSelAllClick();
    void btnConfirmClick();
    void btnCancelClick();

    void reloadList(int row);
    bool execSql(QSqlQuery &q);

    grid::ListScreen *m_list = nullptr;
};
