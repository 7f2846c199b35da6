/*
 * The change runs in btnChangePwdClick through the data module; m_dm is a reference, so the TDM
 * must outlive the dialog.
 */
#pragma once
// The logged-in user changes his own password.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDM;

class TFrmChangePwd : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChangePwd(TDM &dm, QWidget *parent = nullptr);
    ~TFrmChangePwd() override;

private:
    void btnChangePwdClick();
    void btnCancelClick();

    TDM &m_dm;
    QLineEdit *edtOldPwd;
    QLineEdit *edtNewPwd1;
    QLineEdit *edtNewPwd2;
    QPushButton *btnChangePwd;
    QPushButton *btnCancel;
};
