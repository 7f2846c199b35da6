#include "products/ui/Unit_frmpludept.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/GridPrint.h"
#include "products/ui/ListGrid.h"
#include "products/ui/Unit_frmpludeptinput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

using products::ListQueryModel;

namespace {
const QString SelectSql =
        QStringLiteral("select departmentno, departmentname, id from departmentinfo");
}

TFrmPluDept::TFrmPluDept(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPluDept"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnAppend = button("btnAppend", QStringLiteral("添加"));
    btnModify = button("btnModify", QStringLiteral("修改"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));
    RS = new ListQueryModel(DM->conn,
                            { { QStringLiteral("departmentno"), QStringLiteral("部门编号") },
                              { QStringLiteral("departmentname"), QStringLiteral("部门名称") } },
                            this);
    products::setupGrid(grid, RS, false);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : { btnAppend, btnModify, btnDelete, btnPrint })
        bar->addWidget(b);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grid);
    layout->addWidget(lblFooter);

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
    if (RS->isOpen())
        RS->reload();
    else
        RS->open(SelectSql, QStringLiteral("departmentno"));
    if (selectId.isValid())
        products::selectValue(grid, QStringLiteral("id"), selectId);
    updateFooter();
}

void TFrmPluDept::RefreshList()
{
    openList(products::currentValue(grid, QStringLiteral("id")));
}

void TFrmPluDept::updateFooter()
{
    lblFooter->setText(QStringLiteral("小计    %1").arg(RS->totalRows()));
}

void TFrmPluDept::btnAppendClick()
{
    TFrmPluDeptInput dialog(this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    connect(&dialog, &TFrmPluDeptInput::saved, this, [this](int id) { openList(id); });
    dialog.exec();
}

void TFrmPluDept::btnModifyClick()
{
    const QVariant id = products::currentValue(grid, QStringLiteral("id"));
    if (!RS->isOpen() || !id.isValid())
        return;
    const int row = grid->currentIndex().row();
    TFrmPluDeptInput dialog(this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    dialog.edtDeptNo->setText(RS->value(row, QStringLiteral("departmentno")).toString());
    dialog.edtDeptName->setText(RS->value(row, QStringLiteral("departmentname")).toString());
    connect(&dialog, &TFrmPluDeptInput::saved, this, [this](int saved) { openList(saved); });
    dialog.exec();
}

void TFrmPluDept::btnDeleteClick()
{
    const QVariant id = products::currentValue(grid, QStringLiteral("id"));
    if (!RS->isOpen() || !id.isValid())
        return;
    if (msg::show(QStringLiteral("确认要删除当前记录吗？"), QStringLiteral("提示"),
                  msg::MB_YESNO | msg::MB_ICONQUESTION)
        != msg::IDYES)
        return;
    const int row = grid->currentIndex().row();
    QSqlQuery q(DM->conn);
    q.prepare(QStringLiteral("delete from departmentinfo where id = ?"));
    q.addBindValue(id);
    if (!q.exec())
        return products::showDbError(q.lastError().text());
    RS->reload();
    if (RS->rowCount() > 0)
        grid->selectRow(std::min(row, RS->rowCount() - 1));
    updateFooter();
}

void TFrmPluDept::btnPrintClick()
{
    // The preview switches row selection off while it is shown.
    products::fetchAllRows(RS);
    grid::PrintSettings settings;
    settings.header = QStringLiteral("部门信息");
    grid::previewGrid(grid, settings, this);
}
