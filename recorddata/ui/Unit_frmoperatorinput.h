#pragma once
// Entry dialog of one operator: number (unique), scale PIN of up to six digits (masked) and
// name.

#include "core/ui/RowEntryDialog.h"

class QLineEdit;

class TFrmOperatorInput : public RowEntryDialog
{
    Q_OBJECT

public:
    explicit TFrmOperatorInput(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtVendorNr;
    QLineEdit *edtVendorPwd;
    QLineEdit *edtVendorName;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
};
