/*
 * Shows the list of preset-key files and carries out the commands on its current row. Import and
 * receive both end in decode, which has the text read and stored under a wait panel; the panel's
 * stop button sets a flag that the running decode polls. Changing a file's row is followed by
 * fitting its keys to the new keyboard type and layer count. Commands on a file read what they
 * need from the current row and end quietly when there is none.
 */
#include "layouts/ui/Unit_frmpresetkeylist.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/DbError.h"
#include "core/ui/ListCommands.h"
#include "layouts/data/PresetKeyTables.h"
#include "layouts/data/PresetKeyText.h"
#include "layouts/ui/Unit_frmpresetkey.h"
#include "layouts/ui/Unit_frmpresetkeylistinput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

using msg::InfoBox;
using msg::QuestionBox;
const QString PkyFilter = QStringLiteral("预置键|*.pky");

// The message of a decode: the result, then how many lines were stored and refused, and the
// refused lines themselves (the first twenty).
QString withErrors(const QString &text, const layouts::data::DecodeResult &result)
{
    // Without refused lines the message stays a single sentence and the counts are left out.
    if (result.errors.isEmpty())
        return text;
    constexpr int Shown = 20;
    QString message = text + u'\n'
            + QStringLiteral("已导入%1行，失败%2行").arg(result.stored).arg(result.failed) + u'\n'
            + result.errors.mid(0, Shown).join(u'\n');
    // With 23 refused lines the box lists the first 20 and this mark stands for the other three;
    // exactly 20 get no mark.
    if (result.errors.size() > Shown)
        message += QStringLiteral("\n……");
    return message;
}

} // namespace
#include <QTableView>

TFrmPresetkeyList::TFrmPresetkeyList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmPresetkeyList", "presetkeylist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditPresetKey = addButton("btnEditPresetKey", QStringLiteral("编辑预置键"));
    btnExport = addButton("btnExport", QStringLiteral("导出"));
    btnImport = addButton("btnImport", QStringLiteral("导入"));
    btnRecv = addButton("btnRecv", QStringLiteral("回收"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    // The commands below read presetkeylayernum and keyboardtype from the current row by these
    // names, so both have to stay in the query and in the column list.
    setUpList(QStringLiteral("select id, filenr, keyboardtype, presetkeylayernum, datasource,"
                             " filedesc from presetkeylist"),
              { { QStringLiteral("id"), QStringLiteral("ID"), false, 1, {}, true },
                fileNrColumn(),
                { QStringLiteral("keyboardtype"), QStringLiteral("键盘类型"), true },
                { QStringLiteral("presetkeylayernum"), QStringLiteral("预置键层数"), true },
                dataSourceColumn(),
                fileDescColumn() });

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPresetkeyList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPresetkeyList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPresetkeyList::btnDeleteClick);
    connect(btnEditPresetKey, &QPushButton::clicked, this,
            &TFrmPresetkeyList::btnEditPresetKeyClick);
    // A double click on a row does the same as the edit button.
    connect(grid, &QTableView::doubleClicked, this, &TFrmPresetkeyList::btnEditPresetKeyClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPresetkeyList::btnPrintClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrmPresetkeyList::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &TFrmPresetkeyList::btnImportClick);
    connect(btnRecv, &QPushButton::clicked, this, &TFrmPresetkeyList::btnRecvClick);

    pnlWait = addLargeWaitPanel();
    pnlWait->resize(420, 120);
    btnStop = form::button(pnlWait, "btnStop", QStringLiteral("终止"));
    // The button joins the panel's own layout, below what is already there.
    if (auto *box = qobject_cast<QVBoxLayout *>(pnlWait->layout()))
        box->addWidget(btnStop, 0, Qt::AlignCenter);
    // Only the flag is set here. The decode ends when its callback next returns the flag.
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stop = true; });
}

void TFrmPresetkeyList::resizeEvent(QResizeEvent *event)
{
    FileListFrame::resizeEvent(event);
    // The panel is positioned by hand, so it has to be centred again whenever the frame changes
    // size.
    form::centreInParent(pnlWait);
}

// Asks for a single row, as only the existence of keys matters and not their number.
bool TFrmPresetkeyList::fileHasKeys(qint64 fileNr)
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select 1 from presetkeyinfo where presetkeyfilenr = ? limit 1"));
    q.addBindValue(fileNr);
    return q.exec() && q.next();
}

