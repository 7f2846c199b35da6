#pragma once
// List screen of the preset tares (a frame in a tab of the main window): add, modify, delete,
// print, send all tares to scales in one block and receive them back from one scale.

#include "core/ui/ScreenFwd.h"

#include <QWidget>

class TFrmTareInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmTareInfo(TDM &dm, QWidget *parent = nullptr);

    // Reads the tares again; the main window calls it each time the screen is opened.
    void RefreshList();

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnPrint;
    QPushButton *btnDown;
    QPushButton *btnRecv;
    QTableView *grid;
    QLabel *lblCount;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnDownClick();
    void btnRecvClick();
};
