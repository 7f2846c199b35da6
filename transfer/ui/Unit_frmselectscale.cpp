/*
 * Lets the user mark scales and hands the marked numbers and addresses to the caller. The marks
 * live in scaleinfo.selflag, not in the grid: each click updates the table and reads the list
 * again. FormShow resets the marks and sets those named in SelScaleNos, so a caller wanting a
 * preselection fills that field before exec. btnConfirmClick collects the marked rows into the
 * result fields and rewrites the address file before accepting. SingleMode must also be set before
 * the dialog is shown.
 */
#include "transfer/ui/Unit_frmselectscale.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"
#include "transfer/ui/ScaleAddressFile.h"
#include "transfer/ui/ScaleListModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

namespace {
using msg::Caption;
} // namespace

TFrmSelectScale::TFrmSelectScale(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSelectScale"));
    setWindowTitle(QStringLiteral("秤选择"));

    grid1 = form::named(new QTableView(this), "grid1");
    // The grid's selection is only the current row; which scales are chosen depends on selflag, so
    // several can be marked even here.
    grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click marks or unmarks a scale; titles do not sort.
    m_list = new grid::ListScreen(grid1, m_dm.conn, this);
    transfer::ui::setup(*m_list, true);
    m_list->setTitleSort(false);

    chkSelAll = form::check(this, "chkSelAll", QStringLiteral("全选"));
    lblOnlySelOne = form::label(this, "lblOnlySelOne", QStringLiteral("仅支持选择单台秤！"));
    btnConfirm = form::button(this, "btnConfirm", QStringLiteral("确定"));
    btnConfirm->setAutoDefault(false);
    btnCancel = form::button(this, "btnCancel", QStringLiteral("返回"));
    btnCancel->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkSelAll);
    bottom->addWidget(lblOnlySelOne);
    bottom->addStretch();
    bottom->addWidget(btnConfirm);
    bottom->addWidget(btnCancel);
    grid::layOutListPage(this, {}, m_list, { bottom });
    resize(640, 420);

    connect(grid1, &QTableView::clicked, this, &TFrmSelectScale::grid1CellClick);
    connect(chkSelAll, &QCheckBox::clicked, this, &TFrmSelectScale::chkSelAllClick);
    connect(btnConfirm, &QPushButton::clicked, this, &TFrmSelectScale::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmSelectScale::btnCancelClick);
}

grid::ListModel *TFrmSelectScale::listModel() const
{
    return m_list->model();
}

void TFrmSelectScale::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Shows the database error itself, so callers can ignore the result and simply reload the list.
bool TFrmSelectScale::execSql(QSqlQuery &q)
{
    if (q.exec())
        return true;
    ShowDbError(q.lastError());
    return false;
}

void TFrmSelectScale::FormShow()
{
    // Every showing starts from no marks: only the preselection and the user's clicks count.
    QSqlQuery q(m_dm.conn);
    // The condition limits the update to rows that carry a mark.
    q.prepare(QStringLiteral("update scaleinfo set selflag = 0 where selflag <> 0"));
    execSql(q);
    q.prepare(QStringLiteral("update scaleinfo set selflag = 1 where scaleno = :no"));
    // Takes the numbers with or without blanks: "3, x,7" marks scales 3 and 7. The statement is
    // prepared once and run again for each number.
    for (const QString &part : SelScaleNos.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int no = part.trimmed().toInt(&ok);
        if (!ok)
            continue; // not a number: names no scale
        q.bindValue(QStringLiteral(":no"), no);
        execSql(q);
    }
    // Must follow the updates, or the grid would show the marks of the previous showing.
    reloadList(0);
    chkSelAll->setVisible(!SingleMode);
    lblOnlySelOne->setVisible(SingleMode);
}

void TFrmSelectScale::reloadList(int row)
{
    m_list->reloadToRow(row);
}

// The new state is worked out in SQL from the stored flag, so it does not depend on what the grid
// shows. Reloading to the same row keeps the user's place.
void TFrmSelectScale::grid1CellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("update scaleinfo set selflag = case when selflag > 0 then 0 else 1 "
                             "end where id = :id"));
    q.bindValue(QStringLiteral(":id"),
                m_list->model()->fieldValue(index.row(), QStringLiteral("id")));
    execSql(q);
    reloadList(index.row());
}

void TFrmSelectScale::chkSelAllClick()
{
    // Taken before the reload, which sets the current row anew.
    const QModelIndex cur = grid1->currentIndex();
    QSqlQuery q(m_dm.conn);
    // One bound value serves both places, so only rows whose mark differs are written.
    q.prepare(QStringLiteral("update scaleinfo set selflag = :v where selflag <> :v"));
    q.bindValue(QStringLiteral(":v"), chkSelAll->isChecked() ? 1 : 0);
    execSql(q);
    reloadList(cur.isValid() ? cur.row() : 0);
}

// Clears the results and reads the list again, so they come from the table as it is now.
// SelScaleNos and SelScaleIps are filled in the same row order and match entry by entry.
// Cancelling does not pass through here and leaves SelScaleNos as the caller set it.
void TFrmSelectScale::btnConfirmClick()
{
    SelScaleNos.clear();
    SelScaleIps.clear();
    SelScaleNo = 0;
    SelScaleIp.clear();
    const QModelIndex cur = grid1->currentIndex();
    reloadList(cur.isValid() ? cur.row() : 0);

    int marked = 0;
    QStringList nos;
    for (const ScaleInfo &s : transfer::ui::rows(*m_list->model())) {
        if (s.SelFlag <= 0)
            continue;
        nos << QString::number(s.ScaleNo);
        SelScaleIps << s.ScaleIP;
        // With several marks the last one would win, but that result is not accepted: the count
        // below keeps the dialog open.
        if (SingleMode) {
            SelScaleNo = s.ScaleNo;
            SelScaleIp = s.ScaleIP;
        }
        ++marked;
    }
    SelScaleNos = nos.join(u',');
    // Only a message, no reject: the marks stay, and the user can clear the surplus ones and
    // confirm again.
    if (SingleMode && marked > 1) {
        msg::show(QStringLiteral("目前仅支持选择单台秤！"), Caption, msg::InfoBox);
        return;
    }
    if (SingleMode && marked == 0) {
        // One scale was asked for and none is marked: the caller gets a cancel.
        reject();
        return;
    }
    // Sends find the scales only through the file: without it saved, nothing is sent to an
    // address the registry no longer holds.
    if (!WriteScaleAddressIni())
        return;
    accept();
}

void TFrmSelectScale::btnCancelClick()
{
    reject();
}

// False means the file was not saved, and btnConfirmClick then keeps the dialog open. An
// unreadable list counts as true, because the existing file is left in use.
bool TFrmSelectScale::WriteScaleAddressIni()
{
    // A list that could not be read is no empty registry: the file keeps the scales it has.
    if (m_list->lastError().isValid())
        return true;
    QString error;
    const bool saved = transfer::ui::writeScaleAddressIni(
            m_dm.AppPath, transfer::ui::rows(*m_list->model()), &error);
    if (!error.isEmpty())
        msg::show(error, Caption, msg::WarningBox);
    return saved;
}
