/*
 * Passes the captions of the PLU data file dialog to FileRowDialog and saves under "plulist" on
 * each btnSave click.
 */
#include "products/ui/Unit_frmplulistinput.h"

#include <QPushButton>

TFrmPluListInput::TFrmPluListInput(TDM &dm, QWidget *parent)
    : FileRowDialog(
            dm, { "FrmPluListInput", QStringLiteral("商品数据文件"), QStringLiteral("文件编号") },
            parent)
{
    connect(btnSave, &QPushButton::clicked, this,
            [this] { saveFile("plulist", QStringLiteral("数据文件已不存在,请在检查后重试!")); });
}
