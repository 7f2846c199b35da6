#pragma once
// Entry dialog of one snippet, with the expression builder: a system keyword (a data source of
// the scale) and the options its type offers compose "$D(<source> <options>)", which "插入"
// puts into the snippet at the caret.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TDM;

class TFrmBarcodeKeywordListInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBarcodeKeywordListInput(TDM &dm, QWidget *parent = nullptr);

    // Puts in the 50 system keywords when no keyword has a name, in one transaction.
    static bool SeedSystemKeywords(TDM &dm);

    // Shows the option rows of a keyword type (1 to 10) and fits the dialog to them.
    void ShowKeywordOptions(int type);
    // Writes the expression of the chosen keyword and the shown, ticked options to edtKeyStr.
    void BuildKeywordExpression();

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the row being modified, 0 when adding

    QLineEdit *edtKeywordDesc;
    QPlainTextEdit *edtKeyword;
    QComboBox *cboSysKeyword;
    QComboBox *cboType; // hidden, same item order: the keyword types
    QComboBox *cboKeywordds; // hidden, same item order: the data sources
    QLabel *lblSysKeywordType;
    QCheckBox *chkDigits;
    QLineEdit *edtDigits;
    QCheckBox *chkAlign;
    QComboBox *cboAlign;
    QCheckBox *chkShift;
    QComboBox *cboShift;
    QLineEdit *edtShift;
    QCheckBox *chkBaseUnit;
    QCheckBox *chkRealUnit;
    QComboBox *cboRealUnit;
    QCheckBox *chkDateTimeFmt;
    QLineEdit *edtDateTime;
    QCheckBox *chkBarcode;
    QComboBox *cboBarcodeType;
    QLineEdit *edtBarcodeIndex;
    QLineEdit *edtBarcodeText;
    QCheckBox *chkCheckSum;
    QComboBox *cboCheckSumType;
    QLineEdit *edtCheckSumStart;
    QLineEdit *edtCheckSumTo;
    QLineEdit *edtKeyStr;
    QPushButton *btnInsert;
    QPushButton *btnSave;
    QPushButton *btnCancel;

signals:
    void saved(int id, bool added);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum Row { Digits, Align, Shift, BaseUnit, RealUnit, DateTimeFmt, Barcode, CheckSum, RowCount };

    TDM &m_dm;
    QWidget *m_rows[RowCount] = {};
    QWidget *m_checkRange = nullptr;
    bool m_suspended = false;

    void FormShow();
    void cboSysKeywordChange();
    void cboBarcodeTypeChange();
    void btnInsertClick();
    void btnSaveClick();
    bool counts(Row row, const QCheckBox *box) const;
};
