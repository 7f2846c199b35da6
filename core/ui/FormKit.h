#pragma once
// The form toolkit every screen is built with: named controls, the entry dialog's button row
// and the uniqueness look-up before a save. Tests find controls by object name, so every
// control a test or a Part names is made here with its name:
//
//   auto *form = new QFormLayout;
//   edtName = form::edit(this, "edtName", 32);          // QLineEdit, at most 32 characters
//   edtNo = form::edit(this, "edtNo", 8, "[0-9]*");     // only what the pattern allows
//   form->addRow(QStringLiteral("名称"), edtName);
//   const form::EntryButtons b = form::layOutEntryDialog(this, form);   // 保存 / 返回
//   connect(b.save, &QPushButton::clicked, this, &TFrmX::btnSaveClick);
//
//   const std::optional<bool> taken =
//           form::otherRowHolds(m_dm.conn, "departmentinfo", "departmentno", no, EditId);
//   if (!taken) return;                 // the database error has been shown
//
// A data file's entry dialog (number, data source, description) starts its save with
// form::checkFileRow(m_dm.conn, "extracttextlist", edtNo, cboDataSource, EditId) and adds
// its row with form::execFileInsert, or the whole row with form::saveFileRow.
//
// Widgets-only (with Qt Sql for the look-up): the tray programs use it as well.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QDateTime;
class QFrame;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSqlQuery;
class QWidget;

namespace form {

// Gives any widget (or action) its object name and returns it.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
template <class W>
W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption);
QLabel *label(QWidget *parent, const char *name, const QString &caption);
QCheckBox *check(QWidget *parent, const char *name, const QString &caption);
// maxLength 0 keeps Qt's limit; allowed: a regular expression the whole text must match while
// typing (e.g. "[0-9]*"), none: any text.
QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 0,
                const char *allowed = nullptr);
// A drop-down list with its items (not editable until the caller says so).
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items = {});
// The same, editable: a typed text that is none of the items is the save's check to refuse.
// The first item is current, or preset (no item when preset is none of them).
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items);
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items,
                  const QString &preset);
// A note or hint to the user, in blue.
QLabel *blueNote(QWidget *parent, const char *name, const QString &text);

// Resizes a window to `wanted`, cut to the available area of its screen (a shop's 1366x768
// screen less the task bar), so that its buttons stay reachable.
void resizeWithinScreen(QWidget *window, QSize wanted);

// For a window that wants the whole screen: shows it maximised, so that the window manager fits
// it with its frame into the work area (a geometry of the whole work area would put the title
// bar above it and the bottom under the task bar). Unmaximised, it takes the work area less a
// frame. Call before the window is shown.
void fillWorkArea(QWidget *window);

// The entry dialog's buttons: "保存" (btnSave) and "返回" (btnCancel).
struct EntryButtons
{
    QPushButton *save;
    QPushButton *cancel;
};
// Appends the row to layout: a stretch, then the two buttons at the right. The caller connects
// both. enterSaves: the Enter key in a box presses "保存" (the dialog's default button); off,
// Enter presses neither.
EntryButtons addEntryButtons(QBoxLayout *layout, QWidget *parent, bool enterSaves);
// The whole layout of an entry dialog: fields, then the button row. "返回" already closes the
// dialog (reject); the caller connects "保存".
EntryButtons layOutEntryDialog(QDialog *dialog, QLayout *fields, bool enterSaves = true);

// A table or column name of a statement built by the look-ups below. Only a compile-time
// constant of letters, digits and '_' compiles, so input can never reach the statement text.
struct SqlName
{
    consteval SqlName(const char *name) : text(name)
    {
        if (!name || !*name)
            throw "empty SQL name";
        for (const char *c = name; *c; ++c) {
            const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')
                    || (*c >= '0' && *c <= '9') || *c == '_';
            if (!ok)
                throw "SQL name with a character other than a letter, digit or '_'";
        }
    }
    const char *text;
};

// Whether a row other than exceptId holds value in column of table (the value is bound).
// nullopt after a database error, which has been shown (ShowDbError).
std::optional<bool> otherRowHolds(const QSqlDatabase &db, SqlName table, SqlName column,
                                  const QVariant &value, int exceptId);

// The number a data file's entry dialog offers for a new file: the local time as
// yyyyMMddhhmmss. Tests set the clock; an empty one is the system clock again.
QString newFileNr();
void setFileNrClock(std::function<QDateTime()> clock);

// What the first checks of a data file's save read from its entry dialog.
struct FileRowInput
{
    qint64 fileNr;
    int dataSource; // the item of the data-source box
};
// The first checks of a data file's save, in this order, each refusing with its message:
// the number in edtNo (digits that fit 64 bits: "文件编号输入有误,请在检查后重试!"); then
// `between`, a dialog's own check of a box of its own (false once it has refused and said
// why); the data source, exactly one of cboDataSource's items ("数据来源选择错误,请重新输入!",
// the box gets the focus); last, no row of table but exceptId holding the number in filenr
// ("文件编号已经存在,请在检查后重试!", edtNo gets the focus). nullopt after a refusal or a
// database error (shown).
std::optional<FileRowInput> checkFileRow(const QSqlDatabase &db, SqlName table, QLineEdit *edtNo,
                                         QComboBox *cboDataSource, int exceptId,
                                         const std::function<bool()> &between = {});
// Runs the prepared insert of a new data file, standing on the first row of its "returning"
// when it has one. False once said why: the unique index refusing the number (two dialogs
// saving in the same second) as checkFileRow refuses it, any other error by ShowDbError.
bool execFileInsert(QSqlQuery &q, QLineEdit *edtNo);

// What a data file's entry dialog stores: number, data source and description (apostrophes as
// typed; the save turns them into ’), and the further columns of its table, if any.
struct FileRow
{
    qint64 fileNr;
    int dataSource;
    QString desc;
    std::vector<std::pair<SqlName, QVariant>> more = {};
};
// The save of a data file's row once checkFileRow has passed: editId 0 inserts the row (through
// execFileInsert), any other id updates that row (ExecRowUpdate: goneText when it was deleted
// meanwhile). The row's id; nullopt once said why nothing was saved.
std::optional<int> saveFileRow(const QSqlDatabase &db, SqlName table, const FileRow &row,
                               int editId, QLineEdit *edtNo, const QString &goneText);

// The panel a list shows over its grid while a long job runs: a raised frame of the given size
// with the label textName saying text at the top of its layout (callers add their progress
// label, log or stop button below it), hidden. Keep it in the middle with centreInParent from
// the list's resizeEvent.
struct WaitPanel
{
    QFrame *panel;
    QLabel *text;
    QVBoxLayout *layout;
};
WaitPanel waitPanel(QWidget *parent, const char *name, const char *textName, QSize size,
                    const QString &text = QStringLiteral("数据解析导入中,请稍候..."));
void centreInParent(QWidget *child);

} // namespace form
