/*
 * Entry window for a single PLU record, used both to append (EditMode 1) and to modify. The
 * constructor builds the controls; FormShow then presets them for a new record, while
 * FillFromRecord loads an existing one. Saving gathers the controls into a fresh PluRecord,
 * checking field by field, and then inserts it or updates the row EditId. Each success is reported
 * through the signal saved. Appending keeps the window open for the next number, modifying closes
 * it. EditMode must be set before the first show, EditId and FileNrText before saving.
 */
#include "products/ui/Unit_frmpluinfoinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "products/data/PluRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>

namespace {

// Turns each straight apostrophe into the typographic one, U+2019. Works on a copy, because
// QString::replace changes the string it is called on. The save applies it to EAN and both names.
QString apostrophes(const QString &text)
{
    return QString(text).replace(u'\'', QChar(0x2019));
}

} // namespace

// Controls are laid out in the order they are created, so moving a line below moves its control in
// the window as well.
TFrmPluInfoInput::TFrmPluInfoInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPluInfoInput"));
    setWindowTitle(QStringLiteral("商品信息录入"));
    auto *grid = new QGridLayout;
    int cell = 0;
    // Three cells share a grid row, each with a label column and a control column. Cell 7 lands in
    // row 7 / 3 = 2 with its label in column (7 % 3) * 2 = 2 and its control in column 3. An empty
    // label leaves its column free, as for the weight unit and the check boxes.
    auto place = [&](const QString &label, QWidget *control) {
        const int row = cell / 3;
        const int column = (cell % 3) * 2;
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(control, row, column + 1);
        ++cell;
    };
    auto *digits =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto *priceKeys =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    auto edit = [&](const char *name, const QString &label, int maxLength, bool digitsOnly) {
        QLineEdit *e = form::edit(this, name, maxLength);
        if (digitsOnly)
            e->setValidator(digits);
        place(label, e);
        return e;
    };
    // Needs form::choice to return an editable combo, since lineEdit() is null for any other. The
    // filter sits on the inner line edit, which gets the mouse events, and the "combo" property
    // leads back to the combo.
    auto combo = [&](const char *name, const QString &label, const QStringList &items, int start) {
        QComboBox *c = form::choice(this, name, items);
        c->setCurrentIndex(start);
        c->lineEdit()->installEventFilter(this);
        c->lineEdit()->setProperty("combo", QVariant::fromValue<QObject *>(c));
        place(label, c);
        return c;
    };
    // Hands the two new controls back through the reference parameters, straight into the members.
    // They share one box so that date and time together take a single grid cell.
    auto dateTime = [&](const char *dateName, const char *timeName, const QString &label,
                        QDateEdit *&date, QTimeEdit *&time) {
        date = form::named(new QDateEdit(this), dateName);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        time = form::named(new QTimeEdit(this), timeName);
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(date);
        h->addWidget(time);
        place(label, box);
    };
    auto check = [&](const char *name, const QString &caption) {
        QCheckBox *c = form::check(this, name, caption);
        place({}, c);
        return c;
    };

    edtPluNr = edit("edtPluNr", QStringLiteral("商品编号"), 8, true);
    edtEAN = edit("edtEAN", QStringLiteral("货号"), 13, true);
    edtName1 = edit("edtName1", QStringLiteral("品名"), 28, false);
    edtName2 = edit("edtName2", QStringLiteral("第二品名"), 150, false);
    cboPluType = combo("cboPluType", QStringLiteral("商品类型"), products::data::pluTypeItems(), 0);
    edtUnitPrice1 = edit("edtUnitPrice1", QStringLiteral("单价"), 9, false);
    cboWeightUnitType = combo("cboWeightUnitType", {}, products::data::weightUnitItems(), 0);
    edtUnitPrice2 = edit("edtUnitPrice2", QStringLiteral("第二单价"), 9, false);
    edtFixWeight = edit("edtFixWeight", QStringLiteral("固定重量"), 5, true);
    edtBarcodeNr = edit("edtBarcodeNr", QStringLiteral("条码号"), 2, true);
    edtTareNr = edit("edtTareNr", QStringLiteral("皮重号"), 2, true);
    edtCountUnit = edit("edtCountUnit", QStringLiteral("计数商品单位"), 4, false);
    edtExtractTextNr = edit("edtExtractTextNr", QStringLiteral("附加信息号"), 8, true);
    edtNFNr = edit("edtNFNr", QStringLiteral("成份编号"), 2, true);
    edtDepartmentNr = edit("edtDepartmentNr", QStringLiteral("部门号"), 8, true);
    edtGroupNr = edit("edtGroupNr", QStringLiteral("组号"), 8, true);
    edtLabelNr1 = edit("edtLabelNr1", QStringLiteral("第一标签号"), 2, true);
    edtLabelNr2 = edit("edtLabelNr2", QStringLiteral("第二标签号"), 2, true);
    edtLabelNr3 = edit("edtLabelNr3", QStringLiteral("第三标签号"), 2, true);
    edtGraphic1 = edit("edtGraphic1", QStringLiteral("第一图片号"), 2, true);
    edtGraphic2 = edit("edtGraphic2", QStringLiteral("第二图片号"), 2, true);
    edtGraphic3 = edit("edtGraphic3", QStringLiteral("第三图片号"), 2, true);
    cboPrintPacketDateFlag = combo("cboPrintPacketDateFlag", QStringLiteral("包装日期打印"),
                                   products::data::dateFlagItems(), 1);
    cboPrintPacketDateType = combo("cboPrintPacketDateType", QStringLiteral("包装日期类型"),
                                   products::data::packetDateTypeItems(), 0);
    edtPrintPacketDateOffset =
            edit("edtPrintPacketDateOffset", QStringLiteral("包装天数"), 3, true);
    dateTime("dtPrintPacketDate", "dtPrintPacketTime", QStringLiteral("包装日期绝对日期"),
             dtPrintPacketDate, dtPrintPacketTime);
    cboPrintSellByDateFlag = combo("cboPrintSellByDateFlag", QStringLiteral("保质日期打印"),
                                   products::data::dateFlagItems(), 1);
    cboPrintSellByDateType = combo("cboPrintSellByDateType", QStringLiteral("保质日期类型"),
                                   products::data::dayDateTypeItems(), 0);
    edtPrintSellByDateOffset =
            edit("edtPrintSellByDateOffset", QStringLiteral("保质天数"), 3, true);
    dateTime("dtPrintSellByDate", "dtPrintSellByTime", QStringLiteral("保质日期绝对日期"),
             dtPrintSellByDate, dtPrintSellByTime);
    cboPrintUseByDateFlag = combo("cboPrintUseByDateFlag", QStringLiteral("推荐日期打印"),
                                  products::data::dateFlagItems(), 1);
    cboPrintUseByDateType = combo("cboPrintUseByDateType", QStringLiteral("推荐日期类型"),
                                  products::data::dayDateTypeItems(), 0);
    edtPrintUseByDateOffset = edit("edtPrintUseByDateOffset", QStringLiteral("推荐天数"), 3, true);
    dateTime("dtPrintUseByDate", "dtPrintUseByTime", QStringLiteral("推荐日期绝对日期"),
             dtPrintUseByDate, dtPrintUseByTime);
    dateTime("dtSpecialPriceStartDate", "dtSpecialPriceStartTime", QStringLiteral("特价开始时间"),
             dtSpecialPriceStartDate, dtSpecialPriceStartTime);
    dateTime("dtSpecialPriceEndDate", "dtSpecialPriceEndTime", QStringLiteral("特价结束时间"),
             dtSpecialPriceEndDate, dtSpecialPriceEndTime);
    edtSpecialPrice = edit("edtSpecialPrice", QStringLiteral("特价价格"), 9, false);
    chkChangePriceFlag = check("chkChangePriceFlag", QStringLiteral("允许改价"));
    chkDiscountFlag = check("chkDiscountFlag", QStringLiteral("允许打折"));
    chkSpecialPriceFlag = check("chkSpecialPriceFlag", QStringLiteral("允许特价"));
    chkTraceablityPrintFlag = check("chkTraceablityPrintFlag", QStringLiteral("允许打印追溯码"));
    // The prices are created without the digits validator and get one here that also allows a
    // point. It does not stop "1.2.3"; that is left to the checks. The filter makes eventFilter
    // check a price when its field is left.
    for (QLineEdit *price : { edtUnitPrice1, edtUnitPrice2, edtSpecialPrice }) {
        price->setValidator(priceKeys);
        price->installEventFilter(this);
    }

    const form::EntryButtons buttons = form::layOutEntryDialog(this, grid);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;

    connect(btnSave, &QPushButton::clicked, this, &TFrmPluInfoInput::btnSaveClick);
    // Connected after the combos are filled, so building the window does not trigger it. It reacts
    // to typed text as well as to a picked item.
    connect(cboPluType, &QComboBox::currentTextChanged, this, &TFrmPluInfoInput::cboPluTypeChange);
}

