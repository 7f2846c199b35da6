#pragma once
// The login dialog shown before the main window appears.

#include <QDialog>

#include <memory>

class TDM;
namespace Ui {
class TFrmLogin;
}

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

    std::unique_ptr<Ui::TFrmLogin> ui;
    TDM &m_dm;
};
