/*
 * Edits one text, picked by TextKind and TextIndex, which can be stored as a row of the table
 * textinfo or written to a file for sending. The row is loaded when the dialog is shown, so its
 * kind, index and length limit must be set before that. Saving and sending do not depend on each
 * other; both start from content(). In the table a text of kind 1212 carries its two numbers as a
 * 12-digit prefix, which loading takes off and saving puts back.
 */
#include "recorddata/ui/Unit_frmtextinput.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/DbError.h"
#include "core/ui/FormKit.h"
#include "core/ui/InputChecks.h"
#include "core/ui/ListCommands.h"
#include "transfer/data/DataFileWriters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>

TFrmTextInput::TFrmTextInput(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmTextInput"));
    pnlTop = form::named(new QWidget(this), "pnlTop");
    pnlTop->setFixedHeight(40);
    edtStoreNr = form::edit(pnlTop, "edtStoreNr", 0, "[0-9]*");
    edtLogoNr = form::edit(pnlTop, "edtLogoNr", 0, "[0-9]*");
    auto *top = new QHBoxLayout(pnlTop);
    top->addWidget(new QLabel(QStringLiteral("门店编号"), pnlTop));
    top->addWidget(edtStoreNr);
    top->addWidget(new QLabel(QStringLiteral("Logo编号"), pnlTop));
    top->addWidget(edtLogoNr);
    memContent = form::named(new QPlainTextEdit(this), "memContent");
    memContent->setMinimumSize(393, 113);
    // Loaded and pasted text passes through here too. Replacing the text fires the signal again,
    // but by then it fits, so the inner call returns at once and the recursion ends.
    connect(memContent, &QPlainTextEdit::textChanged, this, [this] {
        // The length limit, a line break counting as its CR and LF.
        QString text = memContent->toPlainText();
        if (text.size() + text.count(u'\n') <= TextMaxLength)
            return;
        // Chopping a line break frees two units, another character one. With a limit of 200, 199
        // characters including one line break count as 200 and stay; 200 such characters count as
        // 201 and lose the last.
        while (!text.isEmpty() && text.size() + text.count(u'\n') > TextMaxLength)
            text.chop(1);
        memContent->setPlainText(text);
        memContent->moveCursor(QTextCursor::End);
    });
    btnSave = form::button(this, "btnSave", QStringLiteral("保存"));
    btnDown = form::button(this, "btnDown", QStringLiteral("下发"));
    btnCancel = form::button(this, "btnCancel", QStringLiteral("返回"));
    // Push buttons in a QDialog are auto-default, so Enter in a number field would otherwise press
    // one.
    for (QPushButton *b : { btnSave, btnDown, btnCancel })
        b->setAutoDefault(false);
    auto *content = new QHBoxLayout;
    content->addWidget(new QLabel(QStringLiteral("内容"), this), 0, Qt::AlignTop);
    content->addWidget(memContent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : { btnSave, btnDown, btnCancel })
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addLayout(content);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmTextInput::btnSaveClick);
    connect(btnDown, &QPushButton::clicked, this, &TFrmTextInput::btnDownClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(486, 259);
}

void TFrmTextInput::runFromMainWindow(QWidget *parent, const QVariantHash &fields,
                                      const QString &caption)
{
    TFrmTextInput dialog(*DM, parent);
    // The limit must be in place before exec(), because showing the dialog loads the text and
    // applies it.
    dialog.TextKind = fields.value(QStringLiteral("DataType"), 1211).toInt();
    dialog.TextIndex = fields.value(QStringLiteral("DataIndex"), 0).toInt();
    dialog.TextMaxLength = fields.value(QStringLiteral("MaxLen"), 200).toInt();
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.exec();
}

void TFrmTextInput::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmTextInput::FormShow()
{
    QSqlQuery q(m_dm.conn);
    q.prepare(QStringLiteral("select msg from textinfo where datatype = ? and dataindex = ?"));
    q.addBindValue(TextKind);
    q.addBindValue(TextIndex);
    QString text = q.exec() && q.next() ? TrimControls(q.value(0).toString()) : QString();
    if (TextKind == 1212) {
        pnlTop->show();
        // A stored 000012000345Shop gives 12, 345 and the text Shop. Six characters that are no
        // number leave their field empty; a text shorter than 12 goes to the memo whole.
        if (text.size() > 11) {
            bool ok = false;
            const int store = text.left(6).toInt(&ok);
            edtStoreNr->setText(ok ? QString::number(store) : QString());
            const int logo = text.mid(6, 6).toInt(&ok);
            edtLogoNr->setText(ok ? QString::number(logo) : QString());
            text.remove(0, 12);
        }
        edtStoreNr->setFocus();
    } else if (pnlTop->isVisible()) {
        // Hiding the panel takes its fixed 40 pixels off the window, 259 to 219 at the initial
        // size. On a later show it is already hidden, so the window does not shrink again.
        pnlTop->hide();
        resize(width(), height() - pnlTop->height());
        memContent->setFocus();
    } else {
        memContent->setFocus();
    }
    memContent->setPlainText(text);
}

QString TFrmTextInput::content() const
{
    QString text = TrimControls(memContent->toPlainText());
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

bool TFrmTextInput::readNumbers(int &storeNr, int &logoNr)
{
    // The upper bound keeps both numbers within the six digits of the stored prefix. A failed
    // store number ends the check before the logo number is read.
    return CheckIntEdit(edtStoreNr, false, storeNr, 1, 999999, QStringLiteral("门店编号"))
            && CheckIntEdit(edtLogoNr, false, logoNr, 1, 999999, QStringLiteral("Logo编号"));
}

void TFrmTextInput::btnSaveClick()
{
    QString text = content();
    if (TextKind == 1212) {
        int store = 0, logo = 0;
        if (!readNumbers(store, logo))
            return;
        // Zero padding keeps the prefix at the 12 characters that FormShow() cuts off: 12 and 345
        // become 000012000345.
        text = QStringLiteral("%1%2")
                        .arg(store, 6, 10, QLatin1Char('0'))
                        .arg(logo, 6, 10, QLatin1Char('0'))
                + text;
    }
    text.replace(u'\'', QChar(0x2019));
    QSqlQuery q(m_dm.conn);
    // The conflict clause needs a unique key on datatype and dataindex; a repeated save then
    // overwrites the same row.
    q.prepare(QStringLiteral("insert into textinfo (datatype, dataindex, msg) values (?, ?, ?) "
                             "on conflict (datatype, dataindex) do update set msg = excluded.msg"));
    q.addBindValue(TextKind);
    q.addBindValue(TextIndex);
    q.addBindValue(text);
    if (!q.exec())
        ShowDbError(q.lastError());
    // Saved silently; the dialog stays open.
}

void TFrmTextInput::btnDownClick()
{
    // What the dialog shows, saved or not, apostrophes as typed.
    listcmd::sendRows(m_dm, this, false, true, TextKind,
                      [this](const QString &file, QString *error) {
                          const QString text = content();
                          if (TextKind == 1211)
                              return WriteTextFile1211(text, TextIndex, file, error);
                          if (TextKind == 1213)
                              return WriteTextFile1213(text, file, error);
                          // A rejected number returns -1 before the writer is called, so no file
                          // is written.
                          int store = 0, logo = 0;
                          if (!readNumbers(store, logo))
                              return -1;
                          return WriteTextFile1212(store, logo, text, file, error);
                      });
}
