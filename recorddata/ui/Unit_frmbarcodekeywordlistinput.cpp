/*
 * Edits one snippet of barcodekeywordlist and helps to compose its text from a keyword and
 * options. FormShow loads the keywords from barcodesyskeyword, which SeedSystemKeywords fills when
 * needed. The chosen keyword's type decides which option rows are shown, and
 * BuildKeywordExpression turns keyword and options into a $D(...) text in the read-only edtKeyStr.
 * The insert button copies that text into the snippet; saving stores the description and the
 * snippet, not the options. While code fills the widgets, m_suspended keeps the builder from
 * running.
 */
#include "recorddata/ui/Unit_frmbarcodekeywordlistinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "recorddata/ui/SeedRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

namespace {

using msg::InfoBox;

// The index serves as row id and as sort order, type selects entry type - 1 of Types, and source
// is the word that follows "$D(" in the expression.
struct SysKeyword
{
    int index;
    const char *name;
    int type;
    const char *source;
};

// For example 单价 has type 8, so Types[7] offers length, shift, smallest unit and data unit. The
// rows are written only when the table is seeded, so an edit here does not reach a table that is
// already filled. The first entry has to keep type 1, because FormShow opens with the options of
// that type.
const SysKeyword SysKeywords[] = {
    { 1, "组号", 1, "TransactionItemGroupID" },
    { 2, "部门号", 1, "TransactionDepartmentID" },
    { 3, "类号", 1, "ItemCategoryID" },
    { 4, "秤号", 1, "DeviceID" },
    { 5, "店号", 1, "DeviceStoreID" },
    { 6, "操作员号", 1, "TransactionOperatorID" },
    { 7, "PLU号", 1, "TransactionItemID" },
    { 8, "保质天数/小时", 1, "OffsetSellBy" },
    { 9, "推荐天数/小时", 1, "OffsetBestBefore" },
    { 10, "流水号", 1, "TransactionID" },
    { 11, "流水子号", 1, "RegistrationSNo" },
    { 12, "交易数量", 1, "TicketItemCount" },
    { 13, "组名", 2, "ItemGroupDescription" },
    { 14, "部门名", 2, "DeviceDepartmentDescription" },
    { 15, "类名", 2, "ItemCategoryDescription" },
    { 16, "秤名", 2, "DeviceName" },
    { 17, "店名", 2, "DeviceStoreName" },
    { 18, "操作员名", 2, "TransactionOperatorName" },
    { 19, "第一品名", 2, "ItemDescription" },
    { 20, "第二品名", 2, "ItemShortDescription" },
    { 21, "追溯码描述", 2, "TraceData-Index0-HeaderRemark" },
    { 22, "追溯码助记符", 2, "ShortCode" },
    { 23, "追溯码", 2, "LotNumber" },
    { 24, "附加信息", 2, "DescriptionText-TypeExtraText" },
    { 25, "店明细信息", 2, "DescriptionText-TypeBranchText" },
    { 26, "PLU来源标识", 2, "PluSource" },
    { 27, "变价标识", 2, "PriceChangeIndicator" },
    { 28, "大货物标识", 2, "LargeSalesIndicator" },
    { 29, "货号", 3, "ItemUAN" },
    { 30, "嵌入条码", 4, "Barcode" },
    { 31, "当前日期/时间", 5, "TransactionDate" },
    { 32, "包装日期", 5, "DateWrapping" },
    { 33, "保质日期/时间", 5, "DateSellBy" },
    { 34, "推荐日期/时间", 5, "DateBestBefore" },
    { 35, "净重", 6, "TransactionNetWeight" },
    { 36, "毛重", 6, "TransactionGrossWeight" },
    { 37, "皮重", 6, "TransactionTareWeight" },
    { 38, "数量", 6, "TransactionItemCount" },
    { 39, "小计总重量", 6, "TicketTotalWeight" },
    { 40, "固定重量", 6, "FixedQuantity" },
    { 41, "总价", 6, "TransactionTotalPrice" },
    { 42, "原总价", 6, "TransactionTotalAmount" },
    { 43, "小计总价", 6, "TicketTotalPrice" },
    { 44, "原小计总价", 6, "TicketTotalAmount" },
    { 45, "净重单位", 7, "UnitMainWeight" },
    { 46, "货币符号", 7, "UnitCurrencyPriceSymbol" },
    { 47, "单价", 8, "TransactionUnitPrice" },
    { 48, "原单价", 8, "TransactionBasePrice" },
    { 49, "单价（单位）", 9, "UnitBasePriceSymbol" },
    { 50, "校验位", 10, "Checksum" },
};

// Per type: its name and the option rows it offers (length, alignment, shift, smallest unit,
// data unit, time format, embedded barcode, check digit).
struct TypeOptions
{
    const char *name;
    // ShowKeywordOptions uses one index for this array and for m_rows, so the order here must
    // agree with the Row values.
    bool rows[8];
};
const TypeOptions Types[10] = {
    { "数值类型", { true, false, false, false, false, false, false, false } },
    { "文本类型", { true, true, false, false, false, false, false, false } },
    { "货号类型", { true, true, true, false, false, false, false, false } },
    { "条码类型", { false, false, false, false, false, false, true, false } },
    { "日期时间类型", { false, false, false, false, false, true, false, false } },
    { "总价/重量类型", { true, false, true, true, false, false, false, false } },
    { "总价/重量单位类型", { true, true, false, true, false, false, false, false } },
    { "单价类型", { true, false, true, true, true, false, false, false } },
    { "单价单位类型", { true, true, false, false, true, false, false, false } },
    { "校验位类型", { false, false, false, false, false, false, false, true } },
};

// The item index of a choice list's text; -1 when the text is none of its items.
int itemOf(const QComboBox *box)
{
    // Goes by the text, since a typed text can differ from the item that currentIndex() still
    // points to. Of two equal items the first is found.
    return box->findText(box->currentText(), Qt::MatchExactly);
}

// An integer field; nullopt when the text is none.
std::optional<int> integerOf(const QLineEdit *edit)
{
    // Blanks around the number are accepted; an empty field, letters or a number too large for int
    // give nullopt. A negative number passes, so the callers test the range.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

using form::choice;

// A memo of at most `limit` characters, as a line edit's limit would keep it.
void limitMemo(QPlainTextEdit *memo, int limit)
{
    // The lambda outlives this call and therefore copies memo and limit. Ten characters pasted at
    // the start of a text of 125 with limit 128 make 135: the last 7 are cut and the caret goes
    // back to 10. setPlainText raises textChanged again, but the nested call finds the length
    // within the limit and returns.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
        const QString text = memo->toPlainText();
        if (text.size() <= limit)
            return;
        const int pos = memo->textCursor().position();
        memo->setPlainText(text.left(limit));
        QTextCursor c = memo->textCursor();
        c.setPosition(std::min(pos, limit));
        memo->setTextCursor(c);
    });
}

} // namespace

