#pragma once
// Product look-ups of the look-up server, from the suite's own product table or a
// point-of-sale database, over one connection owned by the calling thread.
//
//   UserDBType 0  pluinfo of one data file, modes 2-6
//              4  the view view_pluinfo laid out like pluinfo, modes 2-6
//              others: no query (the point-of-sale editions without a look-up), result -1
// Every value from the request or the settings is a bound parameter.

#include "servers/lookup/LookupSettings.h"
#include "servers/lookup/PluProtocol.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>

namespace servers {

class UserPluLookup
{
public:
    using LogFn = std::function<void(const QString &)>;
    explicit UserPluLookup(QSqlDatabase db, LogFn log);

    // Fills the cleared item. 1 found, 0 not found, -1 failed (logged). A failure on a lost
    // connection reopens it, so the next request is served again.
    int LookupUserPlu(uint32_t number, uint8_t mode, PluItem &item, const LookupSettings &s);

    QSqlDatabase database() const { return m_db; }

private:
    int lookupOwn(uint32_t number, uint8_t mode, PluItem &item, const LookupSettings &s);
    int lookupView(uint32_t number, uint8_t mode, PluItem &item);
    QSqlQuery *prepared(const QString &sql);
    void reconnectIfLost();

    QSqlDatabase m_db;
    LogFn m_log;
    QHash<QString, QSqlQuery *> m_queries;
    std::vector<std::unique_ptr<QSqlQuery>> m_owned;
};

// WHERE condition and ORDER BY of a look-up mode on the column `column`; the number is bound
// as :nr. Modes other than 2-6 select no row.
QString ModeCondition(uint8_t mode, const QString &column);

} // namespace servers
