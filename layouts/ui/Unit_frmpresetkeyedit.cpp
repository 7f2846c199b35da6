/*
 * Edits the content of one key layer in a dialog, and offers a second small dialog for choosing a
 * show type. The caller sets the public fields first; showing the dialog copies them into the
 * widgets under the rules of the key type, and a save that passes its checks copies the widgets
 * back and accepts. Until then the fields keep the caller's values. The database is only read
 * here, for the name that belongs to a typed PLU number.
 */
#include "layouts/ui/Unit_frmpresetkeyedit.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQuery>

namespace {

// The value edit of each key type: digits only, length, caption, editable.
struct ValueRule
{
    // Limits typing only. The types 3 and 4 go without it and have their number checked when
    // saving.
    bool digits;
    int maxLength;
    const char16_t *caption;
    bool editable;
};

// The key type is the index into the table, so the order of the rows must not change: type 3 is
// the tare row with six characters. A type outside 0 to 4 gives nullptr, and the value edit then
// stays as the constructor built it.
const ValueRule *ruleOf(int keyType)
{
    static const ValueRule rules[] = {
        { true, 8, u"PLU", true },           { false, 40, u"功能键", false },
        { true, 1, u"操作员键", false },     { false, 6, u"皮重(单位g)", true },
        { false, 5, u"折扣(百分比)", true },
    };
    return keyType >= 0 && keyType <= 4 ? &rules[keyType] : nullptr;
}

} // namespace

TFrmPresetkeyEdit::TFrmPresetkeyEdit(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPresetkeyEdit"));
    setWindowTitle(QStringLiteral("预置键编辑"));
    lblPosition = form::blueNote(this, "lblPosition", {});
    lblKeyType = form::blueNote(this, "lblKeyType", {});
    lblKeyType->setText(QStringLiteral("键类型"));
    edtKeyValue = form::edit(this, "edtKeyValue", 40);
    edtKeyDesc = form::edit(this, "edtKeyDesc", 28);
    edtPrefix = form::edit(this, "edtPrefix", 10);
    cboShowType = form::combo(this, "cboShowType",
                              { QStringLiteral("0,描述"), QStringLiteral("1,键值"),
                                QStringLiteral("2,键值+描述"), QStringLiteral("3,描述+键值") });
    // The editable box takes free text, which is why btnSaveClick looks the text up in the list
    // again.
    cboShowType->setEditable(true);
    edtSuffix = form::edit(this, "edtSuffix", 10);
    spinFontSize = form::named(new QSpinBox(this), "spinFontSize");
    spinFontSize->setRange(8, 15);
    spinFontSize->setValue(9);

    auto *content = new QHBoxLayout;
    content->addWidget(new QLabel(QStringLiteral("前缀"), this));
    content->addWidget(edtPrefix);
    content->addWidget(cboShowType);
    content->addWidget(new QLabel(QStringLiteral("后缀"), this));
    content->addWidget(edtSuffix);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("预置键位置"), lblPosition);
    fields->addRow(QStringLiteral("预置键类型"), lblKeyType);
    fields->addRow(QStringLiteral("预置键值"), edtKeyValue);
    fields->addRow(QStringLiteral("预置键描述"), edtKeyDesc);
    fields->addRow(QStringLiteral("内容组成"), content);
    fields->addRow(QStringLiteral("字号"), spinFontSize);
    // Enter in the value edit only moves on to "确定".
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnSave->setText(QStringLiteral("确定"));
    btnCancel = buttons.cancel;
    connect(btnSave, &QPushButton::clicked, this, &TFrmPresetkeyEdit::btnSaveClick);
    connect(edtKeyValue, &QLineEdit::returnPressed, btnSave, qOverload<>(&QWidget::setFocus));
}

void TFrmPresetkeyEdit::showEvent(QShowEvent *event)
{
    // The fields are read at show time, not in the constructor, so the caller can set them in
    // between.
    QDialog::showEvent(event);
    FormShow();
}

void TFrmPresetkeyEdit::FormShow()
{
    lblPosition->setText(QStringLiteral("第%1行,第%2列,第%3层").arg(Row).arg(Col).arg(Layer));
    if (const ValueRule *rule = ruleOf(KeyType)) {
        if (rule->digits)
            edtKeyValue->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edtKeyValue));
        // This must come before the text is set, because QLineEdit cuts a longer text to the
        // maximum length.
        edtKeyValue->setMaxLength(rule->maxLength);
        lblKeyType->setText(QString::fromUtf16(rule->caption));
        edtKeyValue->setReadOnly(!rule->editable);
    }
    // The look-up runs on typing only, not on the value the key already has.
    const QSignalBlocker quiet(edtKeyValue);
    edtKeyValue->setText(KeyValue);
    edtKeyDesc->setText(KeyDesc);
    edtPrefix->setText(PrefixDesc);
    edtSuffix->setText(SuffixDesc);
    // A show type outside 0 to 3 leaves nothing chosen, and saving is then refused until an entry
    // of the list is picked.
    cboShowType->setCurrentIndex(ShowType >= 0 && ShowType <= 3 ? ShowType : -1);
    spinFontSize->setValue(FontSize);
    // FormShow runs at every show, and without the unique connection a second show would make each
    // keystroke look up the name twice.
    connect(edtKeyValue, &QLineEdit::textChanged, this, &TFrmPresetkeyEdit::edtKeyValueChange,
            Qt::UniqueConnection);
}

