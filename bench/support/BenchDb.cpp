/*
 * Opens the benchmark's session through Qt's PostgreSQL driver and lets bulk loads reach the libpq
 * connection beneath it, so statements sent either way share one session. copyIn goes through pgOf
 * and therefore needs a database that open returned connected.
 */
#include "bench/support/BenchDb.h"

#include "tests/support/TestDb.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace benchdb {

QSqlDatabase open(const QString &defaultName)
{
    // With no connection name given this is Qt's default connection, so a second call replaces the
    // first.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    db.setHostName(qEnvironmentVariable("PGHOST", QStringLiteral("127.0.0.1")));
    // An unset, non-numeric or zero PGPORT reads as 0 and falls back to 5432.
    db.setPort(qEnvironmentVariableIntValue("PGPORT") ? qEnvironmentVariableIntValue("PGPORT")
                                                      : 5432);
    db.setUserName(qEnvironmentVariable("PGUSER"));
    db.setPassword(qEnvironmentVariable("PGPASSWORD"));
    db.setDatabaseName(qEnvironmentVariable("PGDATABASE", defaultName));
    if (!db.open()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(db.lastError().text()));
        return db;
    }
    testdb::applySchema(db);
    return db;
}

PGconn *pgOf(QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    // The variant stores a PGconn pointer, so its data is that pointer's address. The driver keeps
    // ownership: callers must not finish the connection.
    return *static_cast<PGconn *const *>(h.constData());
}

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

double copyIn(QSqlDatabase &db, const QByteArray &copySql, const QByteArray &rows)
{
    PGconn *pg = pgOf(db);
    QElapsedTimer t;
    // The clock runs from begin through commit, so the commit's cost counts too.
    t.start();
    PQclear(PQexec(pg, "begin"));
    PGresult *res = PQexec(pg, copySql.constData());
    if (PQresultStatus(res) != PGRES_COPY_IN)
        qFatal("COPY: %s", PQresultErrorMessage(res));
    PQclear(res);
    PQputCopyData(pg, rows.constData(), int(rows.size()));
    PQputCopyEnd(pg, nullptr);
    // The outcome of the rows arrives here, and libpq accepts the commit only after the results
    // are read up to null.
    while ((res = PQgetResult(pg))) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            qFatal("COPY: %s", PQresultErrorMessage(res));
        PQclear(res);
    }
    PQclear(PQexec(pg, "commit"));
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace benchdb
