#pragma once
// The database side the benchmarks share: the connection to the server that run-on-cluster.sh
// starts (or the one PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE name), with the suite's
// schema applied, and PostgreSQL's COPY FROM STDIN as the reference of an import.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <libpq-fe.h>

namespace benchdb {

// Opens the database (defaultName when PGDATABASE is not set) and applies the schema; an error
// on stderr and a closed database when it cannot connect.
QSqlDatabase open(const QString &defaultName);
// libpq's connection under the Qt driver.
PGconn *pgOf(QSqlDatabase &db);
// One statement; false and the error on stderr when it fails.
bool run(QSqlDatabase &db, const QString &sql);
// COPY ... FROM STDIN (copySql) of rows in COPY's text form, in one transaction; the seconds it
// took. A COPY the server refuses ends the benchmark.
double copyIn(QSqlDatabase &db, const QByteArray &copySql, const QByteArray &rows);

} // namespace benchdb
