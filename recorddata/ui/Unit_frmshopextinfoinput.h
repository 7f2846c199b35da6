#pragma once
// Entry dialog of one shop extra text: its index (1 to 12, unique, locked when modifying) and
// its text of at most 40 characters.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDM;

class TFrmShopExtInfoInput : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxText = 40;

    explicit TFrmShopExtInfoInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtNr;
    QPlainTextEdit *edtShopExtText;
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
