#pragma once
// List screen of the preset-key files (a frame in a tab of the main window): add, modify and
// delete files, open a file's keys, print the list.

#include "core/ui/FileListFrame.h"

class QFrame;
class QLabel;
class QPushButton;
class TDM;

class TFrmPresetkeyList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmPresetkeyList(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnEditPresetKey;
    QPushButton *btnExport;
    QPushButton *btnImport;
    QPushButton *btnRecv;
    QPushButton *btnPrint;
    QFrame *pnlWait; // shown while a received text is stored

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditPresetKeyClick();
    void btnPrintClick();
    void btnExportClick();
    void btnImportClick();
    void btnRecvClick();
    bool fileHasKeys(qint64 fileNr);
};
