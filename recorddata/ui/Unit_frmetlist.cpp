/*
 * Lists the extra-text files of extracttextlist and fills the current one with records from a
 * scale or from a foreign file. Both ways end in runLoad, which shows the wait panel around
 * ImportEtTextFile; received data goes there directly, an imported file only after conversion to
 * the exchange format. The load leaves its counts in m_lastStored and m_lastFailed and its errors
 * in memLog, from which the import builds its log window. Both jobs pass m_busy to a ScreenHold,
 * and the add, modify, delete, receive and import handlers test that flag before they start.
 */
#include "recorddata/ui/Unit_frmetlist.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/dm/WorkFiles.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListCommands.h"
#include "core/ui/ListScreen.h"
#include "imports/solution/ConvertEt.h"
#include "imports/ui/ImportLog.h"
#include "imports/ui/Unit_frmimportmain.h"
#include "recorddata/data/EtTextImport.h"
#include "recorddata/ui/Unit_frmetinfo.h"
#include "recorddata/ui/Unit_frmetlistinput.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using msg::Caption;
using msg::InfoBox;
using msg::QuestionBox;

} // namespace

TFrmEtList::TFrmEtList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmEtList", "extracttextlist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditET = addButton("btnEditET", QStringLiteral("编辑附加信息"));
    btnRecv = addButton("btnRecv", QStringLiteral("回收"));
    btnImport = addButton("btnImport", QStringLiteral("导入"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    // Titles are not sort buttons.
    List->setTitleSort(false);
    // id is fetched without getting a column. Of the three columns only datasource passes through
    // a text function before it is shown.
    setUpList(QStringLiteral("select filenr, datasource, filedesc, id from extracttextlist"),
              { { QStringLiteral("filenr"), QStringLiteral("文件编号") },
                { QStringLiteral("datasource"), QStringLiteral("数据来源"), false, 0,
                  dataSourceText },
                { QStringLiteral("filedesc"), QStringLiteral("数据描述") } });

    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "Label1", { 520, 300 });
    pnlWait = wait.panel;
    Label1 = wait.text;
    // Children of pnlWait, so they appear and vanish with the panel and need no showing of their
    // own.
    lblCurr = form::named(new QLabel(pnlWait), "lblCurr");
    memLog = form::named(new QPlainTextEdit(pnlWait), "memLog");
    memLog->setReadOnly(true);
    wait.layout->addWidget(lblCurr);
    wait.layout->addWidget(memLog);

    connect(btnAppend, &QPushButton::clicked, this, &TFrmEtList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmEtList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmEtList::btnDeleteClick);
    connect(btnEditET, &QPushButton::clicked, this, &TFrmEtList::btnEditETClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmEtList::btnRecvClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmEtList::btnImportClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmEtList::btnPrintClick);
    // The handler takes no index, so a double click works on the current row, just as the button
    // does.
    connect(grid, &QTableView::doubleClicked, this, &TFrmEtList::btnEditETClick);

    // An error while opening leaves the grid empty, unreported.
    List->open();
}

void TFrmEtList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FrameResize();
}

void TFrmEtList::FrameResize()
{
    form::centreInParent(pnlWait);
}

QString TFrmEtList::currentFileNrText() const
{
    // Callers take the empty text for "no file chosen"; a null filenr gives an empty text too.
    const QVariant v = currentValue(QStringLiteral("filenr"));
    return v.isValid() ? v.toString() : QString();
}

void TFrmEtList::AppendImportLog(const QString &text)
{
    // Tested before the line is added: at 300 lines the new one still goes in and makes 301, and
    // the next call clears the memo first, so its line stands alone.
    if (memLog->document()->blockCount() > 300)
        memLog->clear();
    memLog->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd hh:mm:ss"))
                            + QStringLiteral("   ") + text);
}

void TFrmEtList::btnAppendClick()
{
    if (m_busy)
        return;
    TFrmEtListInput dialog(m_dm, this);
    // Both arguments of saved are ignored; the list is simply read again. The dialog lives on the
    // stack, so the connection ends with it.
    connect(&dialog, &TFrmEtListInput::saved, this, [this](int, bool) { List->reloadToLast(); });
    dialog.exec();
}

