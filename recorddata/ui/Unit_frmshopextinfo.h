#pragma once
// List screen of the shop extra texts (a frame in a tab of the main window): up to twelve
// short texts under the indexes 1 to 12; add, modify, delete, print and send all to scales.

#include "core/ui/ScreenFwd.h"

#include <QWidget>

class TFrmShopExtInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmShopExtInfo(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnTrans;
    QPushButton *btnPrint;
    QTableView *grid1;
    QLabel *lblCount;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnTransClick();
    void btnPrintClick();
};