// Fills in the description for a typed PLU number; other key types have no look-up. Text that is
// not a number, such as an emptied edit, returns early and leaves the description alone.
void TFrmPresetkeyEdit::edtKeyValueChange()
{
    if (KeyType != 0)
        return;
    bool ok = false;
    const qlonglong nr = edtKeyValue->text().trimmed().toLongLong(&ok);
    if (!ok)
        return;
    // Cleared before the query, so that a number without a PLU does not keep the name of the
    // number typed before it.
    edtKeyDesc->clear();
    QSqlQuery q(m_dm.conn);
    bool fileOk = false;
    const qlonglong fileNr = PluFileNr.trimmed().toLongLong(&fileOk);
    // The file number is bound first and the PLU number last, in the order of the placeholders. If
    // PluFileNr is not a number, the query has no file condition and takes one matching row of any
    // file.
    if (fileOk) {
        q.prepare(QStringLiteral("select name1 from pluinfo where filenr = ? and plunr = ?"
                                 " limit 1"));
        q.addBindValue(fileNr);
    } else {
        q.prepare(QStringLiteral("select name1 from pluinfo where plunr = ? limit 1"));
    }
    q.addBindValue(nr);
    if (q.exec() && q.next())
        edtKeyDesc->setText(q.value(0).toString());
}

// Every check comes before the first assignment to a field, so a refused save leaves the dialog
// open and the fields untouched.
void TFrmPresetkeyEdit::btnSaveClick()
{
    int value = 0;
    QString valueText;
    switch (KeyType) {
    case 0:
        // The upper limit is the largest number that fits the eight digits of this key type. The
        // text is rebuilt from the number, so 00012 is kept as 12.
        if (!CheckIntEdit(edtKeyValue, false, value, 1, 99999999, QStringLiteral("商品编号")))
            return;
        valueText = QString::number(value);
        break;
    case 3:
        if (!CheckIntEdit(edtKeyValue, false, value, 0, 15000, QStringLiteral("皮重")))
            return;
        valueText = QString::number(value);
        break;
    case 4:
        if (!CheckIntEdit(edtKeyValue, false, value, 1, 99, QStringLiteral("折扣")))
            return;
        valueText = QString::number(value);
        break;
    // The values of the remaining types are taken as they stand, apart from spaces at the ends.
    default:
        valueText = edtKeyValue->text().trimmed();
        break;
    }
    // The whole text must equal an entry, and the entry's index is the show type. The third entry
    // gives 2, while a typed 2 alone matches nothing.
    const int showType = cboShowType->findText(cboShowType->currentText().trimmed(),
                                               Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (showType < 0) {
        cboShowType->setFocus();
        msg::show(QStringLiteral("内容组成项选择错误,请重新选择！"), msg::Caption, msg::InfoBox);
        return;
    }
    KeyValue = valueText;
    KeyDesc = edtKeyDesc->text().trimmed();
    PrefixDesc = edtPrefix->text().trimmed();
    SuffixDesc = edtSuffix->text().trimmed();
    FontSize = spinFontSize->value();
    ShowType = showType;
    accept();
}

TFrmPresetKeyShowType::TFrmPresetKeyShowType(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPresetKeyShowType"));
    setWindowTitle(QStringLiteral("预置键显示方式"));
    rb = new QButtonGroup(this);
    rb->setObjectName(QStringLiteral("rb"));
    auto *choices = new QGridLayout;
    const QString items[] = { QStringLiteral("0、仅描述"), QStringLiteral("1、值"),
                              QStringLiteral("2、值+描述"), QStringLiteral("3、描述+值") };
    for (int i = 0; i < 4; ++i) {
        auto *item = new QRadioButton(items[i], this);
        item->setObjectName(QStringLiteral("rb%1").arg(i));
        // The button's id is the show type itself, which ItemIndex returns.
        rb->addButton(item, i);
        // Two choices to a row: item 3 goes to row 1, column 1, counted from 0.
        choices->addWidget(item, i / 2, i % 2);
    }
    // With one button checked from the start, checkedId has no reason to return -1.
    rb->button(2)->setChecked(true);
    btnOk = form::button(this, "btnOk", QStringLiteral("确定"));
    Button2 = form::button(this, "Button2", QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the checked choice whether the dialog was accepted or rejected, so the caller has to look
// at the result of the run first.
int TFrmPresetKeyShowType::ItemIndex() const
{
    return rb->checkedId();
}
