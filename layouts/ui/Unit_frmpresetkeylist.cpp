#include "layouts/ui/Unit_frmpresetkeylist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "layouts/data/PresetKeyTables.h"
#include "layouts/ui/Unit_frmpresetkeylistinput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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
    connect(grid, &QTableView::doubleClicked, this, &TFrmPresetkeyList::btnEditPresetKeyClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPresetkeyList::btnPrintClick);
}

void TFrmPresetkeyList::saved(int id, bool added)
{
    if (added)
        List->reloadToLast();
    else
        List->reload(id);
}

void TFrmPresetkeyList::btnAppendClick()
{
    TFrmPresetkeyListInput dialog(m_dm, this);
    dialog.InputMode = 1;
    dialog.RowID = 0;
    connect(&dialog, &TFrmPresetkeyListInput::saved, this, &TFrmPresetkeyList::saved);
    dialog.exec();
}

void TFrmPresetkeyList::btnModifyClick()
{
    if (!hasCurrentFile())
        return;
    const qint64 fileNr = currentFileNr();
    const QString oldType = currentValue(QStringLiteral("keyboardtype")).toString();
    {
        TFrmPresetkeyListInput dialog(m_dm, this);
        dialog.InputMode = 2;
        dialog.RowID = currentId().toInt();
        dialog.edtNo->setText(QString::number(fileNr));
        dialog.edtDesc->setText(currentValue(QStringLiteral("filedesc")).toString());
        dialog.cboKeyBoardType->setCurrentText(oldType);
        dialog.spinPresetkeyLayerNum->setValue(
                currentValue(QStringLiteral("presetkeylayernum")).toInt());
        const int source = currentValue(QStringLiteral("datasource")).toInt();
        dialog.cboDataSource->setCurrentIndex(source >= 0 && source <= 2 ? source : -1);
        connect(&dialog, &TFrmPresetkeyListInput::saved, this, &TFrmPresetkeyList::saved);
        dialog.exec();
    }
    // Whatever the dialog's outcome: the file's keys are fitted to the row as it stands now.
    if (!hasCurrentFile())
        return;
    const QSqlError error = presetkeys::FitKeysToFile(
            m_dm.conn, currentFileNr(), currentValue(QStringLiteral("presetkeylayernum")).toInt(),
            oldType, currentValue(QStringLiteral("keyboardtype")).toString());
    if (error.isValid())
        ShowDbError(error);
}

void TFrmPresetkeyList::btnDeleteClick()
{
    deleteCurrentFile(
            QStringLiteral("确认要删除当前预置键信息吗？"),
            [](QSqlDatabase &db, qint64 fileNr) { return presetkeys::DeleteFileKeys(db, fileNr); });
}

void TFrmPresetkeyList::btnEditPresetKeyClick()
{
    if (!hasCurrentFile())
        return;
    if (currentValue(QStringLiteral("presetkeylayernum")).toInt() == 1) {
        const QSqlError error = presetkeys::DeleteSecondLayer(m_dm.conn, currentFileNr());
        if (error.isValid())
            return ShowDbError(error);
    }
}

void TFrmPresetkeyList::btnPrintClick()
{
    printFiles(QStringLiteral("预置键信息"));
}
