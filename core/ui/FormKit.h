#pragma once
// The form toolkit of the screens over the database: the widgets half (core/ui/FormWidgets.h:
// named controls, the entry dialog's button row, the wait panel) and, with Qt Sql, the
// uniqueness look-up before a save and a data file's entry dialog:
//
//   const std::optional<bool> taken =
//           form::otherRowHolds(m_dm.conn, "departmentinfo", "departmentno", no, EditId);
//   if (!taken) return;                 // the database error has been shown
//
// A data file's entry dialog (number, data source, description) starts its save with
// form::checkFileRow(m_dm.conn, "extracttextlist", edtNo, cboDataSource, EditId) and adds
// its row with form::execFileInsert, or the whole row with form::saveFileRow.
//
// No data module: the tray programs use it as well.

#include "core/ui/FormWidgets.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QDateTime;
class QComboBox;
class QLineEdit;
class QSqlQuery;

namespace form {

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

} // namespace form
