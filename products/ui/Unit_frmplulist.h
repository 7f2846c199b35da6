#pragma once
// List screen of the PLU data files (a frame in a tab of the main window): add, modify, delete
// and print data files, open their PLU records, receive a scale's PLU table into a data file,
// and the import and export menu.

#include "imports/solution/ConvertSupport.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace grid {
class ListModel;
class ListScreen;
} // namespace grid

class TDM;

class TFrmPluList : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPluList(TDM &dm, QWidget *parent = nullptr);

    void RefreshList();

    // One line of the import log: "MM-dd hh:mm:ss", three blanks, the text. The memo is
    // emptied first once it holds more than 300 lines.
    void AppendImportLog(const QString &text);

    // The standard PLU text of the data file `fileNrText` to or from a file (the import commands
    // and the receive use these). Import: emptyFirst replaces the data file's records inside the
    // import's transaction; progress goes to lblCurr, failed lines to memLog.
    bool ExportStandardText(const QString &path, const QString &fileNrText,
                            QString *error = nullptr);
    bool ImportStandardText(const QString &path, bool emptyFirst, const QString &fileNrText);

    // The import log window shown after an import with failed lines: a summary of stored and
    // failed lines over the log, open until the user closes it (null when none is open).
    QDialog *importLogWindow() const { return m_importLog; }

    // A converter of a foreign product file into the standard PLU text (and an extra-text
    // file), with the data module's options; log lines go to AppendImportLog.
    using Converter = imports::solution::ConvertResult (*)(
            const QString &source, const QString &pluPath, const QString &etPath,
            const imports::solution::ConvertOptions &options,
            const imports::solution::LogSink &log);

    QPushButton *btnAppend;
    QPushButton *btnModify;
    QPushButton *btnDelete;
    QPushButton *btnEditPlu;
    QPushButton *btnRecv;
    QPushButton *btnImport;
    QPushButton *btnPrint;
    QPushButton *btnTrans;
    QTableView *grid;
    QLabel *lblFooter;
    QFrame *pnlWait;
    QLabel *Label1;
    QLabel *lblCurr;
    QPlainTextEdit *memLog;
    QMenu *PM1;
    QAction *ImportTxt1, *ExportTxt1, *ImportTxt2, *N14ET1, *ImportTxt3, *btnImportSpecialUserFmt1,
            *N4, *ExportXls1, *ExportXls2;
    grid::ListScreen *List;
    grid::ListModel *RS; // List's model

    // True while a receive or an import runs (the screen's commands wait for it).
    bool Busy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TDM &m_dm;
    int m_lastStored = 0, m_lastFailed = 0; // of the last ImportStandardText
    int m_sourceBadLines = 0; // lines of the source file its conversion left out
    QPointer<QDialog> m_importLog;
    void showImportLog(const QString &log);
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnEditPluClick();
    void btnRecvClick();
    void btnImportClick();
    void btnTransClick();
    void ImportTxt1Click();
    void ExportTxt1Click();
    void ExportXlsClick();
    void ConvertedImport(const Converter &convert, const QString &filter, const QString &okText,
                         const QString &failText);
    void N4Click();
    imports::solution::ConvertOptions convertOptions() const;
    void FrameResize();

    void openList(const QVariant &selectId);
    void updateFooter();
    QString currentFileNr() const;
    // The current file's number for a command on it; empty while a receive or an import runs,
    // or when there is none (noneText said).
    QString commandFile(const QString &noneText);
    // Asks whether to replace the data file's records; false when it holds none.
    bool askEmptyFirst(const QString &fileNrText);
    bool runImport(const QString &path, bool emptyFirst, const QString &fileNrText);

    bool m_busy = false;
};
