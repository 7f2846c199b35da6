/*
 * Checks and stores one tare, a number and a weight in grams, in tareinfo. The caller sets
 * EditMode and EditId, and for a change also both fields, before exec. Saving checks the number,
 * then its uniqueness, then the weight, and writes only when all three pass. An insert empties the
 * dialog for the next tare, an update closes it; both send saved first.
 */
#include "recorddata/ui/Unit_frmtareinfoinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

TFrmTareInfoInput::TFrmTareInfoInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmTareInfoInput"));
    setWindowTitle(QStringLiteral("皮重录入"));
    // The field lengths cap the values at 99 and 99999; the lower bounds are checked when saving.
    edtTareNr = form::edit(this, "edtTareNr", 2, "[0-9]*");
    edtTareValue = form::edit(this, "edtTareValue", 5, "[0-9]*");
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("皮 重 号"), edtTareNr);
    fields->addRow(QStringLiteral("皮重值(g)"), edtTareValue);
    layOutEntry(fields);
    connect(btnSave, &QPushButton::clicked, this, &TFrmTareInfoInput::btnSaveClick);
}

void TFrmTareInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1) {
        edtTareNr->clear();
        edtTareValue->clear();
        edtTareNr->setFocus();
    } else {
        // The update leaves tarenr alone, so an edit here would be lost; the field is locked
        // instead.
        edtTareNr->setEnabled(false);
        edtTareValue->setFocus();
    }
}

void TFrmTareInfoInput::btnSaveClick()
{
    int no = 0;
    if (!CheckIntEdit(edtTareNr, false, no, 1, 99, QStringLiteral("皮重号")))
        return;
    // In add mode EditId is 0; in modify mode it exempts the row being edited, whose own number
    // would otherwise count as taken.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "tareinfo", "tarenr", no, EditId);
    // Without an answer from the lookup nothing is written and the entries stay in the fields.
    if (!taken)
        return;
    if (*taken) {
        edtTareNr->setFocus();
        msg::show(QStringLiteral("皮重号已经存在,请在检查后重试!"), msg::Caption, msg::InfoBox);
        return;
    }
    int value = 0;
    // Zero is a valid weight, unlike a zero tare number.
    if (!CheckIntEdit(edtTareValue, false, value, 0, 99999, QStringLiteral("皮重值(g)")))
        return;
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into tareinfo (tarenr, tarevalue) values (?, ?) "
                                 "returning id"));
        q.addBindValue(no);
        q.addBindValue(value);
        // A successful insert still has to deliver its returned row; without one there is no id to
        // report, and it is treated as an error.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        // The id is passed on before the fields are emptied for the next entry, with true marking
        // a new row.
        emit saved(q.value(0).toInt(), true);
        edtTareNr->clear();
        edtTareValue->clear();
        edtTareNr->setFocus();
        return;
    }
    // The row the dialog was opened for; its number stays.
    q.prepare(QStringLiteral("update tareinfo set tarevalue = ? where id = ?"));
    q.addBindValue(value);
    q.addBindValue(EditId);
    // A row deleted in the meantime makes this fail with the given message, and the dialog stays
    // open without sending saved.
    if (!ExecRowUpdate(q, QStringLiteral("当前皮重信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
