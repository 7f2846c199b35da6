/*
 * Edits the number, size and feed direction of a label and exchanges them with the data module's
 * fields. DialogMode has to be set before the dialog is shown, because showEvent fills the fields
 * from it: the module's values when modifying, fixed start values for a new label. Only an
 * accepted OK writes back, so after a cancel the module still holds what it held before. The
 * number fields tolerate values outside their range while typing and correct them afterwards.
 */
#include "labeldesign/ui/Unit_frmlabelattribute.h"

#include "core/base/ShowMsg.h"
#include "labeldesign/model/LabelDM.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace labeldesign::ui {

namespace {

// A whole-number field that lets any number be typed: "+", "-", digits and the decimal point
// pass while typing, so 70 can be typed where 56 is the largest value. Leaving the field pulls a
// value outside the range into it; a text that is not a whole number counts as the minimum.
class TNumberSpin : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // A number outside the range is Intermediate rather than Invalid, so the keystroke is kept. In
    // a field from 30 to 56, "7" and "70" may stand for the moment, "45" is accepted and "4a" is
    // blocked.
    QValidator::State validate(QString &input, int &) const override
    {
        for (const QChar c : input)
            if (!c.isDigit() && c != u'+' && c != u'-' && c != u'.')
                return QValidator::Invalid;
        bool ok = false;
        const int value = input.toInt(&ok);
        return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                              : QValidator::Intermediate;
    }
    // In a field from 30 to 56, "70" becomes 56 and "5" becomes 30. "4.5" and an empty text do not
    // convert to a whole number and become 30 as well.
    void fixup(QString &input) const override
    {
        bool ok = false;
        const int value = input.toInt(&ok);
        input = QString::number(ok ? std::clamp(value, minimum(), maximum()) : minimum());
    }
};

QSpinBox *spin(QWidget *parent, const char *name, int min, int max)
{
    auto *s = new TNumberSpin(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    // A value typed outside the range is pulled into it when the field is left.
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return s;
}

} // namespace

TFrmLabelAttribute::TFrmLabelAttribute(model::TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmLabelAttribute"));
    setWindowTitle(QStringLiteral("标签"));
    spinLableNo = spin(this, "spinLableNo", 1, 128);
    spinWidth = spin(this, "spinWidth", 30, 56);
    spinHeight = spin(this, "spinHeight", 25, 1200);
    cboDirection = new QComboBox(this);
    cboDirection->setObjectName(QStringLiteral("cboDirection"));
    // The list can be typed into, so btnOkClick has to check the text. NoInsert keeps typed text
    // from becoming a third entry.
    cboDirection->setEditable(true);
    cboDirection->setInsertPolicy(QComboBox::NoInsert);
    // The order matters: the index of the entry is the value stored as LabelDirection, 0 for
    // Forward and 1 for Backward.
    cboDirection->addItems({ Forward, Backward });
    edtLabelDesc = new QLineEdit(this);
    edtLabelDesc->setObjectName(QStringLiteral("edtLabelDesc"));
    edtLabelDesc->setMaxLength(40);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("标签号"), spinLableNo);
    form->addRow(QStringLiteral("宽度(mm)"), spinWidth);
    form->addRow(QStringLiteral("高度(mm)"), spinHeight);
    form->addRow(QStringLiteral("出纸方向"), cboDirection);
    auto *descLabel = new QLabel(QStringLiteral("标签名称"), this);
    form->addRow(descLabel, edtLabelDesc);
    // The description is hidden but still filled in showEvent and written back in btnOkClick, so a
    // label keeps its description when its other attributes change.
    descLabel->hide();
    edtLabelDesc->hide();

    auto *btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("返回"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TFrmLabelAttribute::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
}

// Runs whenever the dialog is shown, so values typed earlier do not carry over to a later showing.
void TFrmLabelAttribute::showEvent(QShowEvent *event)
{
    if (DialogMode == ModifyLabel) {
        setWindowTitle(QStringLiteral("修改标签"));
        spinLableNo->setValue(m_dm.LabelNo);
        edtLabelDesc->setText(m_dm.LabelDesc);
        spinWidth->setValue(m_dm.PaperWidth);
        spinHeight->setValue(m_dm.PaperHeight);
        // Any stored direction other than 1 is shown as the first entry.
        cboDirection->setCurrentIndex(m_dm.LabelDirection == 1 ? 1 : 0);
    } else {
        setWindowTitle(QStringLiteral("新建标签"));
        spinLableNo->setValue(1);
        edtLabelDesc->clear();
        spinWidth->setValue(56);
        spinHeight->setValue(40);
        cboDirection->setCurrentIndex(0);
    }
    QDialog::showEvent(event);
}

void TFrmLabelAttribute::btnOkClick()
{
    // Checked before the first write, so a refused direction leaves all of the module's fields as
    // they were. Text that matches neither entry gives -1.
    const int direction = cboDirection->findText(cboDirection->currentText(), Qt::MatchExactly);
    if (direction < 0) {
        msg::show(QStringLiteral("标签方向选择错误！"), msg::Caption, msg::InfoBox);
        cboDirection->setFocus();
        return;
    }
    // Pressing Enter can trigger OK while a field still holds uncorrected text; this applies the
    // correction before the values are read.
    for (QSpinBox *s : { spinLableNo, spinWidth, spinHeight })
        s->interpretText();
    m_dm.LabelNo = spinLableNo->value();
    m_dm.LabelDesc = edtLabelDesc->text().trimmed();
    m_dm.PaperWidth = spinWidth->value();
    m_dm.PaperHeight = spinHeight->value();
    m_dm.LabelDirection = direction;
    accept();
}

} // namespace labeldesign::ui
