/*
 * Edits one extracttext record: a number and eight memos whose trimmed lengths together are held
 * to MaxLength. Two guards keep the limit: eventFilter swallows keys once it is reached, and
 * edtETText1Change cuts what comes in by other ways, such as pasting. The caller sets EditMode,
 * EditId and FileNr before showing, and calls FillRecord when modifying. btnSaveClick checks the
 * number, then inserts and stays open for the next record, or updates by id and closes. While code
 * writes to the memos, m_adjusting keeps the change handler out.
 */
#include "recorddata/ui/Unit_frmetinfoinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

namespace {

using msg::InfoBox;
// Limit of one memo, counted on its text before TrimControls, whereas MaxLength applies to the sum
// after it.
constexpr int MemoLimit = 500;

// A memo's text as stored and counted: line breaks as CR LF.
QString memoText(const QPlainTextEdit *memo)
{
    // toPlainText ends lines with LF alone, so "ab", a break and "cd" grow from 5 characters to 6
    // here.
    QString s = memo->toPlainText();
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

// Reverse of memoText. Removing single CRs also clears the half of a CR LF that a cut can leave at
// the end. The cursor goes to the end because setPlainText puts it at the start. The call fires
// textChanged, so callers set m_adjusting around it.
void setMemoText(QPlainTextEdit *memo, QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.remove(QLatin1Char('\r'));
    memo->setPlainText(text);
    memo->moveCursor(QTextCursor::End);
}

} // namespace

TFrmETInfoInput::TFrmETInfoInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmETInfoInput"));
    setWindowTitle(QStringLiteral("附加信息录入"));
    edtETNr = form::edit(this, "edtETNr", 8, "[0-9]*");
    lblLength = form::label(this, "lblLength", QString());
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("附加信息编号"), this), 0, 0);
    fields->addWidget(edtETNr, 0, 1);
    fields->addWidget(lblLength, 0, 3);
    for (int k = 0; k < 8; ++k) {
        auto *memo =
                form::named(new QPlainTextEdit(this), QStringLiteral("edtETText%1").arg(k + 1));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The filter is installed on the memos themselves, and eventFilter relies on that when it
        // casts the watched object.
        memo->installEventFilter(this);
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { edtETText1Change(memo); });
        edtETText[std::size_t(k)] = memo;
        // Two memos to a row below the number: k = 3 goes to row 2, with its label in column 2 and
        // the memo in column 3.
        fields->addWidget(new QLabel(QStringLiteral("第%1段").arg(k + 1), this), 1 + k / 2,
                          (k % 2) * 2);
        fields->addWidget(memo, 1 + k / 2, (k % 2) * 2 + 1);
    }
    showLength(0);
    layOutEntry(fields, false);
    connect(btnSave, &QPushButton::clicked, this, &TFrmETInfoInput::btnSaveClick);
}

// Texts missing from a short list become empty. The change handler is held off while filling; the
// length is then taken once as the baseline for later changes, so an over-long record does not
// count as growth.
void TFrmETInfoInput::FillRecord(int etNr, const QStringList &texts)
{
    m_adjusting = true;
    edtETNr->setText(QString::number(etNr));
    for (int k = 0; k < 8; ++k)
        setMemoText(edtETText[std::size_t(k)], k < texts.size() ? texts[k] : QString());
    m_adjusting = false;
    m_lastLength = EtTextLength();
    showLength(m_lastLength);
}

// Counted on the stored form, line breaks as two characters, and computed anew from all eight
// memos at each call.
int TFrmETInfoInput::EtTextLength() const
{
    int length = 0;
    for (const QPlainTextEdit *memo : edtETText)
        length += int(TrimControls(memoText(memo)).size());
    return length;
}

void TFrmETInfoInput::showLength(int length)
{
    lblLength->setText(QStringLiteral("当前已输入%1/%2字").arg(length).arg(MaxLength));
}

// Needs EditMode set beforehand. Only the number is cleared when adding; the memos are left alone,
// so what FillRecord put in survives the show. When modifying, the number is locked, as the update
// statement does not write it.
void TFrmETInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1) {
        edtETNr->clear();
        edtETNr->setEnabled(true);
        edtETNr->setFocus();
    } else {
        edtETNr->setEnabled(false);
        edtETText[0]->setFocus();
    }
}

