#pragma once
// List screen of the preset-key files (a frame in a tab of the main window): add, modify and
// delete files, open a file's keys, print the list.

#include "core/ui/FileListFrame.h"
#include "layouts/data/PresetKeyText.h"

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
    QFrame *pnlWait; // shown while a received or imported text is read and stored
    QPushButton *btnStop; // on pnlWait: ends the reading, the file's keys stay as they were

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
    // The decode under the wait panel, its stop button the only control that takes input.
    layouts::data::DecodeResult decode(const QString &path, layouts::data::DecodeMode mode,
                                       qint64 fileNr, int layers, bool clear,
                                       layouts::data::TextOrigin origin);

    bool m_stop = false;
};