// A window can be shown more than once, for example after being hidden. The flag lets FormShow run
// only the first time, so a later show does not overwrite what has been typed.
void TFrmPluInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// For a new record this takes the dates and two of the flags from PluRecord::newRecord; the
// remaining controls keep the state they got in the constructor.
void TFrmPluInfoInput::FormShow()
{
    if (EditMode != 1) {
        // When modifying, the number is locked, which fits the update in btnSaveClick: it does not
        // write the PLU number. The field values come through FillFromRecord, not from here.
        edtPluNr->setEnabled(false);
        return;
    }
    const PluRecord r = PluRecord::newRecord(QDate::currentDate());
    edtPluNr->clear();
    edtPluNr->setFocus();
    dtPrintPacketDate->setDate(r.PrintPacketDate.date());
    dtPrintPacketTime->setTime(r.PrintPacketDate.time());
    dtPrintSellByDate->setDate(r.PrintSellByDate.date());
    dtPrintSellByTime->setTime(r.PrintSellByDate.time());
    dtPrintUseByDate->setDate(r.PrintUseByDate.date());
    dtPrintUseByTime->setTime(r.PrintUseByDate.time());
    dtSpecialPriceStartDate->setDate(r.SpecialPriceStartdate.date());
    dtSpecialPriceStartTime->setTime(r.SpecialPriceStartdate.time());
    dtSpecialPriceEndDate->setDate(r.SpecialPriceenddate.date());
    dtSpecialPriceEndTime->setTime(r.SpecialPriceenddate.time());
    chkChangePriceFlag->setChecked(r.ChangePriceFlag == 1);
    chkDiscountFlag->setChecked(r.DiscountFlag == 1);
}

