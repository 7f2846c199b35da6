/*
 * Lists the product departments in a grid and opens the entry dialog or the delete command on the
 * current row. Adding and modifying both end in openList with the id the dialog reports, which
 * reads the table again, goes back to that row and rewrites the count under the grid. Rows are
 * followed by id, not by department number, so a renumbered department is still found after the
 * reload.
 */
#include "products/ui/Unit_frmpludept.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "products/ui/Unit_frmpludeptinput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// The id is read although no column shows it: it is the key that goes to the dialog as EditId and
// comes back through saved.
const QString SelectSql =
        QStringLiteral("select departmentno, departmentname, id from departmentinfo");
}

TFrmPluDept::TFrmPluDept(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluDept"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    grid = form::named(new QTableView(this), "grid");
    lblFooter = form::named(new QLabel(this), "lblFooter");
    List = new grid::ListScreen(grid, m_dm.conn, this);
    List->setColumns({ { QStringLiteral("departmentno"), QStringLiteral("部门编号"), true },
                       { QStringLiteral("departmentname"), QStringLiteral("部门名称"), true } });
    List->setQuery(SelectSql, {}, QStringLiteral("departmentno"));
    RS = List->model();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnPrint }, grid, lblFooter);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPluDept::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPluDept::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPluDept::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPluDept::btnPrintClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmPluDept::btnModifyClick);
    connect(RS, &QAbstractItemModel::modelReset, this, &TFrmPluDept::updateFooter);

    openList({});
}

void TFrmPluDept::openList(const QVariant &selectId)
{
    List->reload();
    if (selectId.isValid())
        List->selectKey(selectId);
    updateFooter();
}

// The key is fetched before openList runs, because the reload inside it replaces the rows.
void TFrmPluDept::RefreshList()
{
    openList(List->currentKey());
}

void TFrmPluDept::updateFooter()
{
    lblFooter->setText(QStringLiteral("小计    %1").arg(RS->rowCount()));
}

void TFrmPluDept::btnAppendClick()
{
    TFrmPluDeptInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    // The dialog stays open after an insert, so this runs once for each department added while
    // exec is still waiting. The second argument of saved is dropped.
    connect(&dialog, &TFrmPluDeptInput::saved, this, [this](int id) { openList(id); });
    dialog.exec();
}

void TFrmPluDept::btnModifyClick()
{
    const QVariant id = List->currentKey();
    if (!List->isOpen() || !id.isValid())
        return;
    TFrmPluDeptInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    // The texts come from the grid's row without another read. They and EditId must be in place
    // before exec, since saving an edit updates the row with that id.
    dialog.edtDeptNo->setText(List->currentValue(QStringLiteral("departmentno")).toString());
    dialog.edtDeptName->setText(List->currentValue(QStringLiteral("departmentname")).toString());
    connect(&dialog, &TFrmPluDeptInput::saved, this, [this](int saved) { openList(saved); });
    dialog.exec();
}

void TFrmPluDept::btnDeleteClick()
{
    if (listcmd::deleteRows(m_dm, *List, "departmentinfo", false,
                            QStringLiteral("确认要删除当前记录吗？")))
        updateFooter();
}

void TFrmPluDept::btnPrintClick()
{
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("部门信息");
    grid::previewGrid(grid, settings, this);
}
