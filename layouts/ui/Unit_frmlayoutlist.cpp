/*
 * Builds the list of layout files with its buttons and starts the work on the current row: input
 * dialog, deletion, layout editor, printing, and the receive of a layout from a scale. The frame
 * it derives from supplies list, selection and printing; the handlers here add the part specific
 * to layouts. Receiving is the long path: choose a scale, confirm, fetch two work files, then
 * parse them into the current file.
 */
#include "layouts/ui/Unit_frmlayoutlist.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"
#include "layouts/data/LayoutFiles.h"
#include "layouts/data/LayoutGroups.h"
#include "layouts/ui/Unit_frmlayoutlistinput.h"
#include "layouts/ui/Unit_frmlayoutplu.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using msg::InfoBox;
using msg::QuestionBox;

} // namespace

TFrmLayoutList::TFrmLayoutList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmLayoutList", "layoutlist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditLayout = addButton("btnEditLayout", QStringLiteral("编辑布局"));
    btnRecv = addButton("btnRecv", QStringLiteral("回收"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    setUpList(QStringLiteral("select id, filenr, datasource, filedesc from layoutlist"),
              { { QStringLiteral("id"), QStringLiteral("ID"), false, 1, {}, true },
                fileNrColumn(),
                dataSourceColumn(),
                fileDescColumn() });

    connect(btnAppend, &QPushButton::clicked, this, &TFrmLayoutList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmLayoutList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmLayoutList::btnDeleteClick);
    connect(btnEditLayout, &QPushButton::clicked, this, &TFrmLayoutList::btnEditLayoutClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmLayoutList::btnEditLayoutClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmLayoutList::btnRecvClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmLayoutList::btnPrintClick);

    pnlWait = addLargeWaitPanel();
}

void TFrmLayoutList::resizeEvent(QResizeEvent *event)
{
    FileListFrame::resizeEvent(event);
    form::centreInParent(pnlWait);
}

void TFrmLayoutList::btnAppendClick()
{
    TFrmLayoutListInput dialog(m_dm, this);
    // Connected before exec, which returns after the dialog has closed; a save made in it reaches
    // the list at once.
    connect(&dialog, &TFrmLayoutListInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmLayoutList::btnModifyClick()
{
    if (!hasCurrentFile())
        return;
    TFrmLayoutListInput dialog(m_dm, this);
    dialog.modifyCurrent(*List);
    connect(&dialog, &TFrmLayoutListInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmLayoutList::btnDeleteClick()
{
    // The picture folder stays on disk: pictures may be wanted for another file.
    deleteCurrentFile(QStringLiteral("确认要删除当前布局信息吗？"),
                      layouts::data::DeleteFileLayout);
}

void TFrmLayoutList::btnEditLayoutClick()
{
    if (!hasCurrentFile())
        return;
    TFrmLayoutPlu editor(m_dm, this);
    // The editor gets its file through this field, so it is set before exec.
    editor.FileNr = QString::number(currentFileNr());
    editor.exec();
}

void TFrmLayoutList::btnRecvClick()
{
    if (!hasCurrentFile()) {
        msg::show(QStringLiteral("先选择一个待存放数据的文件！"), msg::Caption, InfoBox);
        return;
    }
    // Read once before the dialogs and the transfer, so the layout goes to the file chosen at the
    // start even if the current row changes while events are processed.
    const qint64 fileNr = currentFileNr();
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    if (msg::show(QStringLiteral("回收布局时系统将自动清空当前文件中的布局信息！\n\n是否继续？"),
                  msg::Caption, QuestionBox)
        != msg::IDYES)
        return;

    // The layout is replaced only once both tables are here: a failed transfer keeps it.
    const QString groupFile =
            listcmd::receiveToWorkFile(m_dm, scaleNo, 1217, QStringLiteral("RecvGroup.layout"));
    // Fetched even when the first transfer failed; the two results are judged together below.
    const QString keyFile = listcmd::receiveToWorkFile(m_dm, scaleNo, 1218,
                                                       QStringLiteral("RecvSubGroupPlu.layout"));
    m_dm.ProcessMessages();
    if (groupFile.isEmpty() || keyFile.isEmpty()) {
        // One of the names may be empty; removing that does nothing, and the file that did arrive
        // is not left behind.
        QFile::remove(groupFile);
        QFile::remove(keyFile);
        msg::show(QStringLiteral("回收布局失败！"), msg::Caption, InfoBox);
        return;
    }

    // Centred again by the current size: 1000 wide with a 400 wide panel gives x = 300.
    pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 2);
    listcmd::WaitPanelShown shown(m_dm, pnlWait);
    QSqlError error;
    bool parsed = false;
    int failedLines = 0;
    {
        // The block ends the hold as soon as parsing is over, before a message can wait for the
        // user.
        TDM::KeepAliveHold hold(m_dm);
        parsed = layouts::data::ParseReceivedLayout(m_dm.conn, groupFile, keyFile, fileNr, &error,
                                                    &failedLines);
    }
    // Hidden before the messages, so the panel does not stand behind an open box.
    shown.hide();
    m_dm.ProcessMessages();
    // A database error gets its own message; a parse that fails without one falls through to the
    // decoding message.
    if (!parsed && error.isValid())
        return ShowDbError(error);
    // Lines left out leave the rest of the layout stored, but the receive is no success.
    msg::show(parsed && failedLines == 0 ? QStringLiteral("回收布局成功！")
                                         : QStringLiteral("回收布局数据解码失败！"),
              msg::Caption, InfoBox);
}

void TFrmLayoutList::btnPrintClick()
{
    printFiles(QStringLiteral("布局信息"));
}
