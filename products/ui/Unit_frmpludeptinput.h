#pragma once
// Entry dialog of one product department: number and name, both unique.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TDM;

class TFrmPluDeptInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPluDeptInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtDeptNo;
    QLineEdit *edtDeptName;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    // A department was written; id is its row.
    void saved(int id);

private:
    TDM &m_dm;
    void btnSaveClick();
};
