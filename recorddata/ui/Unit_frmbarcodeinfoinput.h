#pragma once
// Entry dialog of one barcode format: number (1 to 99, unique), symbology, the five digit
// shifts and the format text, into which a snippet of the snippet list can be inserted.

#include "core/ui/RowEntryDialog.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFrmBarcodeInfoInput : public RowEntryDialog
{
    Q_OBJECT

public:
    explicit TFrmBarcodeInfoInput(TDM &dm, QWidget *parent = nullptr);

    // The items of the choice lists; a stored number is the index of its item.
    static const QStringList &TypeItems();
    static const QStringList &ArticleShiftItems(); // 不移位, 右移1位 .. 右移8位
    static const QStringList &RightShiftItems(); // 不移位, 右移1位, 右移2位
    static const QStringList &QtyShiftItems(); // 不移位, 左移1位 .. 左移3位
    // The item text of a stored number, or the number itself when no item has it.
    static QString ItemText(const QStringList &items, const QVariant &value);

    QLineEdit *edtNr;
    QComboBox *cboType;
    QComboBox *cboArticleShift;
    QComboBox *cboQTYShift;
    QComboBox *cboNetShift;
    QComboBox *cboPriceShift;
    QComboBox *cboTotalPriceShift;
    QPlainTextEdit *edtBarcodeFmt;
    QPushButton *btnSelKeyword;
    QLabel *Label9;
    QLabel *Label10;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
    void btnSelKeywordClick();
};
