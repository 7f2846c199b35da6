#pragma once
// List screen of the product photo folders (a frame in a tab of the main window): add,
// modify and delete a folder, open its photo screen, print the list.

#include "core/ui/FileListFrame.h"

class QPushButton;

class TFrmPluPicList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmPluPicList(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend, *btnModify, *btnDelete, *btnEditPluPic, *btnPrint;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditPluPicClick();
    void btnPrintClick();
};
