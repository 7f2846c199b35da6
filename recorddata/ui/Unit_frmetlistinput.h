#pragma once
// Entry dialog of one extra-text file: its number (the creation time as 14 digits, read-only),
// its origin and its description.

#include "core/ui/FileRowDialog.h"

class TFrmEtListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmEtListInput(TDM &dm, QWidget *parent = nullptr);
};
