/*
 * Asks for a user name and password, checks them against the userinfo table and ends the dialog
 * accepted or rejected. The login button and Enter in the password field run the same check; a
 * failed one shows a message and leaves the dialog open for another try. On success the typed name
 * goes into the shared TDM as LoginUser before the dialog closes, and the main window reads it
 * there later.
 */
#include "core/ui/Unit_frmlogin.h"

#include "core/base/PasswordHash.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QSqlError>
#include <QSqlQuery>

TFrmLogin::TFrmLogin(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setModal(true);
    // Placed by hand as the form was drawn; the dialog has a fixed size.
    Label1 = form::label(this, "Label1", QStringLiteral("用户名"));
    Label1->setGeometry(40, 30, 60, 24);
    edtUserName = form::edit(this, "edtUserName", 16);
    edtUserName->setGeometry(110, 28, 180, 26);
    Label2 = form::label(this, "Label2", QStringLiteral("密  码"));
    Label2->setGeometry(40, 70, 60, 24);
    edtPwd = form::edit(this, "edtPwd", 32);
    edtPwd->setGeometry(110, 68, 180, 26);
    edtPwd->setEchoMode(QLineEdit::Password);
    Label3 = form::label(this, "Label3", QString());
    Label3->setGeometry(20, 100, 300, 40);
    Label3->setStyleSheet(QStringLiteral("color: blue;"));
    Label3->setWordWrap(true);
    btnLogin = form::button(this, "btnLogin", QStringLiteral("登录"));
    btnLogin->setGeometry(60, 150, 89, 41);
    // Without autoDefault, Enter in the password field runs the login once, through returnPressed;
    // otherwise the dialog would click a button as well.
    btnLogin->setAutoDefault(false);
    btnCancel = form::button(this, "btnCancel", QStringLiteral("退出"));
    btnCancel->setGeometry(190, 150, 89, 41);
    btnCancel->setAutoDefault(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(337, 206);
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    setFont(f);
    Label3->setText(QStringLiteral("首次使用请以系统管理员账号【%1】登录，登录后请及时修改密码。")
                            .arg(m_dm.AdminName()));
    connect(btnLogin, &QPushButton::clicked, this, &TFrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmLogin::btnCancelClick);
    connect(edtPwd, &QLineEdit::returnPressed, this, &TFrmLogin::edtPwdKeyPress);
    edtUserName->setFocus();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::btnLoginClick()
{
    // Blanks around the name are dropped, but the password is checked exactly as typed.
    const QString name = edtUserName->text().trimmed();
    const QString password = edtPwd->text();

    QSqlQuery q(m_dm.conn);
    // With duplicate names the lowest id decides, because one row is read.
    q.prepare(QStringLiteral("select id, usrpwd from userinfo where usrname = :name order by id"));
    q.bindValue(QStringLiteral(":name"), name);
    if (!q.exec()) {
        m_dm.ShowMsg(q.lastError().text(), QStringLiteral("错误"), msg::ErrorBox);
        return;
    }
    if (!q.next()) {
        edtUserName->setFocus();
        m_dm.ShowMsg(QStringLiteral("用户名不存在，请重新输入！"), msg::Caption, msg::InfoBox);
        return;
    }
    const int id = q.value(0).toInt();
    const QString stored = q.value(1).toString();
    // Both values are copied out first; finish() then ends the select so that q can run the update
    // below.
    q.finish();
    if (!pwhash::verifyPassword(password, stored)) {
        edtPwd->setFocus();
        m_dm.ShowMsg(QStringLiteral("密码不正确，请重新输入！"), msg::Caption, msg::InfoBox);
        return;
    }
    // Reached only after the password matched, so the hash is made from the right one.
    if (pwhash::isLegacyPlain(stored)) {
        // A password kept in clear by an older database: store its hash now.
        const QString hash = pwhash::hashPassword(password);
        if (!hash.isEmpty()) {
            // The old value in the condition keeps a password changed since the select from being
            // overwritten; no row matches then.
            q.prepare(QStringLiteral("update userinfo set usrpwd = :hash where id = :id "
                                     "and usrpwd = :old"));
            q.bindValue(QStringLiteral(":hash"), hash);
            q.bindValue(QStringLiteral(":id"), id);
            q.bindValue(QStringLiteral(":old"), stored);
            q.exec(); // failing here leaves the old value, the login goes on
        }
    }
    m_dm.LoginUser = name;
    accept();
}

void TFrmLogin::btnCancelClick()
{
    reject();
}

void TFrmLogin::edtPwdKeyPress()
{
    btnLoginClick();
}
