/*
 * Adds or changes one operator row. EditMode 1 inserts and then clears the fields for the next
 * operator; any other mode updates the row EditId and closes the dialog. Saving checks the number,
 * the name and whether the number is taken, then encrypts the PIN, and touches the table only when
 * all of that has succeeded.
 */
#include "recorddata/ui/Unit_frmoperatorinput.h"

#include "core/base/SecretStore.h"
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

namespace {
using msg::InfoBox;
}

TFrmOperatorInput::TFrmOperatorInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmOperatorInput"));
    setWindowTitle(QStringLiteral("操作员录入"));
    // Eight digits at most, which matches the upper limit of 99999999 tested on saving.
    edtVendorNr = form::edit(this, "edtVendorNr", 8, "[0-9]*");
    edtVendorPwd = form::edit(this, "edtVendorPwd", 6, "[0-9]*");
    edtVendorPwd->setEchoMode(QLineEdit::Password);
    edtVendorName = form::edit(this, "edtVendorName", 20);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("操作员号"), edtVendorNr);
    fields->addRow(QStringLiteral("密码"), edtVendorPwd);
    fields->addRow(QStringLiteral("操作员名称"), edtVendorName);
    layOutEntry(fields);
    connect(btnSave, &QPushButton::clicked, this, &TFrmOperatorInput::btnSaveClick);
}

void TFrmOperatorInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1) {
        edtVendorNr->clear();
        edtVendorPwd->clear();
        edtVendorName->clear();
        edtVendorNr->setFocus();
    } else {
        // The number is fixed while editing: the update statement does not write it, so a change
        // would be lost. The other fields keep what was put in before the show.
        edtVendorNr->setEnabled(false);
        edtVendorPwd->setFocus();
    }
}

void TFrmOperatorInput::btnSaveClick()
{
    int no = 0;
    if (!CheckIntEdit(edtVendorNr, false, no, 1, 99999999, QStringLiteral("操作员号")))
        return;
    // The PIN is kept as typed; it may be empty.
    const QString pwd = edtVendorPwd->text().trimmed();
    QString name = CheckTextEdit(edtVendorName, QStringLiteral("操作员名称"));
    if (name.isEmpty()) {
        edtVendorName->setFocus();
        msg::show(QStringLiteral("操作员名称不能为空!"), msg::Caption, InfoBox);
        return;
    }
    name.replace(u'\'', QChar(0x2019));
    // No value means that the lookup itself gave no answer, so the save stops without writing.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "vendorinfo", "vendornr", no, EditId);
    if (!taken)
        return;
    if (*taken) {
        edtVendorPwd->setFocus();
        msg::show(QStringLiteral("操作员号已经存在,请在检查后重试!"), msg::Caption, InfoBox);
        return;
    }
    // An empty PIN is stored as an empty text. For any other, an empty result means that
    // encryption failed, and the save ends before a statement runs.
    const QString sealed = pwd.isEmpty() ? QStringLiteral("") : SecretStore::protect(pwd);
    if (!pwd.isEmpty() && sealed.isEmpty()) {
        edtVendorPwd->setFocus();
        msg::show(QStringLiteral("密码无法加密保存,请检查密钥文件后重试!"), msg::Caption, InfoBox);
        return;
    }
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into vendorinfo (vendornr, vendorpwd, vendorname) "
                                 "values (?, ?, ?) returning id"));
        q.addBindValue(no);
        q.addBindValue(sealed);
        q.addBindValue(name);
        // The insert returns the new row's id, so next() must succeed before the id can be passed
        // on with the signal.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt(), true);
        edtVendorNr->clear();
        edtVendorPwd->clear();
        edtVendorName->clear();
        edtVendorNr->setFocus();
        return;
    }
    // The row the dialog was opened for; its number never changes here.
    q.prepare(QStringLiteral("update vendorinfo set vendorpwd = ?, vendorname = ? where id = ?"));
    q.addBindValue(sealed);
    q.addBindValue(name);
    q.addBindValue(EditId);
    // On failure the dialog stays open with the input intact, and no saved signal is sent.
    if (!ExecRowUpdate(q, QStringLiteral("当前操作员信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
