#pragma once
// Entry dialog of one PLU record: adds records to the data file of the records screen (staying
// open for the next number) or modifies one record, every field checked in a fixed order.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;
struct PluRecord;

class TDM;

class TFrmPluInfoInput : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPluInfoInput(TDM &dm, QWidget *parent = nullptr);

    int EditMode = 1; // 1 add, 2 modify
    int EditId = 0; // id of the record being modified, 0 when adding
    QString FileNrText;

    // Shows a stored record for modification.
    void FillFromRecord(const PluRecord &r);

    QLineEdit *edtPluNr, *edtEAN, *edtName1, *edtName2, *edtUnitPrice1, *edtUnitPrice2,
            *edtFixWeight, *edtBarcodeNr, *edtTareNr, *edtCountUnit, *edtExtractTextNr, *edtNFNr,
            *edtDepartmentNr, *edtGroupNr, *edtLabelNr1, *edtLabelNr2, *edtLabelNr3, *edtGraphic1,
            *edtGraphic2, *edtGraphic3, *edtPrintPacketDateOffset, *edtPrintSellByDateOffset,
            *edtPrintUseByDateOffset, *edtSpecialPrice;
    QComboBox *cboPluType, *cboWeightUnitType, *cboPrintPacketDateFlag, *cboPrintPacketDateType,
            *cboPrintSellByDateFlag, *cboPrintSellByDateType, *cboPrintUseByDateFlag,
            *cboPrintUseByDateType;
    QDateEdit *dtPrintPacketDate, *dtPrintSellByDate, *dtPrintUseByDate, *dtSpecialPriceStartDate,
            *dtSpecialPriceEndDate;
    QTimeEdit *dtPrintPacketTime, *dtPrintSellByTime, *dtPrintUseByTime, *dtSpecialPriceStartTime,
            *dtSpecialPriceEndTime;
    QCheckBox *chkChangePriceFlag, *chkDiscountFlag, *chkSpecialPriceFlag, *chkTraceablityPrintFlag;
    QPushButton *btnSave, *btnCancel;

    // Steps a choice list to its next item (after the last, the first; an unknown text: the
    // first). Shared with the batch modification.
    static void StepCombo(QComboBox *combo);

signals:
    void saved(int id);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM &m_dm;
    void FormShow();
    void btnSaveClick();
    void cboPluTypeChange();
    void edtUnitPrice1Exit(QLineEdit *edit);
    bool m_shown = false;
    bool m_checkingPrice = false; // a price check is showing its message
};
