#pragma once
// List screen of the extra-text files (a frame in a tab of the main window): add, modify and
// delete files, open a file's records, receive a scale's extra texts into a file and import a
// foreign file into one through a stored import solution.

#include "core/ui/FileListFrame.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDM;

class TFrmEtList : public FileListFrame
{
    Q_OBJECT

public:
    explicit TFrmEtList(TDM &dm, QWidget *parent = nullptr);

    // Loads an extra-text exchange text into the records of file fileNrText; insertOnly
    // replaces the file's records inside the load's transaction. Progress goes to lblCurr,
    // failed lines on top of memLog. True when no line failed.
    bool ImportEtTextFile(const QString &path, bool insertOnly, const QString &fileNrText);
    // One log line: "MM-dd hh:mm:ss", three blanks, the text; the memo restarts empty once it
    // holds more than 300 lines.
    void AppendImportLog(const QString &text);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnEditET;
    QPushButton *btnRecv;
    QPushButton *btnImport;
    QPushButton *btnPrint;
    QFrame *pnlWait;
    QLabel *Label1;
    QLabel *lblCurr;
    QPlainTextEdit *memLog;

    bool Busy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnEditETClick();
    void btnRecvClick();
    void btnImportClick();
    void btnPrintClick();
    void FrameResize();
    // The current file's number as typed in texts; empty when there is no current file.
    QString currentFileNrText() const;
    bool fileHasRecords(const QString &fileNrText);
    bool runLoad(const QString &path, bool insertOnly, const QString &fileNrText);
    // The import's log in a window of its own: how many lines were stored and how many were
    // left out or failed, then which.
    void showImportLog(int sourceBadLines);

    bool m_busy = false;
    int m_lastStored = 0;
    int m_lastFailed = 0;
};
