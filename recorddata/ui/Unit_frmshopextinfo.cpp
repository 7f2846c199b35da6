/*
 * Lists the rows of shopextinfo and offers entry, deletion, printing and sending. The ListScreen
 * owns the query and the current row; the handlers ask it for the key and values and tell it to
 * reload when the entry dialog reports a save. Sending bypasses the list and reads the table again
 * inside the callback that writes the file. The list is opened at the end of the constructor, once
 * columns, query and connections are in place.
 */
#include "recorddata/ui/Unit_frmshopextinfo.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "recorddata/ui/Unit_frmshopextinfoinput.h"
#include "transfer/data/DataFileWriters.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

TFrmShopExtInfo::TFrmShopExtInfo(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmShopExtInfo"));
    btnAppend = form::button(this, "btnAppend", QStringLiteral("添加"));
    btnModify = form::button(this, "btnModify", QStringLiteral("修改"));
    btnDelete = form::button(this, "btnDelete", QStringLiteral("删除"));
    btnTrans = form::button(this, "btnTrans", QStringLiteral("下发"));
    btnPrint = form::button(this, "btnPrint", QStringLiteral("打印"));
    grid1 = form::named(new QTableView(this), "grid1");
    grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List = new grid::ListScreen(grid1, m_dm.conn, this);
    List->setColumns({ { QStringLiteral("shopextnr"), QStringLiteral("门店附属信息编号"), true },
                       { QStringLiteral("shopexttext"), QStringLiteral("门店附属信息"), true } });
    // id is selected although no column shows it: the modify handler needs the row's key to tell
    // its dialog which row to update.
    List->setQuery(QStringLiteral("select shopextnr, shopexttext, id from shopextinfo"), {},
                   QStringLiteral("shopextnr"));
    // Another pointer to the list's own model, not a second set of rows.
    RS = List->model();
    grid1->horizontalHeader()->resizeSection(0, 118);
    grid1->horizontalHeader()->resizeSection(1, 506);

    lblCount = grid::layOutListScreen(this, { btnAppend, btnModify, btnDelete, btnTrans, btnPrint },
                                      List);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmShopExtInfo::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmShopExtInfo::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmShopExtInfo::btnDeleteClick);
    connect(btnTrans, &QPushButton::clicked, this, &TFrmShopExtInfo::btnTransClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmShopExtInfo::btnPrintClick);
    // A double click takes the same path as the button, including its checks for a missing row.
    connect(grid1, &QTableView::doubleClicked, this, &TFrmShopExtInfo::btnModifyClick);
    // An error while opening leaves the grid empty, unreported.
    List->open();
}

void TFrmShopExtInfo::btnAppendClick()
{
    TFrmShopExtInfoInput dialog(m_dm, this);
    dialog.EditMode = 1;
    dialog.EditId = 0;
    // The dialog stays open after each insert, so this can run several times. It ignores the new
    // row's id and asks for the last row instead.
    connect(&dialog, &TFrmShopExtInfoInput::saved, this,
            [this](int, bool) { List->reloadToLast(); });
    dialog.exec();
}

void TFrmShopExtInfo::btnModifyClick()
{
    // Taken before the dialog opens, so the update stays tied to this row.
    const QVariant id = List->currentKey();
    if (!List->isOpen() || List->rowCount() == 0 || !id.isValid())
        return;
    TFrmShopExtInfoInput dialog(m_dm, this);
    dialog.EditMode = 2;
    dialog.EditId = id.toInt();
    // Both fields are filled before exec; the dialog clears them on showing in add mode and keeps
    // them in modify mode.
    dialog.edtNr->setText(List->currentValue(QStringLiteral("shopextnr")).toString());
    dialog.edtShopExtText->setPlainText(
            List->currentValue(QStringLiteral("shopexttext")).toString());
    // The dialog passes back the id it was given, and the list reloads with that row as its
    // target.
    connect(&dialog, &TFrmShopExtInfoInput::saved, this,
            [this](int rowId, bool) { List->reload(rowId); });
    dialog.exec();
}

void TFrmShopExtInfo::btnDeleteClick()
{
    // The current row only, whatever else is selected.
    listcmd::deleteRows(m_dm, *List, "shopextinfo", false,
                        QStringLiteral("确认要删除当前记录吗？"));
}

void TFrmShopExtInfo::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("门店附属信息"), Qt::AlignLeft, true, this);
}

// sendRows gets the check for rows and a callback that produces the file. The callback returns the
// writer's result, or that of sendReadFailed when the query fails, so a read error is not mistaken
// for an empty table.
void TFrmShopExtInfo::btnTransClick()
{
    // Every text, no clearing block, no choice of rows.
    listcmd::sendRows(m_dm, this, true, List->isOpen() && List->rowCount() > 0, 1861,
                      [this](const QString &file, QString *error) {
                          QSqlQuery rs(m_dm.conn);
                          // Sorted by number here, so the order in the file does not depend on how
                          // the list is sorted on screen.
                          if (!rs.exec(QStringLiteral("select shopextnr, shopexttext from "
                                                      "shopextinfo order by shopextnr")))
                              return listcmd::sendReadFailed(rs.lastError());
                          // Draws its rows from rs, which therefore has to stay alive until the
                          // writer has returned.
                          QueryRowSource rows(rs);
                          return WriteShopExtFile(rows, file, error);
                      });
}
