/*
 * Lists the rows of userinfo in a grid and starts adding, changing, deleting and printing them.
 * The constructor only sets up columns and connections; the rows arrive with RefreshList, which
 * hands connection and query to the ListScreen. Append and modify run TFrmUserInfoInput, which
 * gets the same ListScreen and re-reads it after a save, while delete runs its own statement and
 * re-reads the list here. The row count in the footer follows these reloads.
 */
#include "core/ui/Unit_frmuserinfo.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"
#include "core/ui/Unit_frmuserinfoinput.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

TFrmUserInfo::TFrmUserInfo(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmUserInfo"));
    const auto button = [this](const char *name, const QString &text) {
        QPushButton *b = form::button(this, name, text);
        b->setMinimumSize(80, 32);
        return b;
    };
    btnAppend = button("btnAppend", QStringLiteral("添加"));
    btnModify = button("btnModify", QStringLiteral("修改"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));

    gridUserInfo = form::named(new QTableView(this), "gridUserInfo");
    gridUserInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    gridUserInfo->verticalHeader()->setDefaultSectionSize(22);
    gridUserInfo->horizontalHeader()->setStretchLastSection(true);

    // Footer: the static text under the names, the row count under the notes.
    auto *footer = new QHBoxLayout;
    lblSubtotal = form::label(this, "lblSubtotal", QStringLiteral("小计"));
    lblRowCount = form::label(this, "lblRowCount", QStringLiteral("0"));
    footer->addWidget(lblSubtotal);
    footer->addWidget(lblRowCount);
    footer->addStretch(1);
    grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnPrint }, gridUserInfo,
                           footer);

    // The ListScreen is created with the grid it serves and with this widget as its parent. It
    // gets the connection as it is now; RefreshList passes it again before each read.
    m_list = new grid::ListScreen(gridUserInfo, m_dm.conn, this);
    // The list is not sorted by title clicks.
    m_list->setColumns({ { QStringLiteral("usrname"), QStringLiteral("用户名") },
                         { QStringLiteral("usrnote"), QStringLiteral("备注") } });
    gridUserInfo->setColumnWidth(0, 160);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmUserInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmUserInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmUserInfo::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmUserInfo::btnPrintClick);
    // A double click takes the same path as the modify button, so the guard at the top of
    // btnModifyClick covers both.
    connect(gridUserInfo, &QTableView::doubleClicked, this, &TFrmUserInfo::btnModifyClick);
    // Reloads done by the entry dialog also pass through the model, so the count follows them
    // while that dialog is still open.
    connect(m_list->model(), &QAbstractItemModel::modelReset, this, &TFrmUserInfo::updateFooter);
}

TFrmUserInfo::~TFrmUserInfo() = default;

void TFrmUserInfo::RefreshList()
{
    // The password column is never read into the list.
    m_list->setDatabase(m_dm.conn);
    // The administrator's name is bound as a value, not built into the statement. The id comes
    // second in the sort order, so the order stays fixed even among equal names.
    m_list->setQuery(QStringLiteral("select id, usrname, usrnote from userinfo "
                                    "where usrname <> :admin"),
                     { { QStringLiteral(":admin"), m_dm.AdminName() } },
                     QStringLiteral("usrname, id"));
    m_list->reload(); // an error leaves the list empty, without a message
    // Called directly as well, so the count is brought up to date after the read whatever its
    // outcome.
    updateFooter();
}

void TFrmUserInfo::updateFooter()
{
    lblRowCount->setText(QString::number(m_list->rowCount()));
}

void TFrmUserInfo::btnAppendClick()
{
    // The dialog inserts the rows and moves the list to the last one itself, possibly several
    // times before exec returns.
    TFrmUserInfoInput dlg(m_dm, m_list, this);
    dlg.EditMode = 1;
    dlg.EditId = 0;
    dlg.exec();
    updateFooter();
}

void TFrmUserInfo::btnModifyClick()
{
    // Without an open list, rows or a current row there is no key to edit, so the click is ignored
    // without a message.
    if (!m_list->isOpen() || m_list->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    TFrmUserInfoInput dlg(m_dm, m_list, this);
    // Mode, key and boxes must be set before exec: showing the dialog in mode 2 keeps the box
    // contents, whereas mode 1 would clear them.
    dlg.EditMode = 2;
    dlg.EditId = m_list->currentKey().toInt();
    dlg.edtUserName->setText(m_list->currentValue(QStringLiteral("usrname")).toString());
    dlg.edtNote->setText(m_list->currentValue(QStringLiteral("usrnote")).toString());
    // The list has no password to show. Left empty, the box tells the dialog to keep the stored
    // one.
    dlg.edtPwd->clear();
    dlg.exec();
    updateFooter();
}

void TFrmUserInfo::btnDeleteClick()
{
    if (!m_list->isOpen() || m_list->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    // The key is taken before the question is shown, so the answer applies to the row that was
    // current at the click.
    const QVariant id = m_list->currentKey();
    if (m_dm.ShowMsg(QStringLiteral("确认要删除当前记录吗？"), msg::Caption, msg::QuestionBox)
        != msg::IDYES)
        return;
    // By key, and never the reserved administrator (he is not listed, but the key may be
    // stale).
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("delete from userinfo where id = :id and usrname <> :admin"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":admin"), m_dm.AdminName());
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return;
    }
    // The position is read before the reload, while the list still contains the deleted row. With
    // three rows and the last one deleted, row is 2 and the new count 2, so min(2, 1) selects row
    // 1; after deleting the only row the result is -1.
    const int row = m_list->currentRow();
    m_list->reload();
    m_list->selectRow(std::min(row, m_list->rowCount() - 1));
    updateFooter();
}

void TFrmUserInfo::btnPrintClick()
{
    grid::PrintSettings settings;
    settings.header = QStringLiteral("用户信息");
    grid::previewGrid(gridUserInfo, settings, this);
}
