#pragma once
// Entry dialog of one traceability code. A public code is keyed by its batch number as typed
// (leading zeros count); a private code by its PLU number written with nine digits followed by
// the batch number.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDM;

class TFrmBackwordInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBackwordInput(TDM &dm, QWidget *parent = nullptr);

    // The key of a private code: the PLU number with nine digits, then the batch number.
    static QString PrivateIndex(int pluNo, int batchNo);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding
    int TraceKind = 1; // 1 public, 2 private
    // The row's values a modify starts from.
    QString PluNoText;
    QString BatchNoText;
    QString CodeText;
    QString DescText;

    QLineEdit *edtPluNo;
    QLineEdit *edtBatchNo;
    QPlainTextEdit *edtCode;
    QPlainTextEdit *edtDesc;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    // A code of this kind was written: its row, and whether it was added.
    void saved(int kind, int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
    void btnSaveClick();
    void clearAndFocus();
};