bool TFrmBarcodeKeywordListInput::SeedSystemKeywords(TDM &dm)
{
    QSqlDatabase db = dm.conn;
    QSqlQuery q(db);
    // One row that meets the condition is enough to leave the table as it is, so a partly filled
    // table is not completed.
    if (!q.exec(QStringLiteral("select 1 from barcodesyskeyword where keywordname <> '' limit 1")))
        return false;
    if (q.next())
        return true;
    return SeedRows(dm, "barcodesyskeyword", [](QSqlQuery &insert) {
        // Runs before the inserts so that the rows it clears cannot hold one of the ids 1 to 50
        // used below.
        if (!insert.exec(QStringLiteral("delete from barcodesyskeyword where keywordname = ''")))
            return false;
        insert.prepare(QStringLiteral("insert into barcodesyskeyword (id, keywordindex, "
                                      "keywordname, keywordtype, keyworddatasource) "
                                      "values (?, ?, ?, ?, ?)"));
        for (const SysKeyword &k : SysKeywords) {
            insert.addBindValue(k.index);
            insert.addBindValue(k.index);
            insert.addBindValue(QString::fromUtf8(k.name));
            insert.addBindValue(k.type);
            insert.addBindValue(QLatin1String(k.source));
            if (!insert.exec())
                return false;
        }
        return true;
    });
}

