#pragma once
// List screen of the recognition data files (a frame in a tab of the main window): add, modify
// and delete a file, open its records, fill it from a scale or from a recognition text, print.

#include "core/ui/FileListFrame.h"

class QFrame;
class QLabel;
class QPushButton;

class TFrmAIPluList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmAIPluList(TDM &dm, QWidget *parent = nullptr);

    QPushButton *btnAppend, *btnModify, *btnDelete, *btnEditAIPlu, *btnRecv, *btnImport, *btnPrint;
    QFrame *pnlWait;
    QLabel *lblCurr;
    QPushButton *btnStop; // "终止" on pnlWait: stops a running parse, which is then undone

    // Reads the text at path into the current file (the file's records replaced when
    // clearFirst); the progress goes to lblCurr. True when the text was read and every line
    // stored.
    bool ImportRecognitionText(const QString &path, bool clearFirst, const QString &fileNr,
                               bool personsFile);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditAIPluClick();
    void btnRecvClick();
    void btnImportClick();
    void btnPrintClick();
    void FrameResize();
    // Nothing to store into: the message, and false.
    bool fileChosen();
    // Asks whether to replace the current file's records when it has any.
    bool askClear(qint64 fileNr);
    void parseAndReport(const QString &path, bool clearFirst, qint64 fileNr, bool personsFile);

    bool m_stop = false;
    bool m_stopped = false; // the last parse was stopped
};
