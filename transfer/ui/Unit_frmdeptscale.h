#pragma once
// Departments of scales: the departments with the scales that belong to each, chosen with the
// target scale chooser and stored in departmentinfo.scalenolist.

#include <QWidget>

class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmDeptScale : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDeptScale(TDM &dm, QWidget *parent = nullptr);

    void RefreshList();
    grid::ListModel *listModel() const;

    QPushButton *btnSelect = nullptr;
    QPushButton *btnPrint = nullptr;
    QTableView *grid = nullptr;

private:
    TDM &m_dm;
    void gridTitleBtnClick(int column);
    void btnSelectClick();
    void btnPrintClick();
    void reloadRow(int row);

    grid::ListScreen *m_list = nullptr;
};
