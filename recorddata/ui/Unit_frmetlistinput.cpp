/*
 * Thin entry dialog: FileRowDialog supplies the form, and Save passes saveFile the table and a
 * file-is-gone message.
 */
#include "recorddata/ui/Unit_frmetlistinput.h"

#include <QPushButton>

TFrmEtListInput::TFrmEtListInput(TDM &dm, QWidget *parent)
    : FileRowDialog(
            dm, { "FrmEtListInput", QStringLiteral("附加信息文件"), QStringLiteral("文件编号") },
            parent)
{
    connect(btnSave, &QPushButton::clicked, this, [this] {
        saveFile("extracttextlist", QStringLiteral("数据文件已不存在,请在检查后重试!"));
    });
}
