/*
 * Adds or modifies one row in one of three file list tables, chosen by the caller through
 * ListTable. AppendFile and ModifyFile build the dialog, set table, mode and list, and run it
 * modally. The save button resolves the table name and passes it to saveFile of the base class;
 * the base's saved signal then re-reads the caller's list. ListTable has to be set before exec,
 * since both showing and saving depend on it.
 */
#include "core/ui/Unit_frmxxxlistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FileListFrame.h"
#include "core/ui/FormKit.h"
#include "core/ui/ListScreen.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// The tables this dialog serves; a list name selects one of them, so only these constant
// names ever reach a statement.
constexpr form::SqlName KnownTables[] = { "adpiclist", "plupiclist", "aiplulist" };

// Returns a pointer into the constant array, valid for the whole run, or null for an unknown name.
// "AIPluList" finds "aiplulist", and callers go on with the array's spelling, not their own.
const form::SqlName *knownTable(const QString &listTable)
{
    for (const form::SqlName &table : KnownTables) {
        if (listTable.compare(QLatin1String(table.text), Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

void info(const QString &text)
{
    msg::show(text, msg::Caption, msg::InfoBox);
}

} // namespace

TFrmXXXListInput::TFrmXXXListInput(TDM &dm, QWidget *parent)
    : FileRowDialog(dm,
                    { "FrmXXXListInput", QStringLiteral("AI商品识别数据文件"),
                      QStringLiteral("文件编号"), false, false },
                    parent)
{
    // Text typed into the box is used as it stands and does not become a new entry of the
    // drop-down.
    cboDataSource->setInsertPolicy(QComboBox::NoInsert);
    connect(btnSave, &QPushButton::clicked, this, &TFrmXXXListInput::btnSaveClick);
    // ListData is looked up when the signal arrives, so it may be set after construction or left
    // null. A new row moves the list to its end; a change only re-reads it.
    connect(this, &FileRowDialog::saved, this, [this](int, bool added) {
        if (!ListData)
            return;
        if (added)
            ListData->reloadToLast();
        else
            ListData->reload();
    });
}

TFrmXXXListInput::~TFrmXXXListInput() = default;

QString TFrmXXXListInput::ListTableName(const QString &listTable)
{
    const form::SqlName *table = knownTable(listTable);
    return table ? QString::fromLatin1(table->text) : QString();
}

void TFrmXXXListInput::showEvent(QShowEvent *event)
{
    // The base class handles the event first, so the trimming below works on the box as it leaves
    // it. Entries go from the end until only the first remains.
    FileRowDialog::showEvent(event);
    // Advertisement folders are only ever entered by hand.
    if (ListTableName(ListTable) == QLatin1String("adpiclist")) {
        while (cboDataSource->count() > 1)
            cboDataSource->removeItem(cboDataSource->count() - 1);
    }
}

void TFrmXXXListInput::btnSaveClick()
{
    const form::SqlName *known = knownTable(ListTable);
    if (!known) {
        // A caller's mistake; the statement is never built with an unknown name.
        info(QStringLiteral("数据文件列表[") + ListTable
             + QStringLiteral("]不存在,请在检查后重试!"));
        return;
    }
    saveFile(*known, QStringLiteral("数据文件已不存在,请在检查后重试!"));
}

void TFrmXXXListInput::AppendFile(TDM &dm, FileListFrame &list, const QString &listTable,
                                  const QString &caption)
{
    TFrmXXXListInput dialog(dm, &list);
    dialog.setWindowTitle(caption);
    dialog.ListTable = listTable;
    dialog.EditMode = 1;
    dialog.EditId = 0;
    dialog.ListData = list.List;
    dialog.exec();
}

void TFrmXXXListInput::ModifyFile(TDM &dm, FileListFrame &list, const QString &listTable,
                                  const QString &caption)
{
    // Without a current file there is nothing to load into the dialog, so it is not shown.
    if (!list.hasCurrentFile())
        return;
    // Remembered before the dialog runs, because a save reloads the list through ListData and the
    // position could be lost. The final reloadToRow also runs after a cancel.
    const int row = list.List->currentRow();
    TFrmXXXListInput dialog(dm, &list);
    dialog.setWindowTitle(caption);
    dialog.ListTable = listTable;
    dialog.modifyCurrent(*list.List);
    dialog.ListData = list.List;
    dialog.exec();
    list.List->reloadToRow(row);
}
