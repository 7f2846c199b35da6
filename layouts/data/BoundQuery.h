#pragma once
// One statement with its bound values, run on the given connection.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

namespace layouts {

// Runs sql with `values` bound in order; the error, or none.
[[nodiscard]] inline QSqlError runBound(QSqlDatabase db, const QString &sql,
                                        const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec() ? QSqlError() : q.lastError();
}

} // namespace layouts
