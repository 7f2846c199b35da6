#pragma once
// Entry dialog of one preset tare: its number (1 to 99, unique) and its weight in grams.

#include "core/ui/RowEntryDialog.h"

class QLineEdit;

class TFrmTareInfoInput : public RowEntryDialog
{
    Q_OBJECT

public:
    explicit TFrmTareInfoInput(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtTareNr;
    QLineEdit *edtTareValue;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
};
