#pragma once
// List screen of the advertisement picture sets (a frame in a tab of the main window): add,
// modify and delete a set, open its picture dialog, print the list.

#include "core/ui/FileListFrame.h"

class QPushButton;

class TFrmADPicList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmADPicList(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend, *btnModify, *btnDelete, *btnEditAD, *btnPrint;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditADClick();
    void btnPrintClick();
};
