#pragma once
// Product look-ups of the look-up server, from the suite's own product table or a
// point-of-sale database, over one connection owned by the calling thread.
//
//   UserDBType 0  pluinfo of one data file, modes 2-6
//              1  思迅 supermarket edition: t_bd_item_info, special prices t_rm_spec_price
//              2  思迅 new-retail edition: t_bd_item_info, branch prices t_pc_branch_price,
//                 promotion plans t_rm_plan_flow + t_rm_plan_master
//              3  方象5000: product, discount prices FTDSCB
//              4  the view view_pluinfo laid out like pluinfo, modes 2-6
//              others: no query (the point-of-sale editions without a look-up), result -1
//
// Every value from the request or the settings is a bound parameter; table and column names are
// fixed texts. The point-of-sale queries (types 1-4) stay within SQL that SQL Server and
// PostgreSQL both run: they fetch the few candidate rows by item number (in every written form
// of the number) and the rules that depend on column types (numeric item numbers, branch
// numbers, date, time and weekday windows) are applied here, against the database server's
// clock.
//
// Statements are prepared once per connection and reused; a lost connection drops and reopens
// them.

#include "servers/lookup/LookupSettings.h"
#include "servers/lookup/PluProtocol.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

struct pg_conn;

namespace servers::lookup {

class UserPluLookup
{
public:
    using LogFn = std::function<void(const QString &)>;
    explicit UserPluLookup(QSqlDatabase db, LogFn log);
    ~UserPluLookup();
    UserPluLookup(const UserPluLookup &) = delete;
    UserPluLookup &operator=(const UserPluLookup &) = delete;

    // Fills the cleared item. 1 found, 0 not found, -1 failed (logged). A failure on a lost
    // connection reopens it, so the next request is served again.
    [[nodiscard]] int LookupUserPlu(uint32_t number, uint8_t mode, PluItem &item,
                                    const LookupSettings &s);

    QSqlDatabase database() const { return m_db; }
    // Drops the prepared statements while their session is still there.
    void releaseStatements();

    // The date, time and weekday windows of the point-of-sale look-ups follow the database
    // server's clock; tests may put a fixed time in its place.
    void setServerClock(std::function<QDateTime()> now) { m_serverClock = std::move(now); }

private:
    enum Statement {
        NoStatement = -1, // a statement the look-up does not have: an empty line in the log
        OwnFirst = 0, // 2 file comparisons x 6 mode shapes
        ViewFirst = OwnFirst + 12, // 6 mode shapes
        SxItem1 = ViewFirst + 6,
        SxSpecialPrice1,
        SxItem2,
        SxBranchPrice2,
        SxPlanPrice2,
        FxProduct,
        FxDiscount,
        StatementCount
    };
    struct Window; // today, now and weekday of the server

    int lookupOwn(uint32_t number, uint8_t mode, PluItem &item, const LookupSettings &s);
    int lookupOwnPg(pg_conn *conn, int key, uint32_t number, PluItem &item,
                    const LookupSettings &s);
    int lookupView(uint32_t number, uint8_t mode, PluItem &item);
    int lookupSiXun(int type, uint32_t number, PluItem &item, const LookupSettings &s);
    int lookupFangXiang(uint32_t number, PluItem &item);

    QSqlQuery *statement(int key);
    QString statementText(int key) const;
    // Logs the failure (first line, then the statements' texts), closes the statements and
    // reopens a lost connection.
    int failed(const QString &prefix, QSqlQuery *q, std::span<const int> keys);
    // The statement of key, bound by `bind` and executed; nullptr when it could not be prepared
    // or executed, which is then logged as `failed` does with the texts of logKeys.
    QSqlQuery *executed(int key, const QString &prefix, std::span<const int> logKeys,
                        const std::function<void(QSqlQuery &)> &bind);
    Window serverWindow(const QVariant &serverNow) const;
    void reconnectIfLost();

    QSqlDatabase m_db;
    LogFn m_log;
    std::array<std::unique_ptr<QSqlQuery>, StatementCount> m_statements;
    std::unique_ptr<QSqlQuery> m_unprepared; // the last statement whose preparation failed
    std::function<QDateTime()> m_serverClock;
    // The own product table's statements straight on libpq: the session they were prepared in.
    pg_conn *m_pgConn = nullptr;
    std::array<bool, ViewFirst - OwnFirst> m_pgPrepared{};
    std::array<std::string, ViewFirst - OwnFirst> m_pgNames; // statement names, made once
    QString m_pgFileNr; // the data file number last bound, and its UTF-8 form
    QByteArray m_pgFileNrUtf8;
};

// WHERE condition and ORDER BY of a look-up mode on the column `column`; the number is bound
// as :nr. Modes other than 2-6 select no row.
QString ModeCondition(uint8_t mode, const QString &column);

} // namespace servers::lookup
