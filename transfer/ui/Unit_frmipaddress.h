#pragma once
// The scale registry: the list of registered scales (table scaleinfo) with add, modify, delete,
// print and the scale finder. Every command that can change the list rewrites ScaleAddress.ini.

#include <QWidget>

class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmIpAddress : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmIpAddress(TDM &dm, QWidget *parent = nullptr);

    void RefreshList();
    // Rewrites ScaleAddress.ini (and its copy for the label editor) from the list.
    void WriteScaleAddressIni();

    grid::ListModel *listModel() const;

    QPushButton *btnAppend = nullptr;
    QPushButton *btnModify = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnPrint = nullptr;
    QTableView *grid1 = nullptr;

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnFindClick();

    // Re-reads the list and makes the row with this id current (or the last row).
    void reloadList(int id, bool toLastRow = false);
    int currentRow() const;

    grid::ListScreen *m_list = nullptr;
};
