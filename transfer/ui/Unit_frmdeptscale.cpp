#include "transfer/ui/Unit_frmdeptscale.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "transfer/ui/GridPrint.h"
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
    grid->setModel(m_model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("小计"), this));
    m_footerCount = new QLabel(this);
    m_footerCount->setObjectName(QStringLiteral("lblCount"));
    footer->addWidget(m_footerCount);
    footer->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(grid);
    main->addLayout(footer);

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
    grid->setColumnHidden(0, true);
    if (row >= m_model->rowCount())
        row = m_model->rowCount() - 1;
    if (row >= 0)
        grid->setCurrentIndex(m_model->index(row, 1));
    m_footerCount->setText(QString::number(m_model->rowCount()));
}

void TFrmDeptScale::gridTitleBtnClick(int column)
{
    if (m_model->rowCount() == 0)
        return;
    const Qt::SortOrder order = m_markers.value(column, Qt::AscendingOrder) == Qt::DescendingOrder
            ? Qt::AscendingOrder
            : Qt::DescendingOrder;
    m_markers[column] = order;
    m_model->sort(column, order);
    grid->horizontalHeader()->setSortIndicator(column, order);
    grid->horizontalHeader()->setSortIndicatorShown(true);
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
        msg::show(q.lastError().text(), QStringLiteral("提示"), msg::MB_ICONERROR);
    reloadRow(row);
}

void TFrmDeptScale::btnPrintClick()
{
    if (m_model->rowCount() == 0)
        return;
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    gridprint::previewGrid(grid, QStringLiteral("部门秤列表信息"));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
}
