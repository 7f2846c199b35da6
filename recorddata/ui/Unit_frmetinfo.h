#pragma once
// The records of one extra-text file (a modal form over the whole work area): add, modify,
// delete, choose columns, print and send the file's records to scales as table 1209.

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmETInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmETInfo(TDM &dm, QWidget *parent = nullptr);

    QString FileNr; // the file's number, set by the caller before showing

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnSelColumn;
    QPushButton *btnDown;
    QPushButton *btnPrint;
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N3; // 仅清空, 仅下发, 清空 并 下发 (modes 0, 1, 2)
    QTableView *grid;
    QLabel *lblCount;
    QFrame *pnlWait;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

    // Sends the file's records in a mode: 0 only the clearing block, 1 only the records,
    // 2 the clearing block and the records.
    void N1Click(int mode);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSelColumnClick();
    void btnPrintClick();
    QString columnFile() const;
};
