#pragma once
// How the screens report a database statement that failed (the connection lost, a constraint
// broken): one message box, the dialog stays as typed, nothing was saved.

#include <QSqlError>

// "23505": PostgreSQL's unique violation, reported by QPSQL as the native error code.
bool IsUniqueViolation(const QSqlError &error);

// Shows a failed statement: a database out of reach as "系统数据库访问失败，请在检查后重试！！"
// (the driver's words go to the log, once per outage), any other error with the database's
// words.
void ShowDbError(const QSqlError &error);

// When the error means the program's database is out of reach: notes the outage (one log line
// per outage) and returns true; the caller tells the user. False for any other error.
bool NoteIfOutage(const QSqlError &error);

class QSqlQuery;

// Runs the prepared update of one row. False, said, when the statement failed (ShowDbError) or
// changed no row because the row was deleted meanwhile, by another program or window (goneText
// in an information box): nothing was saved and the dialog stays as typed.
bool ExecRowUpdate(QSqlQuery &q, const QString &goneText);
