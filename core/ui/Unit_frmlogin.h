/*
 * Declares a modal name and password form that is accepted only after the password matches and
 * leaves the name in the shared TDM.
 */
#pragma once
// The login dialog shown before the main window appears.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TFrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLogin(TDM &dm, QWidget *parent = nullptr);
    ~TFrmLogin() override;

private:
    void btnLoginClick();
    void btnCancelClick();
    void edtPwdKeyPress();

    // Not owned; must outlive the dialog.
    TDM &m_dm;
    QLabel *Label1;
    QLineEdit *edtUserName;
    QLabel *Label2;
    QLineEdit *edtPwd;
    QLabel *Label3;
    QPushButton *btnLogin;
    QPushButton *btnCancel;
};
