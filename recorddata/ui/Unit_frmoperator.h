#pragma once
// List screen of the scales' operators (a frame in a tab of the main window): add, modify,
// delete, print, send every operator to scales and receive them back from one scale.

#include "core/ui/ScreenFwd.h"

#include <QWidget>

class TFrmOperator : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmOperator(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnPrint;
    QPushButton *btnTrans;
    QPushButton *btnRecv;
    QTableView *grid1;
    QLabel *lblCount;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnTransClick();
    void btnRecvClick();
};
