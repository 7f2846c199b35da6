/*
 * Runs the caller's inserts and the sequence update in one transaction, and turns any failure, a
 * failed commit included, into a rollback and false.
 */
#include "recorddata/ui/SeedRows.h"

#include "core/dm/Unit_dm.h"

#include <QSqlQuery>

bool SeedRows(TDM &dm, form::SqlName table, const std::function<bool(QSqlQuery &q)> &insert)
{
    QSqlDatabase db = dm.conn;
    TDM::KeepAliveHold hold(dm);
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    // With a highest id of 12, the next added row gets 13.
    const bool ok = insert(q)
            && q.exec(QStringLiteral("select setval('%1_id_seq', (select max(id) from %1))")
                              .arg(QLatin1String(table.text)));
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}
