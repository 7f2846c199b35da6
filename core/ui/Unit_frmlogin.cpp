#include "core/ui/Unit_frmlogin.h"

#include "ui_Unit_frmlogin.h"

#include "core/base/PasswordHash.h"
#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"

#include <QSqlError>
#include <QSqlQuery>

TFrmLogin::TFrmLogin(TDM &dm, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TFrmLogin>()),
      m_dm(dm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(337, 206);
    QFont f(QStringLiteral("SimSun"));
    f.setPixelSize(12);
    setFont(f);
    ui->Label3->setText(
            QStringLiteral("首次使用请以系统管理员账号【%1】登录，登录后请及时修改密码。")
                    .arg(m_dm.AdminName()));
    connect(ui->btnLogin, &QPushButton::clicked, this, &TFrmLogin::btnLoginClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TFrmLogin::btnCancelClick);
    connect(ui->edtPwd, &QLineEdit::returnPressed, this, &TFrmLogin::edtPwdKeyPress);
    ui->edtUserName->setFocus();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::btnLoginClick()
{
    const QString name = ui->edtUserName->text().trimmed();
    const QString password = ui->edtPwd->text();

    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select id, usrpwd from userinfo where usrname = :name order by id"));
    q.bindValue(QStringLiteral(":name"), name);
    if (!q.exec()) {
        m_dm.ShowMsg(q.lastError().text(), QStringLiteral("错误"), msg::MB_ICONERROR);
        return;
    }
    if (!q.next()) {
        ui->edtUserName->setFocus();
        m_dm.ShowMsg(QStringLiteral("用户名不存在，请重新输入！"), QStringLiteral("提示"),
                     msg::MB_ICONINFORMATION);
        return;
    }
    const int id = q.value(0).toInt();
    const QString stored = q.value(1).toString();
    q.finish();
    if (!pwhash::verifyPassword(password, stored)) {
        ui->edtPwd->setFocus();
        m_dm.ShowMsg(QStringLiteral("密码不正确，请重新输入！"), QStringLiteral("提示"),
                     msg::MB_ICONINFORMATION);
        return;
    }
    if (pwhash::isLegacyPlain(stored)) {
        // A password kept in clear by an older database: store its hash now.
        const QString hash = pwhash::hashPassword(password);
        if (!hash.isEmpty()) {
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
