/*
 * Checks and stores one trace code, public or private, in add or modify mode. The caller sets the
 * mode, kind, row id and starting texts on the dialog first; showEvent then turns them into
 * limits, enabled boxes and contents, so they must be set before the dialog is shown. Saving
 * validates the numbers, builds the key, looks for another row with that key and only then writes.
 * Success is reported through the saved signal; after an add the dialog clears itself for the next
 * code, after a modify it closes.
 */
#include "recorddata/ui/Unit_frmbackwordinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

namespace {

constexpr int PublicKind = 1;
const char *const MemoLimit = "memoLimit";

// Builds a small text box whose length limit lives in a dynamic property. The limit is looked up
// at each change, so showEvent can set it later, and a box without the property has limit 0, which
// means no limit.
QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *edit = form::named(new QPlainTextEdit(parent), name);
    edit->setTabChangesFocus(true);
    edit->setMaximumHeight(60);
    // Typing stops at the memo's limit, as a line edit's maximum length would.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const int limit = edit->property(MemoLimit).toInt();
        const QString text = edit->toPlainText();
        if (limit <= 0 || text.size() <= limit)
            return;
        // setPlainText moves the cursor to the start, so its place is kept and put back, cut to
        // the limit. The call also raises textChanged again, but that nested run returns at once
        // because the text now fits.
        const int pos = std::min(edit->textCursor().position(), limit);
        edit->setPlainText(text.left(limit));
        QTextCursor c = edit->textCursor();
        c.setPosition(pos);
        edit->setTextCursor(c);
    });
    return edit;
}

// A whole number as a 32-bit integer conversion reads it; nothing when it does not fit.
std::optional<int> toInt(const QString &text)
{
    // Empty text and numbers such as 2147483648, one past the largest int, both come back as
    // nothing.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString TFrmBackwordInput::PrivateIndex(int pluNo, int batchNo)
{
    // The fixed width of the PLU part keeps keys of different pairs apart: PLU 1 with batch 23
    // gives 00000000123, PLU 12 with batch 3 gives 0000000123. This holds for PLU numbers up to
    // 999999999. The batch is a number here, so 007 and 7 give the same private key.
    return QStringLiteral("%1").arg(pluNo, 9, 10, QLatin1Char('0')) + QString::number(batchNo);
}

TFrmBackwordInput::TFrmBackwordInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBackwordInput"));
    setWindowTitle(QStringLiteral("追溯码录入"));
    edtPluNo = form::edit(this, "edtPluNo", 9, "[0-9]*");
    edtBatchNo = form::edit(this, "edtBatchNo", 15, "[0-9]*");
    edtCode = memo(this, "edtCode");
    edtDesc = memo(this, "edtDesc");
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("PLU号"), edtPluNo);
    fields->addRow(QStringLiteral("批次号"), edtBatchNo);
    fields->addRow(QStringLiteral("追溯码"), edtCode);
    fields->addRow(QStringLiteral("描述"), edtDesc);
    // Enter in a memo is a line break, never a save.
    const form::EntryButtons buttons = form::layOutEntryDialog(this, fields, false);
    btnSave = buttons.save;
    btnCancel = buttons.cancel;
    connect(btnSave, &QPushButton::clicked, this, &TFrmBackwordInput::btnSaveClick);
}

// Applies the public fields to the controls. The limits are set before the texts, because both the
// line edits and the memos cut a text that is longer than their limit at that moment.
void TFrmBackwordInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const bool isPublic = TraceKind == PublicKind;
    edtPluNo->setMaxLength(9);
    edtBatchNo->setMaxLength(isPublic ? 8 : 15);
    edtCode->setProperty(MemoLimit, isPublic ? 44 : 40);
    edtDesc->setProperty(MemoLimit, 40);
    // A public code has no PLU: its box is grey and closed.
    edtPluNo->setEnabled(!isPublic);
    edtPluNo->setStyleSheet(isPublic ? QStringLiteral("QLineEdit { background: #a0a0a0; }")
                                     : QString());
    if (EditMode == 1) {
        clearAndFocus();
        return;
    }
    edtPluNo->setText(isPublic ? QString() : PluNoText);
    // The batch number is part of the key and stays as it is.
    edtBatchNo->setText(BatchNoText);
    edtBatchNo->setEnabled(false);
    edtCode->setPlainText(CodeText);
    edtDesc->setPlainText(DescText);
    edtCode->setFocus();
}

// Serves a fresh add as well as the moment after a stored one, and puts the cursor in the first
// box the user can fill: the batch for a public code, the PLU for a private one.
void TFrmBackwordInput::clearAndFocus()
{
    edtPluNo->clear();
    edtBatchNo->clear();
    edtCode->clear();
    edtDesc->clear();
    if (TraceKind == PublicKind)
        edtBatchNo->setFocus();
    else
        edtPluNo->setFocus();
}

