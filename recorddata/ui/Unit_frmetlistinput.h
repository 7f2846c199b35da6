#pragma once
// Entry dialog of one extra-text file: its number (the creation time as 14 digits, read-only),
// its origin and its description.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TDM;

class TFrmEtListInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEtListInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtNo;
    QComboBox *cboDataSource;
    QLineEdit *edtDesc;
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
