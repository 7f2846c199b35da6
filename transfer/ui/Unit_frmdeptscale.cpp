/*
 * Shows the departments with their scale lists and lets the user change a list through the scale
 * chooser. An accepted choice is written to the database first and the grid is then reloaded from
 * it, so the screen shows what is stored. Reloads go back to a row position, not to a department.
 */
#include "transfer/ui/Unit_frmdeptscale.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

TFrmDeptScale::TFrmDeptScale(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmDeptScale"));
    btnSelect = form::button(this, "btnSelect", QStringLiteral("选秤"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));

    grid = form::named(new QTableView(this), "grid");
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list = new grid::ListScreen(grid, m_dm.conn, this);
    m_list->setColumns({ { QStringLiteral("id"), QStringLiteral("ID"), true, 0, {}, true },
                         { QStringLiteral("departmentno"), QStringLiteral("部门编号"), true },
                         { QStringLiteral("departmentname"), QStringLiteral("部门名称"), true },
                         { QStringLiteral("scalenolist"), QStringLiteral("秤号列表"), true } });
    // The fields are named in the same order as the columns set above.
    m_list->setQuery(QStringLiteral("select id, departmentno, departmentname, scalenolist "
                                    "from departmentinfo"),
                     {}, QStringLiteral("departmentno, id"));
    m_list->setTieOrder(QStringLiteral("id"));
    // Title clicks are handled by gridTitleBtnClick, which first checks for an empty list; the
    // list's own handling is switched off so that it does not act on the same click.
    m_list->setTitleSort(false);
    m_list->model()->setTextAlignment(Qt::AlignCenter);

    grid::layOutListScreen(this, { btnSelect, btnPrint }, m_list);

    connect(btnSelect, &QPushButton::clicked, this, &TFrmDeptScale::btnSelectClick);
    // A double click does the same as the button; the slot takes no arguments, so Qt drops the
    // index.
    connect(grid, &QTableView::doubleClicked, this, &TFrmDeptScale::btnSelectClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmDeptScale::btnPrintClick);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmDeptScale::gridTitleBtnClick);

    reloadRow(0); // an error while opening leaves the list empty
}

grid::ListModel *TFrmDeptScale::listModel() const
{
    return m_list->model();
}

void TFrmDeptScale::RefreshList()
{
    // The position is read before the reload. Without a current row the list starts at its first
    // row.
    const QModelIndex cur = grid->currentIndex();
    reloadRow(cur.isValid() ? cur.row() : 0);
}

void TFrmDeptScale::reloadRow(int row)
{
    m_list->reloadToRow(row);
}

void TFrmDeptScale::gridTitleBtnClick(int column)
{
    // An empty list keeps its order; a sorted list starts at its first row.
    if (m_list->rowCount() == 0)
        return;
    m_list->sortByColumn(column);
    // Sorting moves the rows, so the old position would now point at some other department.
    m_list->selectRow(0);
}

void TFrmDeptScale::btnSelectClick()
{
    const QModelIndex cur = grid->currentIndex();
    if (m_list->rowCount() == 0 || !cur.isValid())
        return;
    // The plain number is kept because a model index does not survive the reload at the end.
    const int row = cur.row();
    TFrmSelectScale chooser(m_dm, this);
    // Goes in before exec with the stored list and holds the user's choice afterwards.
    chooser.SelScaleNos =
            m_list->model()->fieldValue(row, QStringLiteral("scalenolist")).toString();
    if (chooser.exec() != QDialog::Accepted)
        return;
    // The row is found by department number, so rows that share a number would all get the new
    // list.
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update departmentinfo set scalenolist = :list "
                             "where departmentno = :no"));
    // An empty list is stored as an empty text, never as no value.
    q.bindValue(QStringLiteral(":list"),
                chooser.SelScaleNos.isEmpty() ? QStringLiteral("") : chooser.SelScaleNos);
    q.bindValue(QStringLiteral(":no"),
                m_list->model()->fieldValue(row, QStringLiteral("departmentno")));
    // After a database error the list is still reloaded, so it goes back to the stored values.
    if (!q.exec())
        ShowDbError(q.lastError());
    reloadRow(row);
}

void TFrmDeptScale::btnPrintClick()
{
    // With no rows there is nothing to print, so no preview opens.
    if (m_list->rowCount() == 0)
        return;
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("部门秤列表信息");
    grid::previewGrid(grid, settings, this);
}