void TFrmPresetkeyList::btnExportClick()
{
    if (!hasCurrentFile())
        return;
    choose::FileRequest request = choose::FileRequest::save(PkyFilter, QStringLiteral("pky"));
    request.title = QStringLiteral("导出预置键");
    request.name = QStringLiteral("SaveDialog1");
    // An empty path means that no file was chosen; the command then ends without a message.
    const QString path = choose::file(this, request);
    if (path.isEmpty())
        return;
    QString error;
    if (!layouts::data::ExportPresetKeyText(m_dm.conn, path, currentFileNr(), &error)) {
        msg::show(QStringLiteral("预置键导出失败【文件无法访问】！"), msg::Caption,
                  msg::WarningBox);
        return;
    }
    msg::show(QStringLiteral("预置键导出成功！"), msg::Caption, InfoBox);
}

void TFrmPresetkeyList::btnImportClick()
{
    if (!hasCurrentFile())
        return;
    // File number and layer count are taken before any dialog opens, so the whole import works on
    // the row that was current at the start.
    const qint64 fileNr = currentFileNr();
    const int layers = currentValue(QStringLiteral("presetkeylayernum")).toInt();
    choose::FileRequest request = choose::FileRequest::open(PkyFilter);
    request.title = QStringLiteral("导入预置键");
    request.name = QStringLiteral("OpenDialog1");
    const QString path = choose::file(this, request);
    if (path.isEmpty())
        return;
    // Yes: the keys are replaced; No: the text's keys go over the keys at their places.
    const bool hasKeys = fileHasKeys(fileNr);
    bool clear = false;
    if (hasKeys)
        clear = msg::show(QStringLiteral("是否清空当前文件中预置键信息？"), msg::Caption,
                          QuestionBox)
                == msg::IDYES;
    // There are three cases. A file without keys gets InsertOnly with nothing to clear; keys and
    // the answer Yes give InsertOnly with clear; keys and the answer No give Merge without clear.
    const layouts::data::DecodeResult result =
            decode(path,
                   clear || !hasKeys ? layouts::data::DecodeMode::InsertOnly
                                     : layouts::data::DecodeMode::Merge,
                   fileNr, layers, clear, layouts::data::TextOrigin::Imported);
    QString text;
    // The stop is tested first, so that a stopped run is reported as stopped and not as a failure.
    // A run that went well but stored nothing has its own message, because the old keys are still
    // there.
    if (result.stopped)
        text = QStringLiteral("预置键导入已被人为中止，文件中的预置键未改变！");
    else if (!result.ok)
        text = withErrors(QStringLiteral("预置键导入失败！"), result);
    else if (result.stored == 0)
        text = QStringLiteral("导入的文件中没有预置键，原有预置键未改变！");
    else
        text = QStringLiteral("预置键导入成功！");
    msg::show(text, msg::Caption, InfoBox);
}

// Runs one decode to its end, stop or failure and returns its result; the callers word the
// messages. The call blocks, but events are still handled through the callback.
layouts::data::DecodeResult TFrmPresetkeyList::decode(const QString &path,
                                                      layouts::data::DecodeMode mode, qint64 fileNr,
                                                      int layers, bool clear,
                                                      layouts::data::TextOrigin origin)
{
    // A press of the stop button left over from an earlier run would otherwise end this one at its
    // first callback.
    m_stop = false;
    pnlWait->move((width() - pnlWait->width()) / 2, (height() - pnlWait->height()) / 2);
    layouts::data::DecodeResult result;
    {
        // Both guards live only in this block. They are destroyed in reverse order, the panel's
        // guard first and the input hold last, and both are gone before the result is returned.
        listcmd::InputHold hold(m_dm, pnlWait);
        listcmd::WaitPanelShown shown(m_dm, pnlWait);
        result = layouts::data::DecodePresetKeyFile(m_dm.conn, path, mode, fileNr, layers, clear,
                                                    origin, [this] {
                                                        // The decode keeps this thread busy, so a click on
                                                        // the stop button can only arrive while events are
                                                        // processed here. Without this call m_stop would
                                                        // stay false.
                                                        m_dm.ProcessMessages();
                                                        return m_stop;
                                                    });
        // The panel is hidden and the events are processed at once, so that it is off the screen
        // before the caller opens its message box.
        shown.hide();
        m_dm.ProcessMessages();
    }
    m_stop = false;
    return result;
}

