#pragma once
// Row dialog of one layout file: number (the creation time), data source and description.
// Adding stays open for the next file.

#include "core/ui/FileRowDialog.h"

class TFrmLayoutListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmLayoutListInput(TDM &dm, QWidget *parent = nullptr);
};
