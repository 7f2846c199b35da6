#pragma once
// List screen of the product departments (a frame in a tab of the main window).

#include "core/ui/ScreenFwd.h"

#include <QWidget>

class TFrmPluDept : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPluDept(TDM &dm, QWidget *parent = nullptr);

    // Reads the departments again, keeping the current row.
    void RefreshList();

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnPrint;
    QTableView *grid;
    QLabel *lblFooter;
    grid::ListScreen *List;
    grid::ListModel *RS; // the grid's rows (List's model)

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void openList(const QVariant &selectId);
    void updateFooter();
};
