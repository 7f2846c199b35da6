/*
 * Lists the advertising picture sets of the adpiclist table and connects the buttons to their
 * actions. The base class supplies the list, the current row, deletion and printing, while adding
 * and changing go through a shared input dialog. Editing the pictures opens a dialog of its own
 * for the current row.
 */
#include "smartscale/ui/Unit_frmadpiclist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/Unit_frmxxxlistinput.h"
#include "smartscale/ui/Unit_frmadvpic.h"

#include <QPushButton>
#include <QTableView>

namespace {
const QString RowCaption = QStringLiteral("广告图片文件");
}

TFrmADPicList::TFrmADPicList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmADPicList", "adpiclist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditAD = addButton("btnEditAD", QStringLiteral("编辑广告图片"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    // Five fields are selected for four columns: id gets no column in this list.
    setUpList(QStringLiteral("select id, filenr, datasource, rootdir, filedesc from adpiclist"),
              { fileNrColumn(),
                dataSourceColumn(),
                { QStringLiteral("rootdir"), QStringLiteral("图片目录"), true },
                fileDescColumn() });

    connect(btnAppend, &QPushButton::clicked, this, &TFrmADPicList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmADPicList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmADPicList::btnDeleteClick);
    connect(btnEditAD, &QPushButton::clicked, this, &TFrmADPicList::btnEditADClick);
    // A double click takes the same path as the edit button, including its check for a current
    // row.
    connect(grid, &QTableView::doubleClicked, this, &TFrmADPicList::btnEditADClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmADPicList::btnPrintClick);
}

void TFrmADPicList::btnAppendClick()
{
    TFrmXXXListInput::AppendFile(m_dm, *this, QStringLiteral("adpiclist"), RowCaption);
}

void TFrmADPicList::btnModifyClick()
{
    TFrmXXXListInput::ModifyFile(m_dm, *this, QStringLiteral("adpiclist"), RowCaption);
}

void TFrmADPicList::btnDeleteClick()
{
    // The row only: the picture folder and the scales keep their files.
    deleteCurrentFile(QStringLiteral("确认要删除当前记录吗？"));
}

void TFrmADPicList::btnEditADClick()
{
    if (!hasCurrentFile())
        return;
    TFrmAdvPic dialog(m_dm, this);
    // The id and the list must be set before exec, which returns only after the dialog has closed.
    dialog.SetID = currentId().toInt();
    dialog.ListData = List;
    dialog.exec();
}

void TFrmADPicList::btnPrintClick()
{
    printFiles(QStringLiteral("广告图片列表"));
}
