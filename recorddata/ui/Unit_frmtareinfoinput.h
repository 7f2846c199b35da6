#pragma once
// Entry dialog of one preset tare: its number (1 to 99, unique) and its weight in grams.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TDM;

class TFrmTareInfoInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmTareInfoInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtTareNr;
    QLineEdit *edtTareValue;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    // A tare was written: its row, and whether it was added.
    void saved(int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void btnSaveClick();
};
