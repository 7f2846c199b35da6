#include "transfer/ui/Unit_frmdeptscale.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/GridPrint.h"
#include "transfer/ui/SortableQueryModel.h"
#include "transfer/ui/Unit_frmselectscale.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

TFrmDeptScale::TFrmDeptScale(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDeptScale"));
    btnSelect = new QPushButton(QStringLiteral("选秤"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnSelect);
    bar->addWidget(btnPrint);
    bar->addStretch();

    m_model = new SortableQueryModel(
            DM->conn,
            QStringLiteral("select id, departmentno, departmentname, scalenolist "
                           "from departmentinfo"),
            { { QStringLiteral("id"), QStringLiteral("ID") },
              { QStringLiteral("departmentno"), QStringLiteral("部门编号") },
              { QStringLiteral("departmentname"), QStringLiteral("部门名称") },
              { QStringLiteral("scalenolist"), QStringLiteral("秤号列表") } },
            QStringLiteral("departmentno"), this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    listgrid::setupGrid(grid, m_model, QAbstractItemView::SingleSelection);

    auto *main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(grid);
    m_footerCount = listgrid::addCountFooter(main, this);

    connect(btnSelect, &QPushButton::clicked, this, &TFrmDeptScale::btnSelectClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmDeptScale::btnSelectClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmDeptScale::btnPrintClick);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmDeptScale::gridTitleBtnClick);

    reloadRow(0); // an error while opening leaves the list empty
}

void TFrmDeptScale::RefreshList()
{
    const QModelIndex cur = grid->currentIndex();
    reloadRow(cur.isValid() ? cur.row() : 0);
}

void TFrmDeptScale::reloadRow(int row)
{
    m_model->reload();
    listgrid::showRow(grid, m_model, row, m_footerCount);
}

void TFrmDeptScale::gridTitleBtnClick(int column)
{
    if (m_model->rowCount() == 0)
        return;
    listgrid::sortByTitle(grid, m_model, m_markers, column);
    reloadRow(0);
}

void TFrmDeptScale::btnSelectClick()
{
    const QModelIndex cur = grid->currentIndex();
    if (m_model->rowCount() == 0 || !cur.isValid())
        return;
    const int row = cur.row();
    TFrmSelectScale chooser(this);
    chooser.SelScaleNos = m_model->rawValue(row, QStringLiteral("scalenolist")).toString();
    if (chooser.exec() != QDialog::Accepted)
        return;
    QSqlQuery q(DM->conn);
    q.prepare(QStringLiteral("update departmentinfo set scalenolist = :list "
                             "where departmentno = :no"));
    // An empty list is stored as an empty text, never as no value.
    q.bindValue(QStringLiteral(":list"),
                chooser.SelScaleNos.isEmpty() ? QStringLiteral("") : chooser.SelScaleNos);
    q.bindValue(QStringLiteral(":no"), m_model->rawValue(row, QStringLiteral("departmentno")));
    if (!q.exec())
        ShowDbError(q.lastError());
    reloadRow(row);
}

void TFrmDeptScale::btnPrintClick()
{
    if (m_model->rowCount() == 0)
        return;
    // The preview switches row selection off while it is shown.
    grid::PrintSettings settings;
    settings.header = QStringLiteral("部门秤列表信息");
    grid::previewGrid(grid, settings, this);
}
