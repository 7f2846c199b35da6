/*
 * Adds the keyboard type and the layer count to the shared row dialog of a file and hands both to
 * the shared save. The types come from the database when the dialog is built, and the save accepts
 * only a type from that list.
 */
#include "layouts/ui/Unit_frmpresetkeylistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "layouts/data/PresetKeyTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>

TFrmPresetkeyListInput::TFrmPresetkeyListInput(TDM &dm, QWidget *parent)
    : FileRowDialog(dm,
                    { "FrmPresetkeyListInput", QStringLiteral("预置键文件"),
                      QStringLiteral("数据编号"), true },
                    parent)
{
    cboKeyBoardType = form::combo(this, "cboKeyBoardType");
    // Typing is allowed, so the text may match no type; btnSaveClick checks it.
    cboKeyBoardType->setEditable(true);
    spinPresetkeyLayerNum = form::named(new QSpinBox(this), "spinPresetkeyLayerNum");
    spinPresetkeyLayerNum->setRange(1, 2);
    spinPresetkeyLayerNum->setValue(2);
    // The two rows go in directly below the first one, the type before the layers.
    fields()->insertRow(1, QStringLiteral("键盘类型"), cboKeyBoardType);
    fields()->insertRow(2, QStringLiteral("预置键层数"), spinPresetkeyLayerNum);
    // Tab goes down the rows.
    setTabOrder(edtNo, cboKeyBoardType);
    // Each call links two widgets only, so the calls follow the chain from top to bottom.
    setTabOrder(cboKeyBoardType, spinPresetkeyLayerNum);
    setTabOrder(spinPresetkeyLayerNum, cboDataSource);
    connect(btnSave, &QPushButton::clicked, this, &TFrmPresetkeyListInput::btnSaveClick);

    FormCreate();
}

TFrmPresetkeyListInput::~TFrmPresetkeyListInput() = default;

void TFrmPresetkeyListInput::FormCreate()
{
    cboKeyBoardType->clear();
    QSqlError error;
    const std::optional<QStringList> types = layouts::data::LoadKeyboardTypes(m_dm.conn, &error);
    // If loading fails, the list stays empty and no type can pass the check on saving.
    if (!types)
        return ShowDbError(error);
    cboKeyBoardType->addItems(*types);
    // Filling an empty box selects its first entry; this undoes that, so the user has to choose a
    // type.
    cboKeyBoardType->setCurrentIndex(-1);
}

void TFrmPresetkeyListInput::btnSaveClick()
{
    // Handed to saveFile as the check of this dialog's own field. The comparison is exact,
    // including upper and lower case.
    const auto keyboardTypeChosen = [this] {
        if (cboKeyBoardType->findText(cboKeyBoardType->currentText().trimmed(),
                                      Qt::MatchFixedString | Qt::MatchCaseSensitive)
            >= 0)
            return true;
        cboKeyBoardType->setFocus();
        msg::show(QStringLiteral("键盘类型选择错误,请重新输入!"), msg::Caption, msg::InfoBox);
        return false;
    };
    // The values are read from the widgets at the click. A straight apostrophe in the type is
    // turned into the typographic one, U+2019.
    const Columns keyboardColumns{
        { form::SqlName("presetkeylayernum"), spinPresetkeyLayerNum->value() },
        { form::SqlName("keyboardtype"),
          cboKeyBoardType->currentText().trimmed().replace(u'\'', QChar(0x2019)) }
    };
    saveFile("presetkeylist", QStringLiteral("预置键文件已不存在,请在检查后重试!"),
             keyboardTypeChosen, keyboardColumns);
}
