#pragma once
// How the screens report a database statement that failed (the connection lost, a constraint
// broken): one message box, the dialog stays as typed, nothing was saved.

#include <QSqlError>

// "23505": PostgreSQL's unique violation, reported by QPSQL as the native error code.
bool IsUniqueViolation(const QSqlError &error);

void ShowDbError(const QSqlError &error);
