#pragma once
// The snippet list "常用条码格式": ready-made pieces of barcode format text with a description,
// a modal list from which the barcode format dialog takes one ("选择确认").

#include <QDialog>

class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmBarcodeKeywordList : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBarcodeKeywordList(TDM &dm, QWidget *parent = nullptr);

    // Puts back the default snippets that are missing when the last default (id 23) is gone;
    // snippets that users added stay. The sequence is moved past the seeded ids at once.
    static bool RestoreDefaults(TDM &dm);

    QString SelectedKeyword; // the snippet chosen by "选择确认"

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnImport; // hidden: it never had an import of its own
    QPushButton *btnPrint;
    QPushButton *btnSelConfirm;
    QPushButton *btnReturn;
    QTableView *grid;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnSelConfirmClick();
};