void TFrmBackwordInput::btnSaveClick()
{
    const bool isPublic = TraceKind == PublicKind;
    const QString batchText = TrimControls(edtBatchNo->text());
    // Shared exit for bad input: focus goes to the box at fault, the message is shown, and nothing
    // has been written yet, so the dialog stays open with its contents.
    const auto refuse = [&](QWidget *control, const QString &text) {
        control->setFocus();
        msg::show(text, msg::Caption, msg::InfoBox);
    };
    const QString batchMessage = QStringLiteral("追溯码批次号输入有误，请在检查后重试!");

    QString index;
    std::optional<int> pluNo, batchNo;
    if (isPublic) {
        // The batch number as typed is the key: 007 and 7 are two codes.
        if (!toInt(batchText))
            return refuse(edtBatchNo, batchMessage);
        index = batchText;
    } else {
        // The upper bound is what keeps the PLU part of the key at nine digits.
        pluNo = toInt(TrimControls(edtPluNo->text()));
        if (!pluNo || *pluNo < 0 || *pluNo > 999999999)
            return refuse(edtPluNo, QStringLiteral("PLU号输入有误，请在检查后重试!"));
        batchNo = toInt(batchText);
        if (!batchNo || *batchNo < 0)
            return refuse(edtBatchNo, batchMessage);
        index = PrivateIndex(*pluNo, *batchNo);
    }
    QString code = CheckTextEdit(edtCode, QStringLiteral("追溯码"));
    if (code.isEmpty())
        return;
    QString desc = TrimControls(edtDesc->toPlainText());
    // Straight apostrophes are stored as the typographic one, U+2019. It is one character for one,
    // so the length limits still hold.
    code.replace(u'\'', QChar(0x2019));
    desc.replace(u'\'', QChar(0x2019));

    // Adding, or a private code whose PLU number was changed: the new key must be free. The
    // modified row keeps its id and takes the new key; no other row is touched.
    std::optional<bool> taken = false;
    // A modified public code needs no check, as its batch box is closed and its update leaves the
    // key alone. For the others EditId keeps the row being modified from counting as a clash with
    // itself.
    if (isPublic && EditMode == 1)
        taken = form::otherRowHolds(m_dm.conn, "publictraceinfo", "traceindex", index, EditId);
    else if (!isPublic)
        taken = form::otherRowHolds(m_dm.conn, "privatetraceinfo", "traceindex", index, EditId);
    // No value at all means the check gave no answer, so nothing is written.
    if (!taken)
        return;
    // The focus goes to a box the user can change: when a private code is modified the batch box
    // is closed, so only the PLU number can resolve the clash.
    if (*taken)
        return refuse(isPublic || EditMode == 1 ? static_cast<QWidget *>(edtBatchNo)
                                                : static_cast<QWidget *>(edtPluNo),
                      QStringLiteral("追溯码索引号已存在，请在检查后重试!"));

    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        if (isPublic) {
            q.prepare(QStringLiteral("insert into publictraceinfo (traceindex, tracecode, "
                                     "tracedesc) values (?, ?, ?) returning id"));
        } else {
            q.prepare(QStringLiteral("insert into privatetraceinfo (pluno, batchno, traceindex, "
                                     "tracecode, tracedesc) values (?, ?, ?, ?, ?) returning id"));
            // Values are bound by position, so these two must come before the three that both
            // inserts share.
            q.addBindValue(*pluNo);
            q.addBindValue(*batchNo);
        }
        q.addBindValue(index);
        q.addBindValue(code);
        q.addBindValue(desc);
        // The insert returns the new id as a result row, so a missing row counts as a failure just
        // as a failed statement does.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(TraceKind, q.value(0).toInt(), true);
        clearAndFocus();
        return;
    }
    if (isPublic) {
        q.prepare(QStringLiteral("update publictraceinfo set tracecode = ?, tracedesc = ? "
                                 "where id = ?"));
    } else {
        q.prepare(QStringLiteral("update privatetraceinfo set pluno = ?, batchno = ?, "
                                 "traceindex = ?, tracecode = ?, tracedesc = ? where id = ?"));
        q.addBindValue(*pluNo);
        q.addBindValue(*batchNo);
        q.addBindValue(index);
    }
    // The id is bound last in both updates, to match the placeholder in their where clause.
    q.addBindValue(code);
    q.addBindValue(desc);
    q.addBindValue(EditId);
    // When the update does not go through, the dialog stays open and no signal is sent.
    if (!ExecRowUpdate(q, QStringLiteral("当前追溯码信息已丢失，请在检查后重试！")))
        return;
    emit saved(TraceKind, EditId, false);
    accept();
}
