#pragma once
// Entry dialog of one product department: number and name, both unique.

#include "core/ui/RowEntryDialog.h"

class QLineEdit;

class TFrmPluDeptInput : public RowEntryDialog
{
    Q_OBJECT

public:
    explicit TFrmPluDeptInput(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtDeptNo;
    QLineEdit *edtDeptName;

private:
    void btnSaveClick();
};
