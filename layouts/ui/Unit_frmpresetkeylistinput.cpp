#include "layouts/ui/Unit_frmpresetkeylistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "layouts/data/PresetKeyTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int InfoBox = msg::MB_OK | msg::MB_ICONINFORMATION;

// The item that is exactly the trimmed text of the combo, -1 when there is none.
int itemOf(const QComboBox *combo)
{
    return combo->findText(combo->currentText().trimmed(),
                           Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

QString withoutApostrophes(QString text)
{
    return text.replace(u'\'', QChar(0x2019));
}

} // namespace

TFrmPresetkeyListInput::TFrmPresetkeyListInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPresetkeyListInput"));
    setWindowTitle(QStringLiteral("预置键文件"));
    edtNo = form::edit(this, "edtNo", 0, "[0-9]*");
    edtNo->setReadOnly(true);
    cboKeyBoardType = form::combo(this, "cboKeyBoardType");
    cboKeyBoardType->setEditable(true);
    spinPresetkeyLayerNum = form::named(new QSpinBox(this), "spinPresetkeyLayerNum");
    spinPresetkeyLayerNum->setRange(1, 2);
    spinPresetkeyLayerNum->setValue(2);
    cboDataSource =
            form::combo(this, "cboDataSource",
                        { QStringLiteral("录入"), QStringLiteral("导入"), QStringLiteral("回收") });
    cboDataSource->setEditable(true);
    cboDataSource->setCurrentIndex(-1);
    edtDesc = form::edit(this, "edtDesc", 32);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("数据编号"), edtNo);
    fields->addRow(QStringLiteral("键盘类型"), cboKeyBoardType);
    fields->addRow(QStringLiteral("预置键层数"), spinPresetkeyLayerNum);
    fields->addRow(QStringLiteral("数据来源"), cboDataSource);
    fields->addRow(QStringLiteral("数据描述"), edtDesc);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
    connect(btnSave, &QPushButton::clicked, this, &TFrmPresetkeyListInput::btnSaveClick);

    FormCreate();
}

TFrmPresetkeyListInput::~TFrmPresetkeyListInput() = default;

void TFrmPresetkeyListInput::FormCreate()
{
    cboKeyBoardType->clear();
    QSqlError error;
    const std::optional<QStringList> types = presetkeys::LoadKeyboardTypes(m_dm.conn, &error);
    if (!types)
        return ShowDbError(error);
    cboKeyBoardType->addItems(*types);
    cboKeyBoardType->setCurrentIndex(-1);
}

void TFrmPresetkeyListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPresetkeyListInput::FormShow()
{
    if (InputMode != 2)
        edtNo->setText(form::newFileNr());
}

void TFrmPresetkeyListInput::btnSaveClick()
{
    const auto keyboardTypeChosen = [this] {
        if (itemOf(cboKeyBoardType) >= 0)
            return true;
        cboKeyBoardType->setFocus();
        msg::show(QStringLiteral("键盘类型选择错误,请重新输入!"), msg::Caption, InfoBox);
        return false;
    };
    const std::optional<form::FileRowInput> row = form::checkFileRow(
            m_dm.conn, "presetkeylist", edtNo, cboDataSource, RowID, keyboardTypeChosen);
    if (!row)
        return;
    const auto [fileNr, source] = *row;

    const QString type = withoutApostrophes(cboKeyBoardType->currentText().trimmed());
    const QString desc = withoutApostrophes(edtDesc->text().trimmed());
    const int layers = spinPresetkeyLayerNum->value();
    QSqlQuery q(m_dm.conn);
    if (InputMode != 2) {
        q.prepare(QStringLiteral("insert into presetkeylist (filenr, presetkeylayernum,"
                                 " keyboardtype, datasource, filedesc) values (?, ?, ?, ?, ?)"
                                 " returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(layers);
        q.addBindValue(type);
        q.addBindValue(source);
        q.addBindValue(desc);
        // Two dialogs saving in the same second: the unique index has the last word.
        if (!form::execFileInsert(q, edtNo))
            return;
        emit saved(q.value(0).toInt(), true);
        edtNo->setText(form::newFileNr());
        cboDataSource->setFocus();
        edtDesc->clear();
        return;
    }
    q.prepare(QStringLiteral("update presetkeylist set presetkeylayernum = ?, keyboardtype = ?,"
                             " datasource = ?, filedesc = ? where filenr = ?"));
    q.addBindValue(layers);
    q.addBindValue(type);
    q.addBindValue(source);
    q.addBindValue(desc);
    q.addBindValue(fileNr);
    if (!ExecRowUpdate(q, QStringLiteral("预置键文件已不存在,请在检查后重试!")))
        return;
    emit saved(RowID, false);
    accept();
}
