#pragma once
// The transaction viewer (a frame in a tab of the main window): searches the sale lines the
// transaction receiver stored, marks lines deleted, prints the grid and exports the lines found
// as CSV. It never adds or changes sale data.

#include "recorddata/data/FlowRecords.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmFlowInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmFlowInfo(TDM &dm, QWidget *parent = nullptr);

    // Writes the lines of the last search to path; false when the file cannot be created.
    bool ExportFlowCsv(const QString &path, QString *error = nullptr);
    // The footer: count and sums of the last search.
    const recorddata::data::FlowTotals &Totals() const { return m_totals; }

    QPushButton *btnSearch;
    QPushButton *btnDelete;
    QPushButton *btnExport;
    QPushButton *btnPrint;
    QTableView *grid;
    QLabel *lblFooter;
    QFrame *pnlWait;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    void btnSearchClick();
    void btnDeleteClick();
    void btnExportClick();
    void btnPrintClick();
    void FrameResize();
    void openCondition(int row);
    void showTotals();

    recorddata::data::FlowCondition m_condition;
    recorddata::data::FlowTotals m_totals;
};
