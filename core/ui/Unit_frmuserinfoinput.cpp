#include "core/ui/Unit_frmuserinfoinput.h"

#include "core/base/PasswordHash.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/InputChecks.h"
#include "core/ui/ListScreen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");

void info(const QString &text)
{
    msg::show(text, Caption, msg::MB_ICONINFORMATION);
}

} // namespace

TFrmUserInfoInput::TFrmUserInfoInput(TDM &dm, grid::ListScreen *list, QWidget *parent)
    : QDialog(parent),
      m_dm(dm),
      m_list(list)
{
    setObjectName(QStringLiteral("FrmUserInfoInput"));
    setWindowTitle(QStringLiteral("用户录入"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto edit = [this, form](const char *name, const QString &label, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        form->addRow(label, e);
        return e;
    };
    edtUserName = edit("edtUserName", QStringLiteral("用户名"), 16);
    edtPwd = edit("edtPwd", QStringLiteral("密  码"), 32);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtNote = edit("edtNote", QStringLiteral("备  注"), 32);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TFrmUserInfoInput::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmUserInfoInput::btnCancelClick);
}

TFrmUserInfoInput::~TFrmUserInfoInput() = default;

void TFrmUserInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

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
    if (EditMode == 1 && name.toUpper() == admin) {
        edtUserName->clear();
        edtUserName->setFocus();
        info(QStringLiteral("[") + admin + QStringLiteral("]为系统保留用户,请重新输入!"));
        return;
    }
    const QString password = edtPwd->text().trimmed();
    const QString note = edtNote->text().trimmed().replace(u'\'', QChar(0x2019));

    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from userinfo where id <> :id and usrname = :name"));
    q.bindValue(QStringLiteral(":id"), EditId);
    q.bindValue(QStringLiteral(":name"), name);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return;
    }
    const auto duplicate = [this] {
        edtUserName->setFocus();
        info(QStringLiteral("用户名已经存在,请在检查后重试!"));
    };
    if (q.next()) {
        duplicate();
        return;
    }
    q.finish();

    QString hash;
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

    q.prepare(hash.isEmpty() ? QStringLiteral("update userinfo set usrnote = :note where id = :id")
                             : QStringLiteral("update userinfo set usrnote = :note, usrpwd = :pwd "
                                              "where id = :id"));
    q.bindValue(QStringLiteral(":note"), note);
    if (!hash.isEmpty())
        q.bindValue(QStringLiteral(":pwd"), hash);
    q.bindValue(QStringLiteral(":id"), EditId);
    if (!ExecRowUpdate(q, QStringLiteral("当前用户信息已丢失，请在检查后重试！")))
        return;
    if (m_list)
        m_list->reload();
    accept();
}

void TFrmUserInfoInput::btnCancelClick()
{
    reject();
}
