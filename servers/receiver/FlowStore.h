#pragma once
// Sale lines as rows of ScaleFlowInfo: the decoded row, the storage behind an interface (the
// database, or a fake in fuzzing), and the handling of one received datagram.

#include "servers/receiver/FlowProtocol.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <span>

struct pg_conn;
struct pg_result;

namespace servers::receiver {

struct FlowRow
{
    QString FlowNr;
    int PluNr = 0;
    QString EAN_Nr;
    QString PluName;
    double OldPrice = 0;
    double CurrentPrice = 0;
    double Weight = 0;
    qint64 Count = 0; // the record carries an unsigned 32-bit value
    double Total = 0; // TotalPrice2 for trade type 5, else TotalPrice
    int ByWeight = 0;
    int PriceType = 0;
    QString PriceTypeDesc;
    int OperatorNo = 0;
    int ScaleNr = 0;
    int TradeType = 0;
    QString TradeTypeDesc;
    int WeightOrCountType = 0;
    QString WeightOrCountTypeDesc;
    int PaperType = 0;
    QDateTime TradeTime;
};

QString PriceTypeDesc(int priceType);
QString TradeTypeDesc(int tradeType);
QString WeightOrCountTypeDesc(int type);

// The six time bytes over the time of receipt: a bad date keeps the time of receipt, a good date
// with a bad time gives that date at 00:00.
QDateTime DecodeTradeTime(const std::array<uint8_t, 6> &bytes, const QDateTime &now);

// The row of a decoded record received at `now` (FlowNr prefixed with now's date "yyMMdd_").
FlowRow MakeFlowRow(const FlowRecord &record, const QDateTime &now);

// Save results: 0 stored or already stored; -1 empty FlowNr; -2 no connection; -9 the insert
// failed (the database's message in LastErrorText).
class FlowStore
{
public:
    virtual ~FlowStore() = default;
    virtual bool isConnected() = 0;
    // Closes and opens the connection once.
    virtual void reopen() = 0;
    // Probes the connection and reopens it when it is gone; true when it is usable.
    [[nodiscard]] virtual bool ConnectDatabase() = 0;
    [[nodiscard]] virtual int SaveFlowRecord(const FlowRow &row, const QDateTime &insertTime) = 0;
    // True when the last failure came from a lost connection.
    virtual bool lastFailureLostConnection() = 0;
    QString LastErrorText;
};

class PgFlowStore : public FlowStore
{
public:
    // db: a connection owned by the calling thread. reconnectWaitMs: pause after a failed open.
    explicit PgFlowStore(QSqlDatabase db, int reconnectWaitMs = 500);
    ~PgFlowStore() override;

    bool isConnected() override;
    void reopen() override;
    [[nodiscard]] bool ConnectDatabase() override;
    [[nodiscard]] int SaveFlowRecord(const FlowRow &row, const QDateTime &insertTime) override;
    bool lastFailureLostConnection() override;

private:
    void dropStatements();
    int saveOnLibpq(pg_conn *conn, const FlowRow &row, const QDateTime &insertTime);
    // A statement that failed on libpq: the server's message (else the connection's) in
    // LastErrorText, the prepared statements dropped (they may belong to a lost session, and
    // are prepared again next time); -9.
    int failedOnLibpq(pg_conn *conn, const pg_result *res);

    QSqlDatabase m_db;
    int m_waitMs;
    bool m_lost = false;
    std::unique_ptr<QSqlQuery> m_insert; // TotalPrice
    std::unique_ptr<QSqlQuery> m_insert2; // TotalPrice2
    // The same two inserts straight on libpq (QPSQL connections): the session they were
    // prepared in and which are.
    pg_conn *m_pgConn = nullptr;
    std::array<bool, 2> m_pgPrepared{};
};

struct FlowHandlerEnv
{
    FlowStore *store = nullptr;
    // False while the log is switched off: the line of a stored sale is then not even made.
    bool logging = true;
    std::function<void(const QString &)> log;
    std::function<QDateTime()> now;
    // Sends the acknowledgement; 0 or the error number.
    std::function<int(std::span<const uint8_t>)> send;
};

// Handles one received datagram; true when an acknowledgement was sent.
bool HandleFlowDatagram(std::span<const uint8_t> datagram, const QString &senderIp,
                        const FlowHandlerEnv &env);

} // namespace servers::receiver
