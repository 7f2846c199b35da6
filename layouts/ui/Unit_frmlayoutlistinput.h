#pragma once
// Row dialog of one layout file: number (the creation time), data source and description.
// Adding stays open for the next file.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TDM;

class TFrmLayoutListInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutListInput(TDM &dm, QWidget *parent = nullptr);

    int InputMode = 1; // 1 add, 2 modify
    int RowID = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtNo;
    QComboBox *cboDataSource;
    QLineEdit *edtDesc;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    // A row was saved: its id, and whether it was added.
    void saved(int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnSaveClick();
};
