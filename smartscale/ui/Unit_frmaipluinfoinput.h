#pragma once
// The recognition record dialog: edits the ten recognition names and frequencies of one record
// of a recognition data file. The other columns are shown to nobody and never written.

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM;

class TFrmAIPluInfoInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAIPluInfoInput(TDM &dm, QWidget *parent = nullptr);

    int InputMode = 1; // 1 add, 2 modify
    int RowID = 0; // ID of the record (not used by the save)
    QString FileNr; // the record's file number, as text

    QLineEdit *edtPluNr;
    QLineEdit *edtPluName;
    std::array<QLineEdit *, 10> edtAI_key_keyname;
    std::array<QLineEdit *, 10> edtAI_key_keyFrq;
    // Filled by the opener, never shown or written.
    QLineEdit *edtUnitPrice;
    QLineEdit *edtGroup;
    QComboBox *cboPluType;
    QLineEdit *edtCategory;
    std::array<QLineEdit *, 10> edtAI_key_key;
    std::array<QComboBox *, 10> cboAI_key_Prio;

signals:
    // The record was written: the record screen reads its list again on the same row.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void btnSaveClick();

    TDM &m_dm;
    QPushButton *btnSave;
    QPushButton *btnCancel;
};
