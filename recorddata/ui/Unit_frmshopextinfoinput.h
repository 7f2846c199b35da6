#pragma once
// Entry dialog of one shop extra text: its index (1 to 12, unique, locked when modifying) and
// its text of at most 40 characters.

#include "core/ui/RowEntryDialog.h"

class QLineEdit;
class QPlainTextEdit;

class TFrmShopExtInfoInput : public RowEntryDialog
{
    Q_OBJECT

public:
    static constexpr int MaxText = 40;

    explicit TFrmShopExtInfoInput(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtNr;
    QPlainTextEdit *edtShopExtText;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
};
