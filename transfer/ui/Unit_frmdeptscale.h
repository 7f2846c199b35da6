#pragma once
// Departments of scales: the departments with the scales that belong to each, chosen with the
// target scale chooser and stored in departmentinfo.scalenolist.

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class SortableQueryModel;

class TFrmDeptScale : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDeptScale(QWidget *parent = nullptr);

    Q_INVOKABLE void RefreshList();
    SortableQueryModel *listModel() const { return m_model; }

    QPushButton *btnSelect = nullptr;
    QPushButton *btnPrint = nullptr;
    QTableView *grid = nullptr;

private:
    void gridTitleBtnClick(int column);
    void btnSelectClick();
    void btnPrintClick();
    void reloadRow(int row);

    SortableQueryModel *m_model = nullptr;
    QLabel *m_footerCount = nullptr;
    QHash<int, Qt::SortOrder> m_markers;
};
