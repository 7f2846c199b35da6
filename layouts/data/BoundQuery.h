#pragma once
// One statement with its bound values, run on the given connection.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

namespace layouts::data {

// Runs sql with `values` bound in order. False with *error when the statement failed.
[[nodiscard]] inline bool runBound(QSqlDatabase db, const QString &sql, const QVariantList &values,
                                   QSqlError *error = nullptr)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError();
    return false;
}

// Sets *error (when asked for) and returns false, for the failure paths.
inline bool failWith(QSqlError *error, const QSqlError &e)
{
    if (error)
        *error = e;
    return false;
}

} // namespace layouts::data