bool TFrmETInfoInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Characters are held at the limit; backspace and keys without text (moves, delete)
        // still work, so an over-long text can be shortened.
        const bool character =
                !typed.isEmpty() && typed != QStringLiteral("\b") && typed.at(0) != QChar(0x7F);
        // Returning true swallows the key. At 496 a key still passes, and a line break within a
        // text then brings the sum to 498; edtETText1Change takes the surplus character off again.
        if (character && EtTextLength() >= MaxLength)
            return true;
        const int memoLength = int(memoText(static_cast<QPlainTextEdit *>(watched)).size());
        if (character && memoLength >= MemoLimit)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs after each change of any memo and ends by storing the new length, so the next change is
// compared with the state just before it.
void TFrmETInfoInput::edtETText1Change(QPlainTextEdit *memo)
{
    if (m_adjusting)
        return;
    int length = EtTextLength();
    // Only a change that adds is cut: an over-long record filled for modification is shortened
    // by the user, never by the dialog.
    if (length >= MaxLength && length > m_lastLength) {
        // What passes the limit goes from the end of the changed memo, trimmed.
        QString text = TrimControls(memoText(memo));
        // With a sum of 500 the excess is 3, and a memo of 100 characters keeps 97. At exactly 497
        // nothing is chopped. A memo shorter than the excess is not chopped, which happens when
        // the other seven alone pass the limit.
        const int excess = length - MaxLength;
        if (text.size() >= excess)
            text.chop(excess);
        // The chop makes a new end, so the text is trimmed again. The flag then stops setMemoText
        // from re-entering this handler.
        text = TrimControls(text);
        m_adjusting = true;
        setMemoText(memo, text);
        m_adjusting = false;
        length = EtTextLength();
    } else if (memoText(memo).size() > MemoLimit) {
        m_adjusting = true;
        setMemoText(memo, memoText(memo).left(MemoLimit));
        m_adjusting = false;
        length = EtTextLength();
    }
    m_lastLength = length;
    showLength(length);
}

void TFrmETInfoInput::btnSaveClick()
{
    int no = 0;
    if (!CheckIntEdit(edtETNr, false, no, 1, 99999999, QStringLiteral("附加信息编号")))
        return;
    const qint64 fileNr = FileNr.toLongLong();
    QSqlQuery q(m_dm.conn);
    // Leaving out EditId keeps a record being modified from clashing with its own number. When
    // adding, EditId is 0.
    q.prepare(QStringLiteral("select exists (select 1 from extracttext where filenr = ? and "
                             "etnr = ? and id <> ?)"));
    q.addBindValue(fileNr);
    q.addBindValue(no);
    q.addBindValue(EditId);
    if (!q.exec() || !q.next())
        return ShowDbError(q.lastError());
    if (q.value(0).toBool()) {
        edtETNr->setFocus();
        msg::show(QStringLiteral("附加信息编号已经存在,请在检查后重试!"), msg::Caption, InfoBox);
        return;
    }
    std::array<QString, 8> texts;
    // Trimmed just as EtTextLength counts. The apostrophe is replaced one for one by U+2019, so
    // the length stays the same.
    for (std::size_t k = 0; k < 8; ++k)
        texts[k] = TrimControls(memoText(edtETText[k])).replace(u'\'', QChar(0x2019));

    if (EditMode == 1) {
        // "returning id" supplies the new row's id for saved without a second query.
        q.prepare(QStringLiteral("insert into extracttext (filenr, etnr, ettext1, ettext2, "
                                 "ettext3, ettext4, ettext5, ettext6, ettext7, ettext8) "
                                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning id"));
        q.addBindValue(fileNr);
        q.addBindValue(no);
        for (const QString &t : texts)
            q.addBindValue(t);
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt(), true);
        // Empties the dialog for the next record. The flag spares a handler run per memo, so the
        // baseline and the shown length are reset by hand.
        m_adjusting = true;
        edtETNr->clear();
        for (QPlainTextEdit *memo : edtETText)
            memo->clear();
        m_adjusting = false;
        m_lastLength = 0;
        showLength(0);
        edtETNr->setFocus();
        return;
    }
    // The record the dialog was opened for (a file may hold two of one number).
    q.prepare(QStringLiteral("update extracttext set ettext1 = ?, ettext2 = ?, ettext3 = ?, "
                             "ettext4 = ?, ettext5 = ?, ettext6 = ?, ettext7 = ?, ettext8 = ? "
                             "where id = ?"));
    // Values bind by position: the eight texts in column order, then the id.
    for (const QString &t : texts)
        q.addBindValue(t);
    q.addBindValue(EditId);
    // On failure the dialog stays open with its texts. On success saved is emitted before accept,
    // so the list reloads while the dialog is still up.
    if (!ExecRowUpdate(q, QStringLiteral("当前附加信息已丢失，请在检查后重试！")))
        return;
    emit saved(EditId, false);
    accept();
}
