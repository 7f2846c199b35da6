#pragma once
// List screen of the traceability codes (a frame in a tab of the main window): public codes
// of a batch and private codes of a PLU and a batch, one tab each. Every command works on the
// active tab: add, modify, delete, print and send to scales; codes are never received back.

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmBarckword : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBarckword(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnTrans;
    QPushButton *btnPrint;
    QMenu *PopupMenu1;
    QAction *N1; // Tag 0: clear only
    QAction *N2; // Tag 1: send only
    QAction *N3; // Tag 2: clear, then send
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // "公有追溯码"
    QWidget *TabSheet2; // "私有追溯码"
    QTableView *grid1;
    QTableView *grid2;
    QLabel *lblCount1;
    QLabel *lblCount2;
    grid::ListScreen *List1; // public codes
    grid::ListScreen *List2; // private codes
    grid::ListModel *RS; // List1's model
    grid::ListModel *RS1; // List2's model

    // Sends the active tab's codes as the popup item with this tag does (0, 1 or 2).
    void N1Click(int tag);

private:
    TDM &m_dm;
    bool publicTab() const;
    grid::ListScreen &activeList() const;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void saved(int kind, int id, bool added);
};