// Copies a stored record into the controls. Values that a control can't represent are mapped to
// something it can show, see the two helpers.
void TFrmPluInfoInput::FillFromRecord(const PluRecord &r)
{
    // An index outside the list, such as 7 in a list of 3, selects nothing and leaves the text
    // empty instead of showing a wrong item.
    auto setIndex = [](QComboBox *c, int index) {
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        if (c->currentIndex() < 0)
            c->setEditText(QString());
    };
    // A QDateEdit can't be empty and ignores an invalid date, which would leave the previous day
    // standing. A missing value is therefore shown as 1899-12-30 00:00, and an untouched field
    // hands that day on when saving.
    auto setDate = [](QDateEdit *d, QTimeEdit *t, const QDateTime &v) {
        d->setDate(v.isValid() ? v.date() : QDate(1899, 12, 30));
        t->setTime(v.isValid() ? v.time() : QTime(0, 0));
    };
    edtPluNr->setText(QString::number(r.PluNr));
    edtEAN->setText(r.EAN);
    edtName1->setText(r.Name1);
    edtName2->setText(r.Name2);
    edtDepartmentNr->setText(QString::number(r.DepartmentNr));
    edtGroupNr->setText(QString::number(r.GroupNr));
    edtCountUnit->setText(r.CountUnit);
    edtUnitPrice1->setText(products::data::priceText(r.UnitPrice1));
    edtUnitPrice2->setText(products::data::priceText(r.UnitPrice2));
    edtSpecialPrice->setText(products::data::priceText(r.SpecialPrice));
    edtFixWeight->setText(QString::number(r.FixWeight));
    edtBarcodeNr->setText(QString::number(r.BarcodeNr));
    edtTareNr->setText(QString::number(r.TareNr));
    edtExtractTextNr->setText(QString::number(r.ExtractTextNr));
    edtNFNr->setText(QString::number(r.NFNr));
    edtLabelNr1->setText(QString::number(r.LabelNr1));
    edtLabelNr2->setText(QString::number(r.LabelNr2));
    edtLabelNr3->setText(QString::number(r.LabelNr3));
    edtGraphic1->setText(QString::number(r.Graphic1));
    edtGraphic2->setText(QString::number(r.Graphic2));
    edtGraphic3->setText(QString::number(r.Graphic3));
    edtPrintPacketDateOffset->setText(QString::number(r.PrintPacketDateOffset));
    edtPrintSellByDateOffset->setText(QString::number(r.PrintSellByDateOffset));
    edtPrintUseByDateOffset->setText(QString::number(r.PrintUseByDateOffset));
    setIndex(cboPluType, r.PluType);
    setIndex(cboPrintPacketDateFlag, r.PrintPacketDateFlag);
    setIndex(cboPrintPacketDateType, r.PrintPacketDateType);
    setIndex(cboPrintSellByDateFlag, r.PrintSellByDateFlag);
    setIndex(cboPrintSellByDateType, r.PrintSellByDateType);
    setIndex(cboPrintUseByDateFlag, r.PrintUseByDateFlag);
    setIndex(cboPrintUseByDateType, r.PrintUseByDateType);
    // Only type 0 has a choice of weight unit. This comes after setting cboPluType, whose change
    // signal may already have switched the combo; the signal does not fire when the text stays the
    // same, so the state is set here in any case.
    if (r.PluType != 0) {
        cboWeightUnitType->setCurrentIndex(0);
        cboWeightUnitType->setEnabled(false);
    } else {
        setIndex(cboWeightUnitType, r.WeightUnitFlag);
        cboWeightUnitType->setEnabled(true);
    }
    setDate(dtPrintPacketDate, dtPrintPacketTime, r.PrintPacketDate);
    setDate(dtPrintSellByDate, dtPrintSellByTime, r.PrintSellByDate);
    setDate(dtPrintUseByDate, dtPrintUseByTime, r.PrintUseByDate);
    setDate(dtSpecialPriceStartDate, dtSpecialPriceStartTime, r.SpecialPriceStartdate);
    setDate(dtSpecialPriceEndDate, dtSpecialPriceEndTime, r.SpecialPriceenddate);
    // Just the value 1 counts as ticked. Any other stored value shows as unticked and is written
    // back as 0 on saving.
    chkChangePriceFlag->setChecked(r.ChangePriceFlag == 1);
    chkDiscountFlag->setChecked(r.DiscountFlag == 1);
    chkSpecialPriceFlag->setChecked(r.SpecialPriceFlag == 1);
    chkTraceablityPrintFlag->setChecked(r.TraceablityPrintFlag == 1);
}

