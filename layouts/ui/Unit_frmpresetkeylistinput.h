#pragma once
// Row dialog of one preset-key file: number (the creation time), keyboard type, layer count,
// data source and description. Adding stays open for the next file.

#include "core/ui/FileRowDialog.h"

class QComboBox;
class QSpinBox;

class TFrmPresetkeyListInput : public FileRowDialog
{
    Q_OBJECT

public:
    explicit TFrmPresetkeyListInput(TDM &dm, QWidget *parent = nullptr);
    ~TFrmPresetkeyListInput() override;

    QComboBox *cboKeyBoardType;
    QSpinBox *spinPresetkeyLayerNum;

private:
    void FormCreate();
    void btnSaveClick();
};
