/*
 * Shows the product picture files, each with its picture directory, and opens the picture screen
 * for the current one. Listing, deleting and printing go through the FileListFrame base, and
 * adding or modifying through the shared input form, so this class mostly supplies the query,
 * columns and captions. The list is reread after the picture screen closes, because that screen
 * may change the directory shown here.
 */
#include "smartscale/ui/Unit_frmplupiclist.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/Unit_frmxxxlistinput.h"
#include "smartscale/ui/Unit_frmplupicmanage.h"

#include <QPushButton>
#include <QTableView>

namespace {
// Shared by the add and modify calls, so both name the kind of file in the same words.
const QString RowCaption = QStringLiteral("商品图片数据文件");
}

TFrmPluPicList::TFrmPluPicList(TDM &dm, QWidget *parent)
    : FileListFrame(dm, "FrmPluPicList", "plupiclist", parent)
{
    btnAppend = addButton("btnAppend", QStringLiteral("添加"));
    btnModify = addButton("btnModify", QStringLiteral("修改"));
    btnDelete = addButton("btnDelete", QStringLiteral("删除"));
    btnEditPluPic = addButton("btnEditPluPic", QStringLiteral("编辑商品图片"));
    btnPrint = addButton("btnPrint", QStringLiteral("打印"));
    // The names given to the columns must match fields of this select. rootdir is also read back
    // by name when the picture screen is opened.
    setUpList(QStringLiteral("select id, filenr, datasource, rootdir, filedesc from plupiclist"),
              { fileNrColumn(),
                dataSourceColumn(),
                { QStringLiteral("rootdir"), QStringLiteral("图片目录"), true },
                fileDescColumn() });

    connect(btnAppend, &QPushButton::clicked, this, &TFrmPluPicList::btnAppendClick);
    connect(btnModify, &QPushButton::clicked, this, &TFrmPluPicList::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPluPicList::btnDeleteClick);
    connect(btnEditPluPic, &QPushButton::clicked, this, &TFrmPluPicList::btnEditPluPicClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmPluPicList::btnEditPluPicClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPluPicList::btnPrintClick);
}

void TFrmPluPicList::btnAppendClick()
{
    TFrmXXXListInput::AppendFile(m_dm, *this, QStringLiteral("plupiclist"), RowCaption);
}

void TFrmPluPicList::btnModifyClick()
{
    TFrmXXXListInput::ModifyFile(m_dm, *this, QStringLiteral("plupiclist"), RowCaption);
}

void TFrmPluPicList::btnDeleteClick()
{
    // The row only: the folder's PLUs and its photo files stay.
    deleteCurrentFile(QStringLiteral("确认要删除当前记录吗？"));
}

void TFrmPluPicList::btnEditPluPicClick()
{
    if (!hasCurrentFile())
        return;
    // Kept from before the screen opens, so the reload afterwards is given the row that was
    // opened.
    const QVariant id = currentId();
    TFrmPluPicManage screen(m_dm, this);
    // The number and directory are copied from the current row before exec(); the screen is a
    // local object and is destroyed when this method returns.
    screen.FileNr = QString::number(currentFileNr());
    screen.RootDir = currentValue(QStringLiteral("rootdir")).toString();
    screen.exec();
    // The directory may have been chosen on the screen.
    List->reload(id);
}

void TFrmPluPicList::btnPrintClick()
{
    printFiles(QStringLiteral("商品图片列表"));
}
