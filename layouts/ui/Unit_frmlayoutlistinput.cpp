/*
 * Passes the dialog's name and captions to the shared row dialog and routes its save button to
 * layoutlist records.
 */
#include "layouts/ui/Unit_frmlayoutlistinput.h"

#include <QPushButton>

TFrmLayoutListInput::TFrmLayoutListInput(TDM &dm, QWidget *parent)
    : FileRowDialog(
            dm, { "FrmLayoutListInput", QStringLiteral("布局文件"), QStringLiteral("数据编号") },
            parent)
{
    connect(btnSave, &QPushButton::clicked, this,
            [this] { saveFile("layoutlist", QStringLiteral("布局文件已不存在,请在检查后重试!")); });
}
