#pragma once
// The recognition records of one recognition data file (a modal window over the desktop's work
// area): list with the first six columns fixed, name filter, sort, print; the look-alike
// binding menu, the shelf commands, the send menu and the export. Add, modify, delete and the
// column chooser are built but not shown.

#include "core/ui/ScreenFwd.h"

#include <QDialog>
#include <QString>
#include <QVariantHash>

class TFrmAIPluInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAIPluInfo(TDM &dm, QWidget *parent = nullptr);

    QString FileNr; // the file shown, as text; set before the window is shown

    QPushButton *btnEnableUse, *btnDisableUse, *btnBind, *btnFilter, *btnCancel, *btnDown,
            *btnExport, *btnPrint;
    QPushButton *btnAppend, *btnModify, *btnDelete, *btnSelColumn; // never shown
    QLineEdit *edtPluName;
    QTableView *grid;
    QTableView *gridFixed; // the first six columns over grid's, kept while grid scrolls sideways
    QLabel *lblCount;
    QMenu *PopupMenu1; // send
    QAction *N1, *btnDownSel, *N2, *N4, *N3;
    QMenu *PopupMenu2; // binding
    QAction *MenuItem1, *MenuItem7, *N9;
    QFrame *pnlWait;
    QLabel *lblCurr;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

    // Reads the records of the current condition again, ordered by PLU number.
    void OpenRecords();
    // The same rows again in the current order, back on row `row` (the record dialog's save).
    void ReopenAtRow(int row);
    QString ColumnFile() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnFilterClick();
    void btnCancelClick();
    void btnPrintClick();
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnSelColumnClick();
    void btnBindClick();
    void MenuItem1Click();
    void MenuItem7Click();
    void N9Click();
    void btnDownClick();
    void N1Click(int mode);
    void btnEnableUseClick(bool offShelf);
    void btnExportClick();
    void placeFixed();
    bool hasRows() const;

    QString m_filter; // the name filter of the current condition, empty for none
    bool m_shown = false;
};
