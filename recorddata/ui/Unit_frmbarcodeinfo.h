#pragma once
// List screen of the barcode formats (a frame in a tab of the main window): add, modify,
// delete, print, send the current or every format to scales, receive them from one scale.

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmBarcodeInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBarcodeInfo(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnTrans;
    QPushButton *btnRecv;
    QPushButton *btnPrint;
    QMenu *PopupMenu1;
    QAction *btnDownSel; // Tag 3: the row under the cursor
    QAction *btnDownAll; // Tag 1: every format
    QTableView *grid1;
    QLabel *lblCount;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

    // Sends as the popup item with this tag does (3 the current row, 1 all rows).
    void DownClick(int tag);

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnRecvClick();
    void seedDefaults();
};
