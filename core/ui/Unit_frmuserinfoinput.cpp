/*
 * Checks and stores one user, as a new row when EditMode is 1 and as a change of row EditId
 * otherwise. The caller sets mode, id and, for a change, the boxes before exec, because FormShow
 * acts on the mode as the dialog appears. Saving goes from the name checks through the duplicate
 * query and the password hash to a single insert or update. Each failed step returns early and
 * leaves the dialog open with nothing written.
 */
#include "core/ui/Unit_frmuserinfoinput.h"

#include "core/base/PasswordHash.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "core/ui/ListScreen.h"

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

} // namespace

TFrmUserInfoInput::TFrmUserInfoInput(TDM &dm, grid::ListScreen *list, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_list(list)
{
    setObjectName(QStringLiteral("FrmUserInfoInput"));
    setWindowTitle(QStringLiteral("用户录入"));
    auto *fields = new QFormLayout;
    edtUserName = form::edit(this, "edtUserName", 16);
    edtPwd = form::edit(this, "edtPwd", 32);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtNote = form::edit(this, "edtNote", 32);
    fields->addRow(QStringLiteral("用户名"), edtUserName);
    fields->addRow(QStringLiteral("密  码"), edtPwd);
    fields->addRow(QStringLiteral("备  注"), edtNote);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;

    connect(btnSave, &QPushButton::clicked, this, &TFrmUserInfoInput::btnSaveClick);
}

TFrmUserInfoInput::~TFrmUserInfoInput() = default;

void TFrmUserInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on each show. In add mode it empties the boxes, so text put in beforehand is lost; in
// modify mode the caller's values stay and the focus goes to the password, as the name box is
// disabled.
void TFrmUserInfoInput::FormShow()
{
    if (EditMode == 1) {
        clearBoxes();
    } else {
        edtUserName->setEnabled(false); // a user's name cannot be changed
        edtPwd->setFocus();
    }
}

void TFrmUserInfoInput::clearBoxes()
{
    edtUserName->clear();
    edtPwd->clear();
    edtNote->clear();
    edtUserName->setFocus();
}

void TFrmUserInfoInput::btnSaveClick()
{
    const QString name = CheckTextEdit(edtUserName, QStringLiteral("用户名"));
    if (name.isEmpty())
        return;
    // In modify mode the name is fixed, so only a new user can take the reserved name.
    const QString admin = m_dm.AdminName().toUpper();
    // Both sides are upper-cased, so the reserved name is refused in whatever letter case it is
    // typed.
    if (EditMode == 1 && name.toUpper() == admin) {
        edtUserName->clear();
        edtUserName->setFocus();
        info(QStringLiteral("[") + admin + QStringLiteral("]为系统保留用户,请重新输入!"));
        return;
    }
    // Trimming makes a password of blanks only count as empty, which in modify mode means no
    // change.
    const QString password = edtPwd->text().trimmed();
    // A straight apostrophe is stored as the typographic one: Tom's becomes Tom’s.
    const QString note = edtNote->text().trimmed().replace(u'\'', QChar(0x2019));

    // EditId goes along because a modified user still carries his own name, which must not count
    // as taken by another row. The result has three states: no value when the query gave no
    // answer, else true or false.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "userinfo", "usrname", name, EditId);
    if (!taken)
        return;
    // Shared by the check before writing and by the insert's unique violation, so the user gets
    // the same message either way.
    const auto duplicate = [this] {
        edtUserName->setFocus();
        info(QStringLiteral("用户名已经存在,请在检查后重试!"));
    };
    if (*taken) {
        duplicate();
        return;
    }

    QSqlQuery q(m_dm.conn);

    QString hash;
    // The hash stays empty only when a user is modified with an empty password box. Since a failed
    // hashing returns here, the update below can take an empty hash as "keep the stored password".
    if (EditMode == 1 || !password.isEmpty()) {
        hash = pwhash::hashPassword(password);
        if (hash.isEmpty()) {
            info(QStringLiteral("密码加密失败,请重试!"));
            return;
        }
    }

    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into userinfo (usrname, usrpwd, usrnote) "
                                 "values (:name, :pwd, :note)"));
        q.bindValue(QStringLiteral(":name"), name);
        q.bindValue(QStringLiteral(":pwd"), hash);
        q.bindValue(QStringLiteral(":note"), note);
        if (!q.exec()) {
            // Another program may have added the name since the query above.
            if (IsUniqueViolation(q.lastError()))
                duplicate();
            else
                ShowDbError(q.lastError());
            return;
        }
        if (m_list)
            m_list->reloadToLast();
        clearBoxes(); // ready for the next user
        return;
    }

    // The statement and its bindings must agree: :pwd occurs only in the second text and is bound
    // under the same condition. The name is in neither.
    q.prepare(hash.isEmpty() ? QStringLiteral("update userinfo set usrnote = :note where id = :id")
                             : QStringLiteral("update userinfo set usrnote = :note, usrpwd = :pwd "
                                              "where id = :id"));
    q.bindValue(QStringLiteral(":note"), note);
    if (!hash.isEmpty())
        q.bindValue(QStringLiteral(":pwd"), hash);
    q.bindValue(QStringLiteral(":id"), EditId);
    // A false result keeps the dialog open with the input intact; the text passed in is for a row
    // that has disappeared meanwhile.
    if (!ExecRowUpdate(q, QStringLiteral("当前用户信息已丢失，请在检查后重试！")))
        return;
    if (m_list)
        m_list->reload();
    accept();
}
