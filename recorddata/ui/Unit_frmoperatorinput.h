#pragma once
// Entry dialog of one operator: number (unique), scale PIN of up to six digits (masked) and
// name.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TDM;

class TFrmOperatorInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmOperatorInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtVendorNr;
    QLineEdit *edtVendorPwd;
    QLineEdit *edtVendorName;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    void saved(int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void btnSaveClick();
};
