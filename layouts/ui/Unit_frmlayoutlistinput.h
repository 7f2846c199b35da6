#pragma once
// Row dialog of one layout file: number (the creation time), data source (a new file offers
// "录入", so that a save needs no choice first) and description. Adding stays open for the next
// file.

#include "core/ui/FileRowDialog.h"

class TFrmLayoutListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutListInput(TDM &dm, QWidget *parent = nullptr);
};