TFrmBarcodeKeywordListInput::TFrmBarcodeKeywordListInput(TDM &dm, QWidget *parent)
    : QDialog(parent),
      m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBarcodeKeywordListInput"));
    setWindowTitle(QStringLiteral("常用格式信息录入"));
    edtKeywordDesc = form::edit(this, "edtKeywordDesc", 32);
    edtKeyword = form::named(new QPlainTextEdit(this), "edtKeyword");
    limitMemo(edtKeyword, 128);
    cboSysKeyword = choice(this, "cboSysKeyword", {});
    // cboType and cboKeywordds stay hidden. They hold the type and the source of the keyword at
    // the same index in cboSysKeyword.
    cboType = form::combo(this, "cboType");
    cboType->hide();
    cboKeywordds = form::combo(this, "cboKeywordds");
    cboKeywordds->hide();
    lblSysKeywordType = form::label(this, "lblSysKeywordType", QString());

    chkDigits = form::check(this, "chkDigits", QStringLiteral("数据长度"));
    edtDigits = form::edit(this, "edtDigits", 3);
    chkAlign = form::check(this, "chkAlign", QStringLiteral("对齐方式"));
    cboAlign = choice(this, "cboAlign", { QStringLiteral("左对齐"), QStringLiteral("右对齐") });
    chkShift = form::check(this, "chkShift", QStringLiteral("数据移位"));
    cboShift = choice(this, "cboShift", { QStringLiteral("左移"), QStringLiteral("右移") });
    edtShift = form::edit(this, "edtShift", 2);
    chkBaseUnit =
            form::check(this, "chkBaseUnit", QStringLiteral("使用最小单位(重量:克，单价:分)"));
    chkRealUnit = form::check(this, "chkRealUnit", QStringLiteral("数据单位"));
    cboRealUnit = choice(this, "cboRealUnit",
                         { QStringLiteral("/g"), QStringLiteral("/100g"), QStringLiteral("/250g"),
                           QStringLiteral("/500g"), QStringLiteral("/kg") });
    cboRealUnit->setCurrentIndex(1);
    chkDateTimeFmt = form::check(this, "chkDateTimeFmt", QStringLiteral("时间格式"));
    edtDateTime = form::edit(this, "edtDateTime", 32);
    chkBarcode = form::check(this, "chkBarcode", QStringLiteral("嵌入条码"));
    cboBarcodeType = choice(this, "cboBarcodeType",
                            { QStringLiteral("条码号"), QStringLiteral("条码格式") });
    edtBarcodeIndex = form::edit(this, "edtBarcodeIndex", 3);
    edtBarcodeText = form::edit(this, "edtBarcodeText", 32);
    chkCheckSum = form::check(this, "chkCheckSum", QStringLiteral("校验位"));
    cboCheckSumType =
            choice(this, "cboCheckSumType", { QStringLiteral("正校验"), QStringLiteral("反校验") });
    edtCheckSumStart = form::edit(this, "edtCheckSumStart", 3);
    edtCheckSumTo = form::edit(this, "edtCheckSumTo", 3);
    edtKeyStr = form::edit(this, "edtKeyStr");
    edtKeyStr->setReadOnly(true);
    btnInsert = form::button(this, "btnInsert", QStringLiteral("插入"));

    // Adding a widget to the layout makes w its parent, so hiding w hides the whole option row.
    const auto row = [this](std::initializer_list<QWidget *> widgets) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *x : widgets)
            h->addWidget(x);
        h->addStretch();
        return w;
    };
    // The range has a container of its own because it is switched separately inside the check
    // digit row, and it must exist before that row is built.
    m_checkRange = row({ form::label(this, "lblCheckSumRange", QStringLiteral("校验范围")),
                         edtCheckSumStart, edtCheckSumTo });
    m_rows[Digits] = row({ chkDigits, edtDigits });
    m_rows[Align] = row({ chkAlign, cboAlign });
    m_rows[Shift] = row({ chkShift, cboShift, edtShift });
    m_rows[BaseUnit] = row({ chkBaseUnit });
    m_rows[RealUnit] = row({ chkRealUnit, cboRealUnit });
    m_rows[DateTimeFmt] = row({ chkDateTimeFmt, edtDateTime });
    m_rows[Barcode] = row({ chkBarcode, cboBarcodeType, edtBarcodeIndex, edtBarcodeText });
    m_rows[CheckSum] = row({ chkCheckSum, cboCheckSumType, m_checkRange });

    auto *builder = form::named(new QGroupBox(QStringLiteral("自定义可选项"), this), "grpOptions");
    auto *options = new QVBoxLayout(builder);
    options->addWidget(row({ cboSysKeyword, lblSysKeywordType }));
    // The rows appear in array order, so the Row values also set the order on the screen.
    for (QWidget *w : m_rows)
        options->addWidget(w);
    options->addWidget(row({ edtKeyStr, btnInsert }));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("格式描述"), edtKeywordDesc);
    fields->addRow(QStringLiteral("格式内容"), edtKeyword);
    fields->addRow(builder);
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;

    connect(btnSave, &QPushButton::clicked, this, &TFrmBarcodeKeywordListInput::btnSaveClick);
    connect(btnInsert, &QPushButton::clicked, this, &TFrmBarcodeKeywordListInput::btnInsertClick);
    // A keyword can be picked from the list or typed, hence two signals. Neither follows from
    // setCurrentIndex(), so FormShow has to set the options itself.
    connect(cboSysKeyword, &QComboBox::activated, this,
            &TFrmBarcodeKeywordListInput::cboSysKeywordChange);
    connect(cboSysKeyword->lineEdit(), &QLineEdit::editingFinished, this,
            &TFrmBarcodeKeywordListInput::cboSysKeywordChange);
    connect(cboBarcodeType, &QComboBox::currentTextChanged, this,
            &TFrmBarcodeKeywordListInput::cboBarcodeTypeChange);
    // The check boxes use clicked, which setChecked() does not raise. The textChanged and
    // currentTextChanged signals also follow from changes made by code, and m_suspended is there
    // for those.
    const auto build = [this] { BuildKeywordExpression(); };
    for (QCheckBox *b : { chkDigits, chkAlign, chkShift, chkBaseUnit, chkRealUnit, chkDateTimeFmt,
                          chkBarcode, chkCheckSum })
        connect(b, &QCheckBox::clicked, this, build);
    for (QLineEdit *e : { edtDigits, edtShift, edtDateTime, edtBarcodeIndex, edtBarcodeText,
                          edtCheckSumStart, edtCheckSumTo })
        connect(e, &QLineEdit::textChanged, this, build);
    for (QComboBox *c : { cboShift, cboAlign, cboRealUnit, cboCheckSumType })
        connect(c, &QComboBox::currentTextChanged, this, build);
}

void TFrmBarcodeKeywordListInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmBarcodeKeywordListInput::FormShow()
{
    // Clearing the edits raises textChanged, and without the flag the builder would run on each of
    // them while the keyword lists are still being filled.
    m_suspended = true;
    for (QLineEdit *e : { edtDigits, edtShift, edtDateTime, edtBarcodeIndex, edtBarcodeText,
                          edtCheckSumStart, edtCheckSumTo })
        e->clear();
    for (QCheckBox *b : { chkDigits, chkAlign, chkShift, chkBaseUnit, chkRealUnit, chkDateTimeFmt,
                          chkBarcode, chkCheckSum })
        b->setChecked(false);
    if (EditMode == 1) {
        edtKeywordDesc->clear();
        edtKeyword->clear();
        edtKeywordDesc->setFocus();
    } else {
        edtKeywordDesc->setEnabled(false); // the key cannot change
    }
    cboSysKeyword->clear();
    cboType->clear();
    cboKeywordds->clear();
    // When seeding or the query fails, the lists stay empty; the builder then stops at the empty
    // source and leaves edtKeyStr as it is.
    if (SeedSystemKeywords(m_dm)) {
        QSqlQuery q(m_dm.conn);
        if (q.exec(QStringLiteral("select keywordname, keywordtype, keyworddatasource from "
                                  "barcodesyskeyword where keywordname <> '' "
                                  "order by keywordindex"))) {
            while (q.next()) {
                // Each row adds one item to all three lists, even for a null value, so that equal
                // indexes belong together.
                cboSysKeyword->addItem(q.value(0).toString());
                cboType->addItem(q.value(1).toString());
                cboKeywordds->addItem(q.value(2).toString());
            }
        }
    }
    cboSysKeyword->setCurrentIndex(0);
    cboType->setCurrentIndex(0);
    cboKeywordds->setCurrentIndex(0);
    // Fits the first keyword as long as the row with the lowest keywordindex has type 1, as 组号
    // has.
    ShowKeywordOptions(1);
    // Has to be released before the build, which would otherwise return at once.
    m_suspended = false;
    BuildKeywordExpression();
}