// Moves to the next item and wraps around: in a list of 4, index 3 goes back to 0. The position is
// found from the text, because an editable combo can hold typed text that does not belong to its
// current index. Text that matches no item gives -1 and leads to the first item. It is static, and
// the batch modification window uses it too.
void TFrmPluInfoInput::StepCombo(QComboBox *combo)
{
    const int i = combo->findText(combo->currentText().trimmed(),
                                  Qt::MatchFixedString | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(i >= 0 && i + 1 < combo->count() ? i + 1 : 0);
}

bool TFrmPluInfoInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *combo =
                    qobject_cast<QComboBox *>(watched->property("combo").value<QObject *>())) {
            StepCombo(combo);
            // The text change may already have run this through the signal. A second run does no
            // harm, as it only derives the enabled state from the text again.
            if (combo == cboPluType)
                cboPluTypeChange();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && isVisible() && !m_checkingPrice) {
        // Leaving the field means moving to another control of this dialog. The window losing
        // the focus (to the message box of the check itself, to another program) is no exit,
        // or every box would bring a second one. "返回" closes without a check, and "保存"
        // checks every field itself under its own label.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt has already moved the focus when it sends FocusOut, so this is the control being
        // entered, not the one being left.
        const QWidget *next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && next != btnCancel && next != btnSave) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                edtUnitPrice1Exit(edit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Serves all three price fields, not just the first. The second argument is false for
// edtUnitPrice1 alone, the same choice that btnSaveClick makes for each price.
void TFrmPluInfoInput::edtUnitPrice1Exit(QLineEdit *edit)
{
    // The value is not kept; the check only tells the user early.
    double value = 0;
    // While the check runs, eventFilter ignores further focus losses, so its message box can't
    // start another check. The old value comes back on every way out of the method.
    const QScopedValueRollback<bool> checking(m_checkingPrice, true);
    CheckFloatEdit(edit, edit != edtUnitPrice1, value, 0, products::data::MaxPrice,
                   QStringLiteral("当前"));
}

// Compares the text with the first item instead of asking for the index, since the text may have
// been typed. The weight unit keeps its selection while disabled; the save writes 0 for the other
// types regardless.
void TFrmPluInfoInput::cboPluTypeChange()
{
    cboWeightUnitType->setEnabled(cboPluType->currentText().trimmed()
                                  == products::data::pluTypeItems().value(0));
}

// The checks run from top to bottom and the first failure ends the save, so the order of the
// blocks decides which error the user sees first. Nothing is written until all of them have
// passed.
void TFrmPluInfoInput::btnSaveClick()
{
    PluRecord r;
    // toLongLong gives 0 for a text that is not a number, so FileNrText must hold the number of
    // the data file by now.
    r.FileNr = FileNrText.toLongLong();
    if (!CheckIntEdit(edtPluNr, false, r.PluNr, 1, exchange::MaxPluNr, QStringLiteral("商品编号")))
        return;
    QSqlQuery q(m_dm.conn);
    // A PLU number may occur once within a data file. "id <> ?" leaves out the row being modified,
    // which would otherwise be reported as its own duplicate. The test comes early, before the
    // rest of the form is checked.
    q.prepare(QStringLiteral("select 1 from pluinfo where filenr = ? and plunr = ? and id <> ?"));
    q.addBindValue(r.FileNr);
    q.addBindValue(r.PluNr);
    q.addBindValue(EditId);
    if (!q.exec())
        return ShowDbError(q.lastError());
    if (q.next()) {
        edtPluNr->setFocus();
        msg::show(QStringLiteral("商品编号已经存在,请在检查后重试!"), msg::Caption, msg::InfoBox);
        return;
    }
    r.EAN = apostrophes(edtEAN->text().trimmed());
    r.Name1 = CheckTextEdit(edtName1, QStringLiteral("商品名称"));
    // An empty result ends the save, so a record always has a first name. The second name may stay
    // empty.
    if (r.Name1.isEmpty())
        return;
    r.Name1 = apostrophes(r.Name1);
    r.Name2 = apostrophes(edtName2->text().trimmed());
    if (!CheckComboItem(cboPluType, r.PluType, QStringLiteral("商品类型")))
        return;
    if (!CheckPriceEdit(edtUnitPrice1, false, r.UnitPrice1, products::data::MaxPrice,
                        m_dm.UnitPriceDotNum, QStringLiteral("单价")))
        return;
    // Types other than 0 are stored with unit 0, and the short circuit skips the check of the
    // combo, which is disabled for them.
    r.WeightUnitFlag = 0;
    if (r.PluType == 0
        && !CheckComboItem(cboWeightUnitType, r.WeightUnitFlag, QStringLiteral("计重商品计价单位")))
        return;
    if (!CheckPriceEdit(edtUnitPrice2, true, r.UnitPrice2, products::data::MaxPrice,
                        m_dm.UnitPriceDotNum, QStringLiteral("第二单价")))
        return;
    // One table line for each number field: the control, the place in r that receives the value,
    // the range and the label for the check. A new field needs only a further line.
    struct IntField
    {
        QLineEdit *edit;
        int *value;
        int low, high;
        const char *label;
    };
    const IntField firstInts[] = {
        { edtFixWeight, &r.FixWeight, 0, products::data::MaxFixWeight, "固定重量" },
        { edtBarcodeNr, &r.BarcodeNr, 0, products::data::MaxReference, "条码号" },
        { edtTareNr, &r.TareNr, 0, products::data::MaxReference, "皮重号" },
    };
    // The labels are char pointers to UTF-8 text, so they need fromUtf8; reading them as Latin-1
    // would garble the Chinese characters. The value true lets the same call serve every field in
    // the table, unlike the PLU number above, which passes false.
    for (const IntField &f : firstInts)
        if (!CheckIntEdit(f.edit, true, *f.value, f.low, f.high, QString::fromUtf8(f.label)))
            return;
    r.CountUnit = edtCountUnit->text().trimmed();
    const IntField references[] = {
        { edtExtractTextNr, &r.ExtractTextNr, 0, products::data::MaxReference, "附加信息号" },
        { edtNFNr, &r.NFNr, 0, products::data::MaxReference, "成份编号" },
        { edtDepartmentNr, &r.DepartmentNr, 0, products::data::MaxReference, "部门号" },
        { edtGroupNr, &r.GroupNr, 0, products::data::MaxReference, "组号" },
        { edtLabelNr1, &r.LabelNr1, 0, products::data::MaxReference, "第一标签号" },
        { edtLabelNr2, &r.LabelNr2, 0, products::data::MaxReference, "第二标签号" },
        { edtLabelNr3, &r.LabelNr3, 0, products::data::MaxReference, "第三标签号" },
        { edtGraphic1, &r.Graphic1, 0, products::data::MaxReference, "第一图片号" },
        { edtGraphic2, &r.Graphic2, 0, products::data::MaxReference, "第二图片号" },
        { edtGraphic3, &r.Graphic3, 0, products::data::MaxReference, "第三图片号" },
    };
    for (const IntField &f : references)
        if (!CheckIntEdit(f.edit, true, *f.value, f.low, f.high, QString::fromUtf8(f.label)))
            return;
    // Combines the two controls of a date field: the date is passed with midnight, the time on the
    // fixed day 2000-01-01, which is only a carrier.
    auto joined = [](QDateEdit *d, QTimeEdit *t) {
        return JoinDateTime(QDateTime(d->date(), QTime(0, 0)),
                            QDateTime(QDate(2000, 1, 1), t->time()));
    };
    // The conditions are joined with ||, so the first check that fails skips those after it. Of
    // the three offsets only this one has a negative lower bound; the other two start at 0.
    if (!CheckComboItem(cboPrintPacketDateFlag, r.PrintPacketDateFlag,
                        QStringLiteral("包装日期打印"))
        || !CheckComboItem(cboPrintPacketDateType, r.PrintPacketDateType,
                           QStringLiteral("包装日期类型"))
        || !CheckIntEdit(edtPrintPacketDateOffset, true, r.PrintPacketDateOffset,
                         -products::data::MaxDays, products::data::MaxDays,
                         QStringLiteral("包装日期偏移天数")))
        return;
    r.PrintPacketDate = joined(dtPrintPacketDate, dtPrintPacketTime);
    if (!CheckComboItem(cboPrintSellByDateFlag, r.PrintSellByDateFlag,
                        QStringLiteral("保质日期打印"))
        || !CheckComboItem(cboPrintSellByDateType, r.PrintSellByDateType,
                           QStringLiteral("保质日期类型"))
        || !CheckIntEdit(edtPrintSellByDateOffset, true, r.PrintSellByDateOffset, 0,
                         products::data::MaxDays, QStringLiteral("保质日期偏移天数")))
        return;
    r.PrintSellByDate = joined(dtPrintSellByDate, dtPrintSellByTime);
    if (!CheckComboItem(cboPrintUseByDateFlag, r.PrintUseByDateFlag, QStringLiteral("推荐日期打印"))
        || !CheckComboItem(cboPrintUseByDateType, r.PrintUseByDateType,
                           QStringLiteral("推荐日期类型"))
        || !CheckIntEdit(edtPrintUseByDateOffset, true, r.PrintUseByDateOffset, 0,
                         products::data::MaxDays, QStringLiteral("推荐日期偏移天数")))
        return;
    r.PrintUseByDate = joined(dtPrintUseByDate, dtPrintUseByTime);
    r.SpecialPriceStartdate = joined(dtSpecialPriceStartDate, dtSpecialPriceStartTime);
    r.SpecialPriceenddate = joined(dtSpecialPriceEndDate, dtSpecialPriceEndTime);
    if (!CheckPriceEdit(edtSpecialPrice, true, r.SpecialPrice, products::data::MaxPrice,
                        m_dm.UnitPriceDotNum, QStringLiteral("特价")))
        return;
    r.ChangePriceFlag = chkChangePriceFlag->isChecked() ? 1 : 0;
    r.DiscountFlag = chkDiscountFlag->isChecked() ? 1 : 0;
    r.SpecialPriceFlag = chkSpecialPriceFlag->isChecked() ? 1 : 0;
    r.TraceablityPrintFlag = chkTraceablityPrintFlag->isChecked() ? 1 : 0;

    // The same r serves both branches; they differ in the columns they write and in what happens
    // to the window afterwards.
    if (EditMode == 1) {
        // Columns 1 to 42: the last-change column stays without a value.
        q.prepare(products::data::insertSql(exchange::ColChangeUnitPriceType)
                  + QStringLiteral(" returning id"));
        products::data::bindColumns(q, r, exchange::ColFileNr, exchange::ColWeightUnitFlag);
        // next() has to step onto the returned row before value(0) can be read.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        // Sent before the form is prepared for the next entry, once for each record added while
        // the window stays open.
        emit saved(q.value(0).toInt());
        // The field holds 8 digits: after the last number there is none to propose, and the
        // next save asks for one.
        if (r.PluNr < exchange::MaxPluNr)
            edtPluNr->setText(QString::number(r.PluNr + 1));
        else
            edtPluNr->clear();
        // Only the two names and the additional text number are emptied. Prices, types, dates and
        // the other fields remain as a template for the next record.
        edtName1->clear();
        edtName2->clear();
        edtExtractTextNr->clear();
        edtPluNr->setFocus();
        return;
    }
    // Columns 3 to 42 of the row itself; its file, PLU number and last-change stay.
    QString set;
    // Builds "column = ?" for each column in the range, with a comma before all but the first.
    // Columns 3 to 42 give 40 placeholders, and the id is number 41.
    for (int c = exchange::ColEAN; c <= exchange::ColWeightUnitFlag; ++c)
        set += (c > exchange::ColEAN ? QStringLiteral(", ") : QString())
                + QLatin1String(exchange::ColumnNames[std::size_t(c)]) + QStringLiteral(" = ?");
    q.prepare(QStringLiteral("update pluinfo set ") + set + QStringLiteral(" where id = ?"));
    // The range must be the same as in the loop above, because values meet their placeholders by
    // position alone. The id is added last, for "where id = ?".
    products::data::bindColumns(q, r, exchange::ColEAN, exchange::ColWeightUnitFlag);
    q.addBindValue(EditId);
    // The message says the record has been lost, for the case that the row is gone by now. On
    // failure the window stays open and saved is not sent.
    if (!ExecRowUpdate(q, QStringLiteral("当前商品信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId);
    accept();
}
