/*
 * Builds the password dialog and carries out the change for m_dm.LoginUser. A click on the change
 * button reads the stored password, verifies the old one, compares the two new entries, hashes the
 * new password and updates userinfo, in that order. Each failed step shows a message and returns
 * with the dialog still open, so nothing is written before all checks have passed. Only a
 * completed update accepts the dialog.
 */
#include "core/ui/Unit_frmchangepwd.h"

#include "core/base/PasswordHash.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

void info(const QString &text)
{
    msg::show(text, msg::Caption, msg::InfoBox);
}

// Used both when the user's row is not found at the start and when the update touches no row.
const QString LostUser = QStringLiteral("当前用户信息已丢失，请在检查后重试！");

} // namespace

TFrmChangePwd::TFrmChangePwd(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmChangePwd"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto *lay = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    // Makes one masked input and adds it to the form; the order of the three calls below is the
    // order on screen.
    const auto password = [this, fields](const char *name, const QString &label) {
        QLineEdit *e = form::edit(this, name, 32);
        e->setEchoMode(QLineEdit::Password);
        fields->addRow(label, e);
        return e;
    };
    edtOldPwd = password("edtOldPwd", QStringLiteral("旧密码"));
    edtNewPwd1 = password("edtNewPwd1", QStringLiteral("新密码"));
    edtNewPwd2 = password("edtNewPwd2", QStringLiteral("重复新密码"));
    lay->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    btnChangePwd = form::button(this, "btnChangePwd", QStringLiteral("更改"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("返回"));
    buttons->addStretch(1);
    buttons->addWidget(btnChangePwd);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    edtOldPwd->setFocus();

    connect(btnChangePwd, &QPushButton::clicked, this, &TFrmChangePwd::btnChangePwdClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmChangePwd::btnCancelClick);
}

TFrmChangePwd::~TFrmChangePwd() = default;

void TFrmChangePwd::btnChangePwdClick()
{
    const QString oldPwd = edtOldPwd->text();
    // Both new entries are normalised before use, so the comparison and the hash work on the same
    // form. The old password goes to verifyPassword as typed.
    const QString new1 = pwhash::normalForm(edtNewPwd1->text());
    const QString new2 = pwhash::normalForm(edtNewPwd2->text());

    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select usrpwd from userinfo where usrname = :name order by id"));
    q.bindValue(QStringLiteral(":name"), m_dm.LoginUser);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return;
    }
    if (!q.next()) {
        info(LostUser);
        return;
    }
    const QString stored = q.value(0).toString();
    // Releases the result set, as the same query object is prepared again for the update.
    q.finish();
    // The stored value is checked through verifyPassword, not by comparing strings, since what is
    // written below is a hash.
    if (!pwhash::verifyPassword(oldPwd, stored)) {
        edtOldPwd->setFocus();
        info(QStringLiteral("旧密码不正确，请重新输入！"));
        return;
    }
    if (new1 != new2) {
        edtNewPwd1->setFocus();
        info(QStringLiteral("两次新密码不一致，请重新输入！"));
        return;
    }
    const QString hash = pwhash::hashPassword(new1);
    // An empty hash signals failure and must not reach the database, where it would replace the
    // stored password.
    if (hash.isEmpty()) {
        info(QStringLiteral("密码加密失败,请重试!"));
        return;
    }
    q.prepare(QStringLiteral("update userinfo set usrpwd = :pwd where usrname = :name"));
    q.bindValue(QStringLiteral(":pwd"), hash);
    q.bindValue(QStringLiteral(":name"), m_dm.LoginUser);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return;
    }
    // The row may have gone since the select, in which case the update succeeds but changes
    // nothing. A driver that cannot count reports -1, which passes as success.
    if (q.numRowsAffected() == 0) {
        info(LostUser);
        return;
    }
    // Said, so that the user knows the new password is the one to use from now on.
    info(QStringLiteral("密码修改成功！"));
    accept();
}

void TFrmChangePwd::btnCancelClick()
{
    reject();
}
