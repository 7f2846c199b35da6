/*
 * Checks and stores the rows of data files, with each failure reported to the user where it
 * occurs. A save goes through checkFileRow first and then saveFileRow, which inserts through
 * execFileInsert or updates by id. An empty optional or false therefore means "already reported",
 * and callers just stop. Table and column names are put into the statement text, while values are
 * bound.
 */
#include "core/ui/FormKit.h"

#include "core/base/ShowMsg.h"
#include "core/ui/DbError.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSqlQuery>

namespace form {

std::optional<bool> otherRowHolds(const QSqlDatabase &db, SqlName table, SqlName column,
                                  const QVariant &value, int exceptId)
{
    QSqlQuery q(db);
    // Leaving out exceptId lets a row keep its own value, and one match is enough to answer. With
    // exceptId 5, a value held only by row 5 gives false.
    q.prepare(QStringLiteral("select 1 from %1 where id <> ? and %2 = ? limit 1")
                      .arg(QLatin1String(table.text), QLatin1String(column.text)));
    q.addBindValue(exceptId);
    q.addBindValue(value);
    if (!q.exec()) {
        ShowDbError(q.lastError());
        return std::nullopt;
    }
    return q.next();
}

namespace {
std::function<QDateTime()> &fileNrClock()
{
    // A static inside the function is built on first use, so it exists whenever a caller reaches
    // it.
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QString newFileNr()
{
    const QDateTime now = fileNrClock() ? fileNrClock()() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyyMMddhhmmss"));
}

void setFileNrClock(std::function<QDateTime()> clock)
{
    fileNrClock() = std::move(clock);
}

namespace {

void infoBox(const QString &text)
{
    msg::show(text, msg::Caption, msg::InfoBox);
}

void refuseTakenFileNr(QLineEdit *edtNo)
{
    edtNo->setFocus();
    infoBox(QStringLiteral("文件编号已经存在,请在检查后重试!"));
}

} // namespace

std::optional<FileRowInput> checkFileRow(const QSqlDatabase &db, SqlName table, QLineEdit *edtNo,
                                         QComboBox *cboDataSource, int exceptId,
                                         const std::function<bool()> &between)
{
    bool ok = false;
    // A 14-digit number exceeds 32 bits, hence the 64-bit conversion. Empty text fails it too and
    // is refused here.
    const qint64 fileNr = edtNo->text().trimmed().toLongLong(&ok);
    if (!ok) {
        infoBox(QStringLiteral("文件编号输入有误,请在检查后重试!"));
        return std::nullopt;
    }
    if (between && !between())
        return std::nullopt;
    // The typed text is looked up rather than trusting the current index, which can differ in an
    // editable box. Both flags together demand the whole text in the same letter case, so part of
    // an item gives -1.
    const int source = cboDataSource->findText(cboDataSource->currentText().trimmed(),
                                               Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (source < 0) {
        cboDataSource->setFocus();
        infoBox(QStringLiteral("数据来源选择错误,请重新输入!"));
        return std::nullopt;
    }
    const std::optional<bool> taken = otherRowHolds(db, table, "filenr", fileNr, exceptId);
    if (!taken)
        return std::nullopt;
    if (*taken) {
        refuseTakenFileNr(edtNo);
        return std::nullopt;
    }
    return FileRowInput{ fileNr, source };
}

bool execFileInsert(QSqlQuery &q, QLineEdit *edtNo)
{
    // An insert with "returning" counts as a select, and next() must step onto its row before the
    // caller can read the id.
    if (q.exec() && (!q.isSelect() || q.next()))
        return true;
    if (IsUniqueViolation(q.lastError()))
        refuseTakenFileNr(edtNo);
    else
        ShowDbError(q.lastError());
    return false;
}

std::optional<int> saveFileRow(const QSqlDatabase &db, SqlName table, const FileRow &row,
                               int editId, QLineEdit *edtNo, const QString &goneText)
{
    QStringList columns{ QStringLiteral("filenr"), QStringLiteral("filedesc"),
                         QStringLiteral("datasource") };
    // The values stand in the same order as the column names, as the placeholders are matched by
    // position alone. In the description, it's becomes it’s.
    QVariantList values{ row.fileNr, QString(row.desc).replace(u'\'', QChar(0x2019)),
                         row.dataSource };
    for (const auto &[column, value] : row.more) {
        columns << QLatin1String(column.text);
        values << value;
    }
    QSqlQuery q(db);
    if (editId == 0) {
        // One placeholder is made per column: without further columns the list reads (?, ?, ?).
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3) returning id")
                          .arg(QLatin1String(table.text), columns.join(QStringLiteral(", ")),
                               QStringList(columns.size(), QStringLiteral("?"))
                                       .join(QStringLiteral(", "))));
        for (const QVariant &value : std::as_const(values))
            q.addBindValue(value);
        // Two dialogs saving in the same second: the unique index has the last word.
        if (!execFileInsert(q, edtNo))
            return std::nullopt;
        return q.value(0).toInt();
    }
    // The number stays as it was: only the other columns change.
    columns.removeFirst();
    // Names and values must lose their first entry together, or each value would land in the
    // column before its own.
    values.removeFirst();
    // The join writes "= ?" between the names and the pattern adds the last one: filedesc = ?,
    // datasource = ? where id = ?. The id is thus bound last.
    q.prepare(QStringLiteral("update %1 set %2 = ? where id = ?")
                      .arg(QLatin1String(table.text), columns.join(QStringLiteral(" = ?, "))));
    for (const QVariant &value : std::as_const(values))
        q.addBindValue(value);
    q.addBindValue(editId);
    if (!ExecRowUpdate(q, goneText))
        return std::nullopt;
    return editId;
}

} // namespace form
