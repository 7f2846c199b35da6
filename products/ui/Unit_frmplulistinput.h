#pragma once
// Row dialog of one PLU data file: number (the creation time), data source and description.

#include "core/ui/FileRowDialog.h"

class TFrmPluListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmPluListInput(TDM &dm, QWidget *parent = nullptr);
};
