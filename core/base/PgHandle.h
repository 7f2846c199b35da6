#pragma once
// libpq's connection under an open QPSQL connection: for the few places that go to libpq
// directly (COPY, statements a scale waits for, the transaction state). Header only, so code
// that links Qt Sql without the data module can use it too.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

struct pg_conn;

// nullptr for another driver or a connection that is not open.
inline pg_conn *PgHandle(const QSqlDatabase &db)
{
    if (!db.driver() || !db.isOpen())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // QPSQL reports the handle as "PGconn*" or by its struct tag "pg_conn*".
    if (!h.isValid()
        || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(h.constData());
}
