#pragma once
// Row dialog of one PLU data file: number (the creation time), data source and description.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TDM;

class TFrmPluListInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPluListInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtNo;
    QComboBox *cboDataSource;
    QLineEdit *edtDesc;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    void saved(int id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnSaveClick();
};