void TFrmPresetkeyList::btnRecvClick()
{
    if (!hasCurrentFile())
        return;
    const qint64 fileNr = currentFileNr();
    const int layers = currentValue(QStringLiteral("presetkeylayernum")).toInt();
    // A number of 0 or less means that no scale was chosen.
    const int scaleNo = choose::oneScale(this);
    if (scaleNo <= 0)
        return;
    // The question appears only for a file that has keys, and any answer but Yes ends the command
    // before the transfer starts.
    if (fileHasKeys(fileNr)
        && msg::show(QStringLiteral("当前预置键文件中已经存在预置键信息,\n如继续系统将自动清空现有"
                                    "预置键信息！\n\n是否继续？"),
                     msg::Caption, QuestionBox)
                != msg::IDYES)
        return;
    // The keys are replaced only once the scale's table is here: a failed transfer keeps them.
    const QString file =
            listcmd::receiveToWorkFile(m_dm, scaleNo, 1216, QStringLiteral("Recv.key"));
    m_dm.ProcessMessages();
    // An empty file name stands for a failed transfer. The decode has not begun at this point.
    if (file.isEmpty()) {
        msg::show(QStringLiteral("回收预置键失败！"), msg::Caption, InfoBox);
        return;
    }
    // Received keys replace the old ones; there is no merge as in the import. Clearing is left to
    // the decode and not done here beforehand, so that a stopped run can leave the old keys in
    // place.
    const layouts::data::DecodeResult result =
            decode(file, layouts::data::DecodeMode::InsertOnly, fileNr, layers, true,
                   layouts::data::TextOrigin::Received);
    QString text;
    if (result.stopped)
        text = QStringLiteral("回收预置键已被人为中止，文件中的预置键未改变！");
    else if (!result.ok)
        text = withErrors(QStringLiteral("回收预置键数据解码失败！"), result);
    else if (result.stored == 0)
        text = QStringLiteral("回收的数据中没有预置键，原有预置键未改变！");
    else
        text = QStringLiteral("回收预置键成功！");
    msg::show(text, msg::Caption, InfoBox);
}

void TFrmPresetkeyList::btnAppendClick()
{
    TFrmPresetkeyListInput dialog(m_dm, this);
    // Each save is passed on to the list while the dialog is still open, so several files can be
    // added in one run.
    connect(&dialog, &TFrmPresetkeyListInput::saved, List, &grid::ListScreen::showSaved);
    dialog.exec();
}

void TFrmPresetkeyList::btnModifyClick()
{
    if (!hasCurrentFile())
        return;
    // Read before the dialog runs, since a save changes the row and FitKeysToFile needs the old
    // type beside the new one.
    const QString oldType = currentValue(QStringLiteral("keyboardtype")).toString();
    {
        TFrmPresetkeyListInput dialog(m_dm, this);
        dialog.modifyCurrent(*List);
        // A new dialog starts with no type chosen and two layers, so the row's own values are put
        // in here.
        dialog.cboKeyBoardType->setCurrentText(oldType);
        dialog.spinPresetkeyLayerNum->setValue(
                currentValue(QStringLiteral("presetkeylayernum")).toInt());
        connect(&dialog, &TFrmPresetkeyListInput::saved, List, &grid::ListScreen::showSaved);
        dialog.exec();
    }
    // Whatever the dialog's outcome: the file's keys are fitted to the row as it stands now.
    if (!hasCurrentFile())
        return;
    QSqlError error;
    // After a cancelled dialog the old and the new type are the same, and only the layer count of
    // the row is left to be applied.
    if (!layouts::data::FitKeysToFile(
                m_dm.conn, currentFileNr(),
                currentValue(QStringLiteral("presetkeylayernum")).toInt(), oldType,
                currentValue(QStringLiteral("keyboardtype")).toString(), &error))
        ShowDbError(error);
}

void TFrmPresetkeyList::btnDeleteClick()
{
    // The shared delete command gets the question to ask and the function that removes the file's
    // keys.
    deleteCurrentFile(QStringLiteral("确认要删除当前预置键信息吗？"),
                      layouts::data::DeleteFileKeys);
}

void TFrmPresetkeyList::btnEditPresetKeyClick()
{
    if (!hasCurrentFile())
        return;
    // Keys left on a second layer are removed before the editor of a one-layer file opens. If that
    // fails, the error is shown and the editor stays closed.
    if (currentValue(QStringLiteral("presetkeylayernum")).toInt() == 1) {
        QSqlError error;
        if (!layouts::data::DeleteSecondLayer(m_dm.conn, currentFileNr(), &error))
            return ShowDbError(error);
    }
    TFrmPresetKey editor(m_dm, this);
    // The editor starts with an empty file number and two layers, so the row's values must be set
    // before exec.
    editor.FileNr = QString::number(currentFileNr());
    editor.KeyBoardType = currentValue(QStringLiteral("keyboardtype")).toString();
    editor.PresetkeyLayerNum = currentValue(QStringLiteral("presetkeylayernum")).toInt();
    editor.exec();
}

void TFrmPresetkeyList::btnPrintClick()
{
    printFiles(QStringLiteral("预置键信息"));
}