void TFrmBarcodeKeywordListInput::cboSysKeywordChange()
{
    const int index = itemOf(cboSysKeyword);
    if (index < 0) {
        cboSysKeyword->setFocus();
        msg::show(QStringLiteral("请从列表中选择合适的条码格式！"), msg::Caption, InfoBox);
        return;
    }
    // The hidden lists must follow before the type is read. With the default rows 净重 is item 34,
    // which gives type 6, the source TransactionNetWeight and the options of Types[5].
    cboType->setCurrentIndex(index);
    cboKeywordds->setCurrentIndex(index);
    bool ok = false;
    const int type = cboType->currentText().toInt(&ok);
    if (!ok || type < 1 || type > 10) {
        cboSysKeyword->setFocus();
        msg::show(QStringLiteral("条码格式中类型错误！"), msg::Caption, InfoBox);
        return;
    }
    ShowKeywordOptions(type);
    BuildKeywordExpression();
}

void TFrmBarcodeKeywordListInput::cboBarcodeTypeChange()
{
    if (itemOf(cboBarcodeType) < 0) {
        cboBarcodeType->setCurrentIndex(0); // comes back here with "条码号"
        return;
    }
    // One of the two edits is shown at a time: the number for item 0, the format text for item 1.
    const bool byNumber = cboBarcodeType->currentIndex() == 0;
    edtBarcodeIndex->setVisible(byNumber);
    edtBarcodeText->setVisible(!byNumber);
    BuildKeywordExpression();
}

void TFrmBarcodeKeywordListInput::ShowKeywordOptions(int type)
{
    if (type < 1 || type > 10)
        return;
    const TypeOptions &t = Types[type - 1];
    lblSysKeywordType->setText(QString::fromUtf8(t.name));
    for (int r = 0; r < RowCount; ++r)
        m_rows[r]->setVisible(t.rows[r]);
    // Resetting the combo can call cboBarcodeTypeChange and through it the builder, before the
    // rows are settled. The old value is put back instead of false, because FormShow calls this
    // with the flag set and needs it to stay set. Both callers build the expression afterwards.
    const bool was = m_suspended;
    m_suspended = true;
    cboBarcodeType->setCurrentIndex(0);
    m_suspended = was;
    // The combo raises no signal when it already stood at item 0, so the two edits are set here as
    // well.
    edtBarcodeIndex->setVisible(type == 4);
    edtBarcodeText->setVisible(false);
    m_checkRange->setVisible(type == 10);
    adjustSize();
}

bool TFrmBarcodeKeywordListInput::counts(Row row, const QCheckBox *box) const
{
    // A tick survives when another keyword hides its row, and it must not count then. isHidden()
    // gives the row's own state, whereas isVisible() would also be false while a parent is not
    // shown.
    return box->isChecked() && !m_rows[row]->isHidden();
}

