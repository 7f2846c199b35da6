#pragma once
// How the master-data screens put the built-in rows of a table in.

#include "core/ui/FormKit.h"

#include <functional>

class QSqlQuery;
class TDM;

// Stores built-in rows under their own ids: insert runs the statements on q (false once one
// failed), then the id sequence of table is moved past the highest id, so that the next row
// added does not take one of them. One transaction under the keep-alive hold, all or nothing.
// True when the rows are in.
bool SeedRows(TDM &dm, form::SqlName table, const std::function<bool(QSqlQuery &q)> &insert);
