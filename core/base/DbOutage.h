#pragma once
// Outages of the program's database connection: the server stopped or restarted, the network
// gone. Every screen may meet one, and a keep-alive retries ten times a second meanwhile, so
// the log gets one line per outage (the driver's own words) and the user gets the database
// message instead of those words. Header only over Qt Sql, as PgHandle.h: the targets that
// include it link Qt6::Sql themselves.
//
//   dboutage::watch(conn.connectionName());    // the data module, once
//   if (dboutage::isOutage(q.lastError())) {   // a screen's failed statement
//       dboutage::note(q.lastError());         // logs the first failure of the outage only
//       ...show "系统数据库访问失败，请在检查后重试！！"
//   }
//   dboutage::back();                          // a connect succeeded: the next failure logs

#include "core/base/PgHandle.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

namespace dboutage {

namespace detail {
// The connections watched, the last one in force (a second data module, as tests make,
// takes over until it ends).
inline QStringList &watched()
{
    static QStringList names;
    return names;
}
inline bool &out()
{
    static bool value = false;
    return value;
}
} // namespace detail

// The connection whose outages are reported, by name, until unwatch(). GUI thread only.
inline void watch(const QString &connectionName)
{
    detail::watched().append(connectionName);
    detail::out() = false;
}
inline void unwatch(const QString &connectionName)
{
    detail::watched().removeAll(connectionName);
}

// Whether a connection can carry statements: open, and its link to the server up.
inline bool usable(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    pg_conn *pg = PgHandle(db);
    return !pg || PQstatus(pg) == CONNECTION_OK;
}

// Whether a failed statement or opening means the database could not be reached, rather than
// a statement the database refused.
inline bool isOutage(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // SQLSTATE classes 08 (connection exception) and 57P (the server shutting down).
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
        return true;
    // A statement on a lost or closed connection carries libpq's words and no SQLSTATE.
    const QStringList &names = detail::watched();
    return !names.isEmpty() && !usable(QSqlDatabase::database(names.last(), false));
}

// Notes that the database could not be reached: the first failure of an outage writes one log
// line with the driver's words, the others nothing until back().
inline void note(const QSqlError &error)
{
    if (detail::out())
        return;
    detail::out() = true;
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (!driver.isEmpty() && !text.contains(driver))
        text = text.isEmpty() ? driver : driver + QStringLiteral(": ") + text;
    qWarning().noquote() << "database not reachable:" << text.simplified();
}

// A connect succeeded: the outage, if any, is over.
inline void back()
{
    detail::out() = false;
}

inline bool inOutage()
{
    return detail::out();
}

namespace detail {
inline QtMessageHandler &nextHandler()
{
    static QtMessageHandler next = nullptr;
    return next;
}
// Qt Sql's own complaints about a connection that is gone say nothing the outage's line has
// not said, and come with every statement, prepared statement freed and keep-alive tick.
inline void dropDriverNoise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && out()
        && (text.endsWith(QLatin1String(": database not open"))
            || text.endsWith(QLatin1String("connection pointer is NULL"))))
        return;
    if (QtMessageHandler next = nextHandler())
        next(type, context, text);
    else
        qt_message_output(type, context, text);
}
} // namespace detail

// Keeps Qt Sql's repeated warnings about the lost connection out of the log while an outage
// lasts (installed once per process, in front of the message handler in force).
inline void filterDriverNoise()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    detail::nextHandler() = qInstallMessageHandler(detail::dropDriverNoise);
}

} // namespace dboutage