void TFrmEtList::btnModifyClick()
{
    const QVariant id = List->currentKey();
    if (m_busy || currentFileNrText().isEmpty() || !id.isValid())
        return;
    TFrmEtListInput dialog(m_dm, this);
    dialog.modifyCurrent(*List);
    // The current row is looked up when the signal arrives, not when it is connected, and the
    // reload returns to that row.
    connect(&dialog, &TFrmEtListInput::saved, this,
            [this](int, bool) { List->reloadToRow(List->currentRow()); });
    dialog.exec();
}

void TFrmEtList::btnDeleteClick()
{
    // The file row only: its records stay in extracttext.
    if (!m_busy)
        deleteCurrentFile(QStringLiteral("确认要删除当前记录吗？"));
}

void TFrmEtList::btnEditETClick()
{
    listcmd::openFileRecords(m_dm, this, m_busy, currentFileNrText(), &TFrmETInfo::FileNr);
}

void TFrmEtList::btnPrintClick()
{
    listcmd::printList(*List, QStringLiteral("附加信息组信息"), Qt::AlignLeft, true, this);
}

bool TFrmEtList::fileHasRecords(const QString &fileNrText)
{
    // One row is enough for the answer, hence limit 1. A failed query counts as "no records": the
    // callers then don't ask about clearing, and insertOnly stays false.
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from extracttext where filenr = ? limit 1"));
    q.addBindValue(fileNrText.toLongLong());
    return q.exec() && q.next();
}

bool TFrmEtList::ImportEtTextFile(const QString &path, bool insertOnly, const QString &fileNrText)
{
    TDM::KeepAliveHold hold(m_dm);
    recorddata::data::EtImportOptions options;
    // In spite of its name, insertOnly = true is the replacing case: it asks the import to clear
    // the file's records first. With false the new records join the old ones.
    options.clearFirst = insertOnly;
    // Runs during the import. ProcessMessages follows each new text so that the label can repaint
    // in mid-load; clicks that get in then meet the m_busy test of the handlers.
    options.progress = [this](const QString &status) {
        lblCurr->setText(status);
        m_dm.ProcessMessages();
    };
    const recorddata::data::EtImportResult result =
            recorddata::data::ImportEtText(m_dm.conn, path, fileNrText.toLongLong(), options);
    lblCurr->setText(result.status);
    // An error text means that the load as a whole failed, so nothing counts as stored, whatever
    // result.stored says. The failed count is kept in both cases.
    m_lastStored = result.error.isEmpty() ? result.stored : 0;
    m_lastFailed = result.failed;
    // Failed lines on top of the log, the newest first.
    QStringList lines = result.errLines;
    // Put before the failed lines, so that the general error heads the log.
    if (!result.error.isEmpty())
        lines.prepend(result.error);
    if (!lines.isEmpty()) {
        // The limit looks only at what is already there. With 250 old lines and 100 new ones the
        // memo grows to 350, and the next load with errors starts from an empty one.
        if (memLog->document()->blockCount() > 300)
            memLog->clear();
        const QString old = memLog->toPlainText();
        memLog->setPlainText(lines.join(u'\n') + (old.isEmpty() ? QString() : u'\n' + old));
    }
    return result.ok && result.error.isEmpty();
}

bool TFrmEtList::runLoad(const QString &path, bool insertOnly, const QString &fileNrText)
{
    // Centred before it is shown. The local object then spans the whole load, as the return value
    // is worked out before shown is destroyed.
    FrameResize();
    const listcmd::WaitPanelShown shown(m_dm, pnlWait);
    return ImportEtTextFile(path, insertOnly, fileNrText);
}

