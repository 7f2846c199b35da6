/*
 * Shows the recognition data files and fills the current one either from a scale or from a text
 * file. Both ways need a current file, settle the source and whether to replace existing records,
 * and then meet in parseAndReport. That method shows the wait panel, runs the import and reports
 * the outcome. The import calls back into the frame to update the status and to ask whether to
 * stop; m_stop carries the button press into the parse, and m_stopped carries the result back out
 * to the message.
 */
#include "smartscale/ui/Unit_frmaiplulist.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"
#include "core/ui/Unit_frmxxxlistinput.h"
#include "smartscale/data/RecognitionStore.h"
#include "smartscale/ui/Unit_frmaipluinfo.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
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

TFrmAIPluList::TFrmAIPluList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmAIPluList", "aiplulist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditAIPlu = addButton("btnEditAIPlu", QStringLiteral("编辑AI商品"));
    btnRecv = addButton("btnRecv", QStringLiteral("回收"));
    btnImport = addButton("btnImport", QStringLiteral("导入"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    // The id is selected along with the shown fields but gets no column of its own here.
    setUpList(QStringLiteral("select id, filenr, datasource, filedesc from aiplulist"),
              { fileNrColumn(), dataSourceColumn(), fileDescColumn() });

    const form::WaitPanel wait = form::waitPanel(this, "pnlWait", "lblWait", { 420, 120 });
    pnlWait = wait.panel;
    wait.text->setAlignment(Qt::AlignCenter);
    lblCurr = form::label(pnlWait, "lblCurr", QStringLiteral("-"));
    wait.layout->addWidget(lblCurr, 0, Qt::AlignCenter);
    btnStop = form::button(pnlWait, "btnStop", QStringLiteral("终止"));
    wait.layout->addWidget(btnStop, 0, Qt::AlignCenter);
    // Sets the flag and nothing more. The parse notices it the next time it calls the stop
    // callback, so the panel stays up until then.
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stop = true; });

    connect(btnAppend, &QPushButton::clicked, this, &TFrmAIPluList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmAIPluList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmAIPluList::btnDeleteClick);
    connect(btnEditAIPlu, &QPushButton::clicked, this, &TFrmAIPluList::btnEditAIPluClick);
    // A double click takes the same path as the button; the slot has no parameters, so the clicked
    // index is dropped and the current row decides.
    connect(grid, &QTableView::doubleClicked, this, &TFrmAIPluList::btnEditAIPluClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmAIPluList::btnRecvClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmAIPluList::btnImportClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmAIPluList::btnPrintClick);
    // No read here: the main window calls RefreshList when it opens the screen.
}

void TFrmAIPluList::resizeEvent(QResizeEvent *event)
{
    FileListFrame::resizeEvent(event);
    FrameResize();
}

void TFrmAIPluList::FrameResize()
{
    // parseAndReport calls this too, so the panel is centred before each run as well as after each
    // resize.
    form::centreInParent(pnlWait);
}

void TFrmAIPluList::btnAppendClick()
{
    TFrmXXXListInput::AppendFile(m_dm, *this, QStringLiteral("AIPluList"),
                                 QStringLiteral("AI商品识别数据文件"));
}

void TFrmAIPluList::btnModifyClick()
{
    TFrmXXXListInput::ModifyFile(m_dm, *this, QStringLiteral("AIPluList"),
                                 QStringLiteral("AI商品识别数据文件"));
}

void TFrmAIPluList::btnDeleteClick()
{
    // The file's row only: its records stay in the table.
    deleteCurrentFile(QStringLiteral("确认要删除当前记录吗？"));
}

void TFrmAIPluList::btnEditAIPluClick()
{
    if (!hasCurrentFile())
        return;
    TFrmAIPluInfo screen(m_dm, this);
    // Must be set before exec(), since the record screen expects its file number by the time it is
    // shown.
    screen.FileNr = QString::number(currentFileNr());
    screen.exec();
}

void TFrmAIPluList::btnPrintClick()
{
    printFiles(QStringLiteral("商品数据组信息"));
}

bool TFrmAIPluList::fileChosen()
{
    if (hasCurrentFile())
        return true;
    msg::show(QStringLiteral("先选择一个待存放数据的文件！"), Caption, InfoBox);
    return false;
}

