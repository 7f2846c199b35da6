#pragma once
// Databases for tests, on the throwaway cluster that the CTest fixture "pg" starts.
// Each test executable works in databases of its own, so ctest -j is safe.

#include <QSqlDatabase>
#include <QString>

namespace testdb {

struct ServerInfo
{
    QString host;
    int port = 0;
    QString user;
    QString dataDir; // the cluster's data folder (for stopping and starting it in a test)
    QString binDir; // PostgreSQL's bin folder (pg_ctl)
    QString socketDir;
};

// Reads $SUITE_TEST_INFO/pg.env. Throws std::runtime_error when the fixture is not running:
// a database test fails without its server, it never skips.
ServerInfo serverInfo();

// Drops and creates database `name`, applies the schema of every subsystem in build order and
// returns an open QPSQL connection named `name`.
QSqlDatabase createDatabase(const QString &name);

// Same without any schema.
QSqlDatabase createEmptyDatabase(const QString &name);

// The text of a data-link file (.udl) that reaches database `name` of the test cluster through
// ODBC: the provider MSDASQL with the PostgreSQL ODBC driver, as a shop's file names its
// point-of-sale database. The programs open it with Qt's ODBC driver.
QString odbcDataLink(const QString &name);

// Applies every <folder>/schema.sql of the source tree, in the order of scripts/schema-order.txt.
void applySchema(QSqlDatabase db);

// Runs a statement and throws std::runtime_error with the database's message on failure.
void exec(QSqlDatabase db, const QString &sql);

// pg_ctl stop / start of the test cluster (for tests of lost connections). Other tests keep
// running against the same cluster, so keep the outage short.
bool stopServer();
bool startServer();
// pg_ctl stop -m immediate: the cluster goes as after a power cut and replays its log at the
// next start.
bool stopServerImmediately();

} // namespace testdb