void TFrmEtList::btnRecvClick()
{
    if (m_busy)
        return;
    // Read once and used to the end, so the records go to the file chosen at the start even if the
    // current row changes meanwhile.
    const QString fileNr = currentFileNrText();
    if (fileNr.isEmpty()) {
        msg::show(QStringLiteral("先选择一个待存放数据的文件！"), Caption, InfoBox);
        return;
    }
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    // Taken only after a scale is chosen, and held until the method returns: it covers the
    // question, the transfer, the load and the closing message.
    listcmd::ScreenHold busy(m_dm, this, &m_busy);
    // The records go only inside the load, once the scale's texts are in hand: a failed
    // transfer keeps them.
    const bool insertOnly = fileHasRecords(fileNr)
            && msg::show(QStringLiteral("是否清空当前文件中所有附加信息？"), Caption, QuestionBox)
                    == msg::IDYES;
    const QString file = listcmd::receiveToWorkFile(m_dm, scaleNo, 1209, QStringLiteral("Recv.Et"));
    // Stands before the test for an empty name, so that its scope covers each return from here on.
    const WorkFiles remove{ file };
    if (file.isEmpty()) {
        msg::show(QStringLiteral("回收附加信息失败！"), Caption, InfoBox);
        return;
    }
    const bool ok = runLoad(file, insertOnly, fileNr);
    msg::show(ok ? QStringLiteral("回收附加信息成功！")
                 : QStringLiteral("回收附加信息数据解码失败！"),
              Caption, InfoBox);
}

void TFrmEtList::btnImportClick()
{
    if (m_busy)
        return;
    const QString fileNr = currentFileNrText();
    if (fileNr.isEmpty()) {
        msg::show(QStringLiteral("先选择一个待存放导入数据的文件！"), Caption, InfoBox);
        return;
    }
    listcmd::ScreenHold busy(m_dm, this, &m_busy);
    // Asked now, done inside the load: a cancel or a failed conversion keeps the records.
    const bool insertOnly = fileHasRecords(fileNr)
            && msg::show(QStringLiteral("是否清空当前文件中所有附加文本？"), Caption, QuestionBox)
                    == msg::IDYES;
    const std::optional<TFrmImportMain::SolutionImport> chosen = TFrmImportMain::AskSolutionImport(
            m_dm.AppPath, m_dm.SheetLibReady,
            QStringLiteral("所有支持的格式|*.txt;*.csv;*.xls;*.xlsx;*.et"), this);
    if (!chosen)
        return;
    const QString work = m_dm.NewWorkFile(QStringLiteral(".txt"), TDM::WorkName::ImportStamp);
    // Cuts the four characters of ".txt" and puts ".Et" in their place: "a.txt" gives "a.Et". This
    // relies on the suffix asked for in the line above.
    const QString etPath = work.chopped(4) + QStringLiteral(".Et");
    const WorkFiles remove{ work, etPath };
    imports::solution::ConvertOptions options;
    options.sheetReady = m_dm.SheetLibReady;
    options.maxColumns = m_dm.MaxImportColumns;
    // Emptied here so that the log window shows the lines of this import only.
    memLog->clear();
    lblCurr->clear();
    const imports::solution::ConvertResult converted = imports::solution::ConvertEtFileBySolution(
            chosen->solution, chosen->source, etPath, options,
            [this](const QString &text) { AppendImportLog(text); });
    if (!converted.ran) {
        msg::show(QStringLiteral("数据文件转换失败，请重新选择！"), Caption, InfoBox);
        return;
    }
    // A file of which no line could be converted imports nothing: the records stay as they
    // were, and that is no success.
    if (converted.etLines == 0) {
        AppendImportLog(QStringLiteral("数据文件中没有可导入的附加信息！"));
        // No load runs on this path, so the counts of an earlier one would otherwise reach the log
        // window.
        m_lastStored = m_lastFailed = 0;
        if (converted.badLines > 0)
            showImportLog(converted.badLines);
        msg::show(QStringLiteral("自定义方案导入数据失败！"), Caption, InfoBox);
        return;
    }
    // runLoad stands first because && would skip it if badLines were tested before. Lines that did
    // convert are thus loaded even when others did not: with 8 good and 2 bad lines, the 8 are
    // loaded and the result is still reported as a failure.
    const bool ok = runLoad(etPath, insertOnly, fileNr) && converted.badLines == 0;
    if (m_lastFailed + converted.badLines > 0)
        showImportLog(converted.badLines);
    List->reloadToRow(List->currentRow());
    msg::show(ok ? QStringLiteral("自定义方案导入数据成功！")
                 : QStringLiteral("自定义方案导入数据失败！"),
              Caption, InfoBox);
}

void TFrmEtList::showImportLog(int sourceBadLines)
{
    // The two kinds of failure don't overlap, as the load sees converted lines only: 3 lines
    // refused by the conversion and 2 by the load are shown as 5.
    imports::ui::showImportLog(this, m_lastStored, m_lastFailed + sourceBadLines,
                               memLog->toPlainText());
}