bool TFrmAIPluList::askClear(qint64 fileNr)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select exists (select 1 from aipluinfo where filenr = ?)"));
    q.addBindValue(fileNr);
    if (!q.exec() || !q.next()) {
        ShowDbError(q.lastError());
        return false;
    }
    // The question comes up only when the file has records. False therefore covers an empty file,
    // a refusal and a failed query alike, and in each of these the callers import without
    // clearing.
    return q.value(0).toBool()
            && msg::show(QStringLiteral("是否清空当前文件中所有AI商品识别信息？"), Caption,
                         QuestionBox)
            == msg::IDYES;
}

bool TFrmAIPluList::ImportRecognitionText(const QString &path, bool clearFirst,
                                          const QString &fileNr, bool personsFile)
{
    smartscale::data::ImportOptions options;
    options.clearFirst = clearFirst;
    // True for a file the user picked, false for data received from a scale.
    options.detectUtf8 = personsFile;
    options.progress = [this](const QString &status, bool stored) {
        lblCurr->setText(status);
        // Events are handled here only for reports with stored set; other reports just change the
        // label text.
        if (stored)
            m_dm.ProcessMessages();
    };
    options.stop = [this] {
        // Pending events have to be handled before the flag is read: the click on btnStop arrives
        // through them, and without this call m_stop could not change during the parse.
        m_dm.ProcessMessages();
        return m_stop;
    };
    const smartscale::data::ImportResult r =
            smartscale::data::ImportRecognitionText(m_dm.conn, path, fileNr.toLongLong(), options);
    // Cleared after the run as well, so a late press does not stop the next import when this
    // public method is called directly.
    m_stop = false;
    m_stopped = r.stopped;
    if (!r.error.isEmpty())
        lblCurr->setText(QStringLiteral("AI数据导入失败！Err:") + r.error);
    return r.ok;
}

void TFrmAIPluList::parseAndReport(const QString &path, bool clearFirst, qint64 fileNr,
                                   bool personsFile)
{
    m_stop = false;
    lblCurr->setText(QStringLiteral("-"));
    FrameResize();
    bool ok = false;
    {
        // Only the stop button takes input while the parse keeps the window alive.
        listcmd::InputHold hold(m_dm, pnlWait);
        // Declared after the hold, so it is destroyed first. Both are gone at the end of the
        // block, before the result message opens and needs input.
        listcmd::WaitPanelShown shown(m_dm, pnlWait);
        ok = ImportRecognitionText(path, clearFirst, QString::number(fileNr), personsFile);
        // Hidden explicitly, then events are handled so that the screen is repainted without the
        // panel.
        shown.hide();
        m_dm.ProcessMessages();
    }
    // Tested before ok, so a stopped run gets its own message instead of being reported as a
    // decoding failure.
    if (m_stopped) {
        msg::show(QStringLiteral("AI数据导入已被人为中止，文件中的数据未改变！"), Caption, InfoBox);
        return;
    }
    msg::show(ok ? QStringLiteral("回收AI商品识别数据成功！")
                 : QStringLiteral("回收AI商品识别数据解码失败！"),
              Caption, InfoBox);
}

void TFrmAIPluList::btnRecvClick()
{
    if (!fileChosen())
        return;
    // Taken before the choosers and the event handling that follow, so the records go to the file
    // that was current at the click.
    const qint64 fileNr = currentFileNr();
    // Nothing ticked in the chooser is a cancel, as closing it is.
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    // Only asked here: the records are replaced inside the parse's transaction, once the
    // scale's records are in hand, so a failed receive keeps them.
    const bool clearFirst = askClear(fileNr);
    QString file;
    {
        // The hold covers the transfer alone; the block closes before the failure message or the
        // parse.
        listcmd::ScreenHold hold(m_dm, this);
        file = listcmd::receiveToWorkFile(m_dm, scaleNo, 1208, QStringLiteral("Recv.plu"));
    }
    if (file.isEmpty()) {
        msg::show(QStringLiteral("回收AI商品识别数据失败！"), Caption, InfoBox);
        return;
    }
    parseAndReport(file, clearFirst, fileNr, false);
}

void TFrmAIPluList::btnImportClick()
{
    if (!fileChosen())
        return;
    const qint64 fileNr = currentFileNr();
    choose::FileRequest request = choose::FileRequest::open(QStringLiteral("AI数据格式|*.ai"));
    request.name = QStringLiteral("OpenDialog1");
    const QString path = choose::file(this, request);
    if (path.isEmpty())
        return;
    // Asked after the path is known, so cancelling the file chooser raises no question about
    // clearing.
    const bool clearFirst = askClear(fileNr);
    parseAndReport(path, clearFirst, fileNr, true);
}
