/*
 * Lets the user enter one row of barcodeinfo, checks it and writes it. The caller sets EditMode
 * and EditId, and for a modify also the fields, before exec(); showEvent then empties number and
 * format only for a new row. btnSaveClick checks the input, inserts or updates, and emits saved
 * with the row id. An insert leaves the dialog open for the next row, an update closes it. The
 * static item lists tie a combo index to the number in the table, and the list screen shows its
 * columns through them too.
 */
#include "recorddata/ui/Unit_frmbarcodeinfoinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "recorddata/ui/Unit_frmbarcodekeywordlist.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

namespace {

constexpr int MaxFormatLength = 500;

// Item i means a shift by i places and item 0 means none: 左移 with count 3 gives 不移位, 左移1位, 左移2位,
// 左移3位.
QStringList shiftItems(const QString &direction, int count)
{
    QStringList items{ QStringLiteral("不移位") };
    for (int i = 1; i <= count; ++i)
        items << direction + QString::number(i) + QStringLiteral("位");
    return items;
}

using form::choice;

} // namespace

const QStringList &TFrmBarcodeInfoInput::TypeItems()
{
    // The table stores the position in this list, so a new item belongs at the end. Moving one
    // would change the meaning of stored rows and of the defaults in
    // TFrmBarcodeInfo::seedDefaults.
    static const QStringList items{ QStringLiteral("EAN8"),    QStringLiteral("EAN13"),
                                    QStringLiteral("ITF25"),   QStringLiteral("CODE128"),
                                    QStringLiteral("EAN13+5"), QStringLiteral("UPC-A"),
                                    QStringLiteral("QR") };
    return items;
}

const QStringList &TFrmBarcodeInfoInput::ArticleShiftItems()
{
    static const QStringList items = shiftItems(QStringLiteral("右移"), 8);
    return items;
}

const QStringList &TFrmBarcodeInfoInput::RightShiftItems()
{
    static const QStringList items = shiftItems(QStringLiteral("右移"), 2);
    return items;
}

const QStringList &TFrmBarcodeInfoInput::QtyShiftItems()
{
    static const QStringList items = shiftItems(QStringLiteral("左移"), 3);
    return items;
}

QString TFrmBarcodeInfoInput::ItemText(const QStringList &items, const QVariant &value)
{
    bool ok = false;
    const int i = value.toInt(&ok);
    // With the three right shift items, 2 shows as 右移2位, while 3 or a text that is no number shows
    // unchanged. The lower bound keeps a negative number from indexing the list.
    return ok && i >= 0 && i < items.size() ? items[i] : value.toString();
}

TFrmBarcodeInfoInput::TFrmBarcodeInfoInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmBarcodeInfoInput"));
    setWindowTitle(QStringLiteral("条码录入"));
    const QString none = QStringLiteral("不移位");
    edtNr = form::edit(this, "edtNr", 2, "[0-9]*");
    cboType = choice(this, "cboType", TypeItems(), QStringLiteral("CODE128"));
    cboArticleShift = choice(this, "cboArticleShift", ArticleShiftItems(), none);
    cboQTYShift = choice(this, "cboQTYShift", QtyShiftItems(), none);
    cboNetShift = choice(this, "cboNetShift", RightShiftItems(), none);
    cboPriceShift = choice(this, "cboPriceShift", RightShiftItems(), none);
    cboTotalPriceShift = choice(this, "cboTotalPriceShift", RightShiftItems(), none);
    edtBarcodeFmt = form::named(new QPlainTextEdit(this), "edtBarcodeFmt");
    btnSelKeyword = form::button(this, "btnSelKeyword", QStringLiteral("选择常用格式插入"));
    Label9 = form::label(
            this, "Label9",
            QStringLiteral("PLU号P；货号A；单价U；净含量Q；总价B；组号W；部门号K；秤号S；"
                           "操作员号O；当前日期D；流水号N；追溯码Z"));
    Label10 = form::label(
            this, "Label10",
            QStringLiteral("QR多品一签打印QR二维码时，多个一维码之间的分隔符：1310表示回车换行，"
                           "1013表示换行回车，13表示回车，10表示换行，根据扫描枪的配置不同，可根据"
                           "实际情况选择"));
    for (QLabel *note : { Label9, Label10 }) {
        note->setStyleSheet(QStringLiteral("color: blue"));
        note->setWordWrap(true);
    }
    // The format text is at most 500 characters, as a line edit's limit would keep it.
    connect(edtBarcodeFmt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = edtBarcodeFmt->toPlainText();
        // setPlainText raises textChanged again, but the nested call finds 500 characters and does
        // nothing. It also moves the caret to the start, hence the saved position: 20 characters
        // pasted at 490 into a text of 495 put the caret at 510, the text is cut from 515 to 500
        // and the caret goes to 500. What is lost is the end of the text, not always what was
        // typed last.
        if (text.size() > MaxFormatLength) {
            QTextCursor c = edtBarcodeFmt->textCursor();
            const int pos = c.position();
            edtBarcodeFmt->setPlainText(text.left(MaxFormatLength));
            c = edtBarcodeFmt->textCursor();
            c.setPosition(std::min(pos, MaxFormatLength));
            edtBarcodeFmt->setTextCursor(c);
        }
    });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("条码编号"), edtNr);
    fields->addRow(QStringLiteral("条码类型"), cboType);
    fields->addRow(QStringLiteral("货号移位"), cboArticleShift);
    fields->addRow(QStringLiteral("数量移位"), cboQTYShift);
    fields->addRow(QStringLiteral("重量移位"), cboNetShift);
    fields->addRow(QStringLiteral("单价移位"), cboPriceShift);
    fields->addRow(QStringLiteral("总价移位"), cboTotalPriceShift);
    fields->addRow(QStringLiteral("条码格式"), edtBarcodeFmt);
    fields->addRow(QString(), btnSelKeyword);
    fields->addRow(Label9);
    fields->addRow(Label10);
    layOutEntry(fields, false);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBarcodeInfoInput::btnSaveClick);
    connect(btnSelKeyword, &QPushButton::clicked, this, &TFrmBarcodeInfoInput::btnSelKeywordClick);
}

void TFrmBarcodeInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A modify must keep what the caller has filled in. The combos are left alone in both modes.
    if (EditMode == 1) {
        edtNr->clear();
        edtBarcodeFmt->clear();
    }
    edtNr->setFocus();
}

void TFrmBarcodeInfoInput::btnSelKeywordClick()
{
    // Closing the list without 选择确认 leaves the format untouched. The insertion raises textChanged,
    // so the length limit applies to it as well.
    TFrmBarcodeKeywordList list(m_dm, this);
    if (list.exec() != QDialog::Accepted)
        return;
    // Replaces the selection at the caret, or inserts there.
    edtBarcodeFmt->textCursor().insertText(list.SelectedKeyword);
}

void TFrmBarcodeInfoInput::btnSaveClick()
{
    int nr = 0;
    if (!CheckIntEdit(edtNr, false, nr, 1, 99, QStringLiteral("条码编号")))
        return;
    // A changed number on modify is checked against the other rows and moves this row only.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "barcodeinfo", "nr", nr, EditId);
    // No value means that the lookup gave no answer, which must not pass for a free number.
    if (!taken)
        return;
    if (*taken) {
        edtNr->setFocus();
        msg::show(QStringLiteral("条码号已经存在,请在检查后重试!"), msg::Caption, msg::InfoBox);
        return;
    }
    int type = 0, article = 0, qty = 0, net = 0, price = 0, total = 0;
    // The chain stops at the first combo that fails its check, and nothing has been written by
    // then.
    if (!CheckComboItem(cboType, type, QStringLiteral("条码类型"))
        || !CheckComboItem(cboArticleShift, article, QStringLiteral("货号移位"))
        || !CheckComboItem(cboQTYShift, qty, QStringLiteral("数量移位"))
        || !CheckComboItem(cboNetShift, net, QStringLiteral("重量移位"))
        || !CheckComboItem(cboPriceShift, price, QStringLiteral("单价移位"))
        || !CheckComboItem(cboTotalPriceShift, total, QStringLiteral("总价移位")))
        return;
    QString format = CheckTextEdit(edtBarcodeFmt, QStringLiteral("条码格式"));
    if (format.isEmpty())
        return;
    // An apostrophe becomes the typographic one. It is one character for one, so the text grows no
    // longer, but what is stored can differ from what was typed.
    format.replace(u'\'', QChar(0x2019));

    QSqlQuery q(m_dm.conn);
    // The order follows the columns in both statements below; the update binds the id after them
    // as its ninth value.
    const QVariantList values{ nr, type, article, qty, net, price, total, format };
    if (EditMode == 1) {
        q.prepare(QStringLiteral(
                "insert into barcodeinfo (nr, type, articleshift, qtyshift, netshift, priceshift, "
                "totalpriceshift, barcodefmt) values (?, ?, ?, ?, ?, ?, ?, ?) returning id"));
        for (const QVariant &v : values)
            q.addBindValue(v);
        // Because of "returning id" the insert yields a row, and next() has to step onto it before
        // value(0) can be read. After an error the input stays in the dialog.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt(), true);
        edtNr->clear();
        edtBarcodeFmt->clear();
        edtNr->setFocus();
        return;
    }
    q.prepare(QStringLiteral("update barcodeinfo set nr = ?, type = ?, articleshift = ?, "
                             "qtyshift = ?, netshift = ?, priceshift = ?, totalpriceshift = ?, "
                             "barcodefmt = ? where id = ?"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.addBindValue(EditId);
    // A failed update keeps the dialog open with the entered values and emits nothing.
    if (!ExecRowUpdate(q, QStringLiteral("当前条码信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