void TFrmBarcodeKeywordListInput::BuildKeywordExpression()
{
    if (m_suspended)
        return;
    // An empty source leaves the previous expression in edtKeyStr.
    const QString source = cboKeywordds->currentText().trimmed();
    if (source.isEmpty())
        return;
    // For example 单价 with length 6, left shift 2 and unit /kg gives $D(TransactionUnitPrice -l 6
    // -sl 2 -UoM kg). A ticked option whose value does not parse or is out of range is left out
    // without a message.
    QString e = QStringLiteral("$D(") + source;
    if (counts(Digits, chkDigits)) {
        if (const auto n = integerOf(edtDigits); n && *n >= 0)
            e += QStringLiteral(" -l ") + QString::number(*n);
    }
    if (counts(Align, chkAlign)) {
        const int a = itemOf(cboAlign);
        if (a == 0)
            e += QStringLiteral(" -ju l");
        else if (a == 1)
            e += QStringLiteral(" -ju r");
    }
    if (counts(Shift, chkShift)) {
        const int s = itemOf(cboShift);
        const auto n = integerOf(edtShift);
        // Needs both a direction from the list and a number; 0 is accepted, a negative number
        // drops the option.
        if (s >= 0 && n && *n >= 0)
            e += (s == 0 ? QStringLiteral(" -sl ") : QStringLiteral(" -sr ")) + QString::number(*n);
    }
    if (counts(BaseUnit, chkBaseUnit))
        e += QStringLiteral(" -bu");
    if (counts(RealUnit, chkRealUnit)) {
        // In the order of cboRealUnit's items, as u indexes both: /250g is item 2 and gives 250. A
        // new unit has to go into both lists at the same place.
        static const char *const units[] = { "g", "100", "250", "500", "kg" };
        const int u = itemOf(cboRealUnit);
        if (u >= 0)
            e += QStringLiteral(" -UoM ") + QLatin1String(units[u]);
    }
    if (counts(DateTimeFmt, chkDateTimeFmt)) {
        // Inner blanks go into the expression unquoted. The embedded barcode below uses -f as
        // well, but no entry of Types offers both rows.
        const QString f = edtDateTime->text().trimmed();
        if (!f.isEmpty())
            e += QStringLiteral(" -f ") + f;
    }
    if (counts(Barcode, chkBarcode)) {
        const int kind = itemOf(cboBarcodeType);
        if (kind == 0) {
            // Zero is refused here, unlike for length and shift. Number 2 with the keyword 嵌入条码
            // gives $D(Barcode -id 2).
            if (const auto n = integerOf(edtBarcodeIndex); n && *n > 0)
                e += QStringLiteral(" -id ") + QString::number(*n);
        } else if (kind == 1) {
            const QString f = edtBarcodeText->text().trimmed();
            if (!f.isEmpty())
                e += QStringLiteral(" -f ") + f;
        }
    }
    if (counts(CheckSum, chkCheckSum)) {
        const int kind = itemOf(cboCheckSumType);
        const auto a = integerOf(edtCheckSumStart);
        const auto b = integerOf(edtCheckSumTo);
        // The start is 1 or more and the end not before it: 1 and 12 with 正校验 add " -s 1 -e 12 -t
        // Normal", while 0 and 12 or 5 and 4 add nothing.
        if (kind >= 0 && a && b && *a > 0 && *b >= *a)
            e += QStringLiteral(" -s %1 -e %2 -t ").arg(*a).arg(*b)
                    + (kind == 0 ? QStringLiteral("Normal") : QStringLiteral("reverse"));
    }
    edtKeyStr->setText(e + u')');
}

void TFrmBarcodeKeywordListInput::btnInsertClick()
{
    // Goes in at the caret or replaces the selection, so repeated inserts can join several
    // expressions in one snippet. It raises textChanged, and limitMemo then cuts the text at 128
    // characters.
    edtKeyword->textCursor().insertText(edtKeyStr->text());
}

void TFrmBarcodeKeywordListInput::btnSaveClick()
{
    QString desc = CheckTextEdit(edtKeywordDesc, QStringLiteral("格式描述"));
    if (desc.isEmpty())
        return;
    QString keyword = CheckTextEdit(edtKeyword, QStringLiteral("条码格式"));
    if (keyword.isEmpty())
        return;
    // Done before the lookup, so the description compared is the one that would be stored: a'b is
    // looked up as a’b.
    desc.replace(u'\'', QChar(0x2019));
    keyword.replace(u'\'', QChar(0x2019));
    // EditId leaves the edited row out, so a modify does not collide with its own description. A
    // result without a value ends the save, since it does not show that the description is free.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "barcodekeywordlist", "keyworddesc", desc, EditId);
    if (!taken)
        return;
    if (*taken) {
        edtKeywordDesc->setFocus();
        msg::show(QStringLiteral("条码格式描述已经存在,请在检查后重试!"), msg::Caption, InfoBox);
        return;
    }
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral("insert into barcodekeywordlist (keyword, keyworddesc) "
                                 "values (?, ?) returning id"));
        q.addBindValue(keyword);
        q.addBindValue(desc);
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        // The second argument is true for a new row and false for a changed one. The dialog stays
        // open for the next snippet, with the keyword and options as they were.
        emit saved(q.value(0).toInt(), true);
        edtKeywordDesc->clear();
        edtKeyword->clear();
        edtKeywordDesc->setFocus();
        return;
    }
    // The row the dialog was opened for; its description is locked.
    q.prepare(QStringLiteral("update barcodekeywordlist set keyword = ? where id = ?"));
    q.addBindValue(keyword);
    q.addBindValue(EditId);
    // When the update fails, the dialog stays open with the text, and the list is not told of a
    // change.
    if (!ExecRowUpdate(q, QStringLiteral("当前格式信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
