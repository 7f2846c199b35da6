#pragma once
// The PLU records of one data file (a modal window over the desktop's work area): list, filter,
// sort, add, modify, delete, batch modification, print, column choice, and the send menu that
// sends the records to scales, clears the scales' PLU table or deletes chosen PLUs there.

#include "core/ui/ScreenFwd.h"

#include <QDialog>
#include <QVariantHash>

class QRadioButton;
class QSqlQuery;
class QStatusBar;

class TFrmPluInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPluInfo(TDM &dm, QWidget *parent = nullptr);

    // The data file shown, as text; set before the window is shown.
    QString FileNrText;

    // The selection of records every read uses.
    struct Filter
    {
        enum Kind { None, PluNr, Name1 } kind = None;
        QString value;
    };
    Filter CurrentFilter;

    QPushButton *btnAppend, *btnModify, *btnBatchModify, *btnDelete, *btnFilter, *btnCancel,
            *btnSelColumn, *btnDown, *btnPrint, *btnSearch;
    QRadioButton *rb01, *rb02;
    QLineEdit *edtPluNo, *edtPluName;
    QTableView *grid;
    QMenu *PopupMenu1;
    QAction *btnDelSel, *N1, *btnDownSel, *N2, *N4, *N3;
    QFrame *pnlWait;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

    // Reads the records of the current filter again (ordered by PLU number unless keepOrder)
    // and makes the row with id `selectId` current when given.
    void OpenRecords(bool keepOrder, const QVariant &selectId = {});
    void WriteStatus();
    // Rows a page of the grid reads from the database.
    static constexpr int PageRows = 256;

    // The grid's selected rows, in grid order.
    QList<int> SelectedRows() const;
    // Reads the column file's section PluGrid and shows or hides the optional columns.
    void ApplyColumnFile();
    // The column file shared by the chosen grids.
    QString ColumnFile() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnAppendClick();
    void btnModifyClick();
    void btnBatchModifyClick();
    void btnDeleteClick();
    void btnFilterClick();
    void btnCancelClick();
    void btnSelColumnClick();
    void btnDownClick();
    void btnPrintClick();
    void btnSearchClick();
    void N1Click(int mode);
    void btnDelSelClick();
    void rbClick();
    QString whereClause(QVariantHash &binds) const;
    // Executes a select of the selected records in the grid's order; rows: their row numbers.
    bool SelectedRecords(QSqlQuery &records, QList<int> &rows) const;

    bool m_shown = false;
    bool m_statusPending = false;
};
