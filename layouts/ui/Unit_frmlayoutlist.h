#pragma once
// List screen of the smart-scale layout files (a frame in a tab of the main window): add,
// modify and delete files, open a file's layout, receive a scale's layout, print the list.

#include "core/ui/FileListFrame.h"

class QFrame;
class QPushButton;
class TDM;

class TFrmLayoutList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmLayoutList(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnEditLayout;
    QPushButton *btnRecv;
    QPushButton *btnPrint;
    QFrame *pnlWait; // shown while the received texts are stored

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditLayoutClick();
    void btnRecvClick();
    void btnPrintClick();
};
