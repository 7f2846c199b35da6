#pragma once
// Entry dialog of one program user: add (stays open for the next user) or modify (name fixed,
// an empty password box keeps the stored password).

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDM;
namespace grid {
class ListScreen;
}

class TFrmUserInfoInput : public QDialog
{
    Q_OBJECT

public:
    // list: the users list to re-read after a save (may be null).
    TFrmUserInfoInput(TDM &dm, grid::ListScreen *list, QWidget *parent = nullptr);
    ~TFrmUserInfoInput() override;

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // ID of the row being modified, 0 when adding

    QLineEdit *edtUserName;
    QLineEdit *edtPwd;
    QLineEdit *edtNote;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnSaveClick();
    void clearBoxes();

    TDM &m_dm;
    grid::ListScreen *m_list;
    QPushButton *btnSave;
    QPushButton *btnCancel;
};
