/*
 * Checks and stores one indexed text in shopextinfo. The caller sets EditMode and EditId, and for
 * a change also both fields, before exec. While typing, the text is cut to its limit; saving then
 * checks the index range and its uniqueness before it touches the table. After an insert the
 * dialog reports the new id, empties itself and stays open; after an update it reports and closes.
 */
#include "recorddata/ui/Unit_frmshopextinfoinput.h"

#include "core/base/ShowMsg.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

TFrmShopExtInfoInput::TFrmShopExtInfoInput(TDM &dm, QWidget *parent) : RowEntryDialog(dm, parent)
{
    setObjectName(QStringLiteral("FrmShopExtInfoInput"));
    setWindowTitle(QStringLiteral("门店附属信息录入"));
    // Two digits still admit 0 and 13 to 99; the range is enforced when saving.
    edtNr = form::edit(this, "edtNr", 2, "[0-9]*");
    edtShopExtText = form::named(new QPlainTextEdit(this), "edtShopExtText");
    edtShopExtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtShopExtText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // At most 40 characters, a line break counting as its CR and LF.
    connect(edtShopExtText, &QPlainTextEdit::textChanged, this, [this] {
        // toPlainText gives one character per line break, so each is added once more. 38 letters,
        // a break and one letter are 40 characters but count as 41, and the last letter goes.
        QString text = edtShopExtText->toPlainText();
        if (text.size() + text.count(u'\n') <= MaxText)
            return;
        // Cuts at the end even when the surplus was typed or pasted in the middle. Chopping a
        // break lowers the count by two.
        while (text.size() + text.count(u'\n') > MaxText)
            text.chop(1);
        // This fires textChanged again; the nested call finds the text within the limit and
        // returns at once. setPlainText also puts the cursor at the start, hence the move to the
        // end.
        edtShopExtText->setPlainText(text);
        edtShopExtText->moveCursor(QTextCursor::End);
    });
    auto *nr = new QHBoxLayout;
    nr->addWidget(edtNr);
    nr->addWidget(form::label(this, "lblNote", QStringLiteral("1--12")));
    nr->addStretch();
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("索引编号"), nr);
    fields->addRow(QStringLiteral("附属信息"), edtShopExtText);
    layOutEntry(fields, false);
    connect(btnSave, &QPushButton::clicked, this, &TFrmShopExtInfoInput::btnSaveClick);
    resize(424, 223);
}

void TFrmShopExtInfoInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditMode == 1) {
        edtNr->clear();
        edtShopExtText->clear();
        edtNr->setFocus();
    } else {
        // The index is locked because the update writes only the text.
        edtNr->setEnabled(false);
        edtShopExtText->setFocus();
    }
}

void TFrmShopExtInfoInput::btnSaveClick()
{
    int no = 0;
    if (!CheckIntEdit(edtNr, false, no, 1, 12, QStringLiteral("索引编号")))
        return;
    // EditId names the row that may hold the number itself, so an unchanged index is no duplicate
    // when modifying.
    const std::optional<bool> taken =
            form::otherRowHolds(m_dm.conn, "shopextinfo", "shopextnr", no, EditId);
    if (!taken)
        return;
    if (*taken) {
        edtNr->setFocus();
        msg::show(QStringLiteral("索引编号已经存在,请在检查后重试!"), msg::Caption, msg::InfoBox);
        return;
    }
    QString text = TrimControls(edtShopExtText->toPlainText());
    // The limit has already counted each break as two characters, so this expansion does not
    // exceed it. Apostrophes become the typographic U+2019, one for one: a line "it's" is stored
    // as "it’s".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).replace(u'\'', QChar(0x2019));
    QSqlQuery q(m_dm.conn);
    if (EditMode == 1) {
        q.prepare(QStringLiteral(
                "insert into shopextinfo (shopextnr, shopexttext) values (?, ?) returning id"));
        q.addBindValue(no);
        q.addBindValue(text);
        // The insert returns the new id as a result row, so next() has to step onto it before
        // value(0) can be read.
        if (!q.exec() || !q.next())
            return ShowDbError(q.lastError());
        emit saved(q.value(0).toInt(), true);
        edtNr->clear();
        edtShopExtText->clear();
        edtNr->setFocus();
        return;
    }
    // The row the dialog was opened for; its index stays.
    q.prepare(QStringLiteral("update shopextinfo set shopexttext = ? where id = ?"));
    q.addBindValue(text);
    q.addBindValue(EditId);
    if (!ExecRowUpdate(q, QStringLiteral("当前门店附属信息已丢失，请在检查后重试！")))
        return;
    // Reported before closing, and just when the row was really updated; a failed update leaves
    // the dialog open with its text.
    emit saved(EditId, false);
    accept();
}
