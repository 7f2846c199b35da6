#pragma once
// How the screens report a database statement that failed (the connection lost, a constraint
// broken): one message box, the dialog stays as typed, nothing was saved.

#include <QSqlError>

// "23505": PostgreSQL's unique violation, reported by QPSQL as the native error code.
bool IsUniqueViolation(const QSqlError &error);

void ShowDbError(const QSqlError &error);

class QSqlQuery;

// Runs the prepared update of one row. False, said, when the statement failed (ShowDbError) or
// changed no row because the row was deleted meanwhile, by another program or window (goneText
// in an information box): nothing was saved and the dialog stays as typed.
bool ExecRowUpdate(QSqlQuery &q, const QString &goneText);
