/*
 * Turns a sale datagram into a row of scaleflowinfo and acknowledges it to the scale.
 * HandleFlowDatagram leads: it has the datagram checked, converts the record with MakeFlowRow,
 * saves the row through the store and sends the acknowledgement only after the save returned 0.
 * PgFlowStore inserts straight on libpq when the connection yields a handle and through QSqlQuery
 * otherwise. Both ways share the connection, the flag m_lost and LastErrorText, and their prepared
 * statements are dropped together whenever an execution fails or the connection is reopened.
 */
#include "servers/receiver/FlowStore.h"

#include "servers/shell/ServerDb.h"
#include "servers/shell/ServerLog.h"

#include <QSqlError>
#include <QThread>
#include <QVariant>

#include <libpq-fe.h>

#include <charconv>
#include <string>

namespace servers::receiver {

QString PriceTypeDesc(int priceType)
{
    switch (priceType) {
    case 0:
        return QStringLiteral("秤内价格");
    case 1:
        return QStringLiteral("变价");
    case 2:
        return QStringLiteral("单价打折");
    case 3:
        return QStringLiteral("临时价格");
    case 4:
        return QStringLiteral("特价");
    case 5:
        return QStringLiteral("变总价");
    case 6:
        return QStringLiteral("总价打折");
    // 9 is the value MakeFlowRow puts in for PLU 0, where a price source has no meaning.
    case 9:
        return QStringLiteral("-");
    default:
        return QStringLiteral("未知");
    }
}

QString TradeTypeDesc(int tradeType)
{
    switch (tradeType) {
    case 0:
        return QStringLiteral("正常交易");
    case 1:
        return QStringLiteral("取消交易");
    case 5:
        return QStringLiteral("小计");
    default:
        return QStringLiteral("未知");
    }
}

QString WeightOrCountTypeDesc(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("计重");
    case 1:
        return QStringLiteral("大货物");
    case 2:
        return QStringLiteral("计数");
    case 3:
        return QStringLiteral("手工计重");
    case 4:
        return QStringLiteral("手工计数");
    // As with the price type, MakeFlowRow sets 9 for PLU 0.
    case 9:
        return QStringLiteral("-");
    default:
        return QStringLiteral("未知");
    }
}

// The bytes are day, month, year - 2000, hour, minute, second: 31, 12, 24, 23, 59, 58 is
// 2024-12-31 23:59:58. An impossible date such as 30 February discards the whole reading in favour
// of now, while an impossible time alone keeps the date and becomes midnight.
QDateTime DecodeTradeTime(const std::array<uint8_t, 6> &b, const QDateTime &now)
{
    const QDate date(2000 + b[2], b[1], b[0]);
    if (!date.isValid())
        return now;
    const QTime time(b[3], b[4], b[5]);
    // A clock reading, as the server's own clock (LocalClockReading): no time zone involved.
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

// Converts the scale's integers to the units of the table and fills in the descriptions. PLU 0
// decides the name and the two type codes here; which total column the row goes to is decided
// later, by TradeType 5.
FlowRow MakeFlowRow(const FlowRecord &r, const QDateTime &now)
{
    FlowRow row;
    const shell::ClockText clock = shell::FormatClockText(now);
    // Picks yyMMdd out of yyyy-MM-dd, so 2025-03-09 gives 250309_ in front of the body, as in
    // 250309_001_0002_000003_161. The date is the server's, not the trade time sent by the scale.
    const char day[7] = { clock[2], clock[3], clock[5], clock[6], clock[8], clock[9], '_' };
    const std::string body = FlowNrBody(r);
    row.FlowNr.reserve(qsizetype(7 + body.size()));
    row.FlowNr += QLatin1String(day, 7);
    row.FlowNr += QLatin1String(body.data(), qsizetype(body.size()));
    row.PluNr = r.pluNr;
    row.EAN_Nr = QString::fromStdU16String(r.ean);
    row.PluName = r.pluNr == 0 ? QStringLiteral("小计") : QString::fromStdU16String(r.name);
    row.OldPrice = r.oldPrice / 100.0;
    row.CurrentPrice = r.price / 100.0;
    // One field of the record holds either a weight or a piece count. A weighed 12345 becomes
    // Weight 1.2345 with Count 0; otherwise it becomes Count 12345 with Weight 0. Note that
    // ByWeight is 0 for weighed goods and 1 for pieces.
    if (r.weighed()) {
        row.ByWeight = 0;
        row.Weight = r.weightOrCount / 10000.0;
        row.Count = 0;
    } else {
        row.ByWeight = 1;
        row.Weight = 0;
        row.Count = r.weightOrCount;
    }
    row.Total = r.total / 100.0;
    row.PriceType = r.pluNr == 0 ? 9 : r.priceType;
    row.PriceTypeDesc = PriceTypeDesc(row.PriceType);
    row.OperatorNo = r.operatorNo;
    row.ScaleNr = r.scaleNr;
    row.TradeType = r.tradeType;
    row.TradeTypeDesc = TradeTypeDesc(r.tradeType);
    row.WeightOrCountType = r.pluNr == 0 ? 9 : r.weightOrCountType;
    row.WeightOrCountTypeDesc = WeightOrCountTypeDesc(row.WeightOrCountType);
    row.PaperType = r.paperType;
    row.TradeTime = DecodeTradeTime(r.tradeTime, now);
    return row;
}

PgFlowStore::PgFlowStore(QSqlDatabase db, int reconnectWaitMs)
    : m_db(std::move(db)),
      m_waitMs(reconnectWaitMs)
{
}

// Runs before the members are destroyed, so the queries are gone before the connection handle is.
PgFlowStore::~PgFlowStore()
{
    dropStatements();
}

// On the libpq side this only forgets that the statements were prepared; nothing is deallocated in
// the session. If the session lives on, the next PQprepare reports the name as taken, which
// saveOnLibpq accepts.
void PgFlowStore::dropStatements()
{
    m_insert.reset();
    m_insert2.reset();
    m_pgConn = nullptr;
    m_pgPrepared = {};
}

namespace {

// The shortest text that reads back as the same double.
std::string numberText(double v)
{
    char buf[32];
    // to_chars ignores the locale, so the decimal sign is a point, as the database expects in a
    // number sent as text.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Frees the result on every way out of the scope; PQclear accepts a null pointer. Do not copy a
// holder, or the result would be freed twice.
struct PgResultHolder
{
    PGresult *r = nullptr;
    ~PgResultHolder() { PQclear(r); }
};

} // namespace

// Sends all values as text parameters and returns 0 or -9. A line that is already stored also
// gives 0, since an insert that skips its row still ends with PGRES_COMMAND_OK.
int PgFlowStore::saveOnLibpq(pg_conn *conn, const FlowRow &row, const QDateTime &insertTime)
{
    // A column name cannot be a parameter, so subtotals, which fill totalprice2 instead of
    // totalprice, need a statement and a slot of their own.
    const bool subtotal = row.TradeType == 5;
    const std::size_t slot = subtotal ? 1 : 0;
    const char *name = subtotal ? "tallypost_insert_subtotal" : "tallypost_insert";
    // Prepared statements belong to one server session, so another connection starts with none. A
    // new connection could get the address of the old one; reopen therefore clears m_pgConn as
    // well.
    if (conn != m_pgConn) {
        m_pgConn = conn;
        m_pgPrepared = {};
    }
    if (!m_pgPrepared[slot]) {
        // A repeated line (same FlowNr) is no error and stores nothing: the scale only
        // repeats lines whose acknowledgement it missed.
        const QByteArray sql =
                QStringLiteral(
                        "insert into scaleflowinfo (flownr, plunr, ean_nr, pluname, oldprice, "
                        "currentprice, weight, count, %1, byweight, pricetype, pricetypedesc, "
                        "operatorno, "
                        "scalenr, tradetype, tradetypedesc, weightorcounttype, "
                        "weightorcounttypedesc, "
                        "papertype, delflag, tradetime, inserttime) values ($1, $2, $3, $4, $5, "
                        "$6, $7, "
                        "$8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, 0, "
                        "cast($20 as timestamp), cast($21 as timestamp)) on conflict (flownr) do "
                        "nothing")
                        .arg(subtotal ? QStringLiteral("totalprice2")
                                      : QStringLiteral("totalprice"))
                        .toUtf8();
        // No parameter types are given, so the server infers them from the columns and the casts.
        PgResultHolder prep{ PQprepare(conn, name, sql.constData(), 21, nullptr) };
        // 42P05: still there from before a failed execution in the same session.
        const char *state = PQresultErrorField(prep.r, PG_DIAG_SQLSTATE);
        if (PQresultStatus(prep.r) != PGRES_COMMAND_OK && !(state && qstrcmp(state, "42P05") == 0))
            return failedOnLibpq(conn, prep.r);
        m_pgPrepared[slot] = true;
    }
    const QByteArray texts[] = {
        row.FlowNr.toUtf8(),        row.EAN_Nr.toUtf8(),        row.PluName.toUtf8(),
        row.PriceTypeDesc.toUtf8(), row.TradeTypeDesc.toUtf8(), row.WeightOrCountTypeDesc.toUtf8(),
    };
    const shell::ClockText tradeTime = shell::FormatClockText(row.TradeTime);
    const shell::ClockText inserted = shell::FormatClockText(insertTime);
    const std::string numbers[] = {
        std::to_string(row.PluNr),      numberText(row.OldPrice),
        numberText(row.CurrentPrice),   numberText(row.Weight),
        std::to_string(row.Count),      numberText(row.Total),
        std::to_string(row.ByWeight),   std::to_string(row.PriceType),
        std::to_string(row.OperatorNo), std::to_string(row.ScaleNr),
        std::to_string(row.TradeType),  std::to_string(row.WeightOrCountType),
        std::to_string(row.PaperType),
    };
    // The order must follow the column list of the insert, not the order of texts and numbers.
    // delflag is a literal 0 and takes no parameter, so $19 is papertype and $20 already the trade
    // time. The array holds bare pointers: texts, numbers and both clock texts have to live until
    // the execution is over.
    const char *values[21] = {
        texts[0].constData(), numbers[0].c_str(),   texts[1].constData(), texts[2].constData(),
        numbers[1].c_str(),   numbers[2].c_str(),   numbers[3].c_str(),   numbers[4].c_str(),
        numbers[5].c_str(),   numbers[6].c_str(),   numbers[7].c_str(),   texts[3].constData(),
        numbers[8].c_str(),   numbers[9].c_str(),   numbers[10].c_str(),  texts[4].constData(),
        numbers[11].c_str(),  texts[5].constData(), numbers[12].c_str(),  tradeTime.data(),
        inserted.data(),
    };
    PgResultHolder res{ shell::ExecPreparedPolling(conn, name, 21, values) };
    return PQresultStatus(res.r) == PGRES_COMMAND_OK ? 0 : failedOnLibpq(conn, res.r);
}

// Takes the message of the result first and that of the connection when it is empty, as it is for
// a null result. The caller's holder still owns the result, so it is not cleared here.
int PgFlowStore::failedOnLibpq(pg_conn *conn, const pg_result *res)
{
    LastErrorText = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    if (LastErrorText.isEmpty())
        LastErrorText = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    dropStatements();
    return -9;
}

// isOpen alone can stay true after the server has gone away, so a loss noticed after a failed save
// is remembered in m_lost.
bool PgFlowStore::isConnected()
{
    return m_db.isOpen() && !m_lost;
}

// The statements go first because they belong to the session being closed. This is a single
// attempt without a wait, and m_lost records how it ended.
void PgFlowStore::reopen()
{
    dropStatements();
    m_db.close();
    m_lost = !m_db.open();
}

// Returns at once when the connection still works. Otherwise it tries twice and sleeps after each
// failure, so with a wait of 500 ms the calling thread is held for at least one second before
// false is returned.
bool PgFlowStore::ConnectDatabase()
{
    if (m_db.isOpen() && !shell::IsConnectionLost(m_db)) {
        m_lost = false;
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        reopen();
        if (!m_lost)
            return true;
        QThread::msleep(static_cast<unsigned long>(m_waitMs));
    }
    return false;
}

// Only ever sets m_lost; a successful reopen or ConnectDatabase clears it again.
bool PgFlowStore::lastFailureLostConnection()
{
    if (shell::IsConnectionLost(m_db))
        m_lost = true;
    return m_lost;
}

// Returns 0 when the row is stored or was there already, -1 for a blank FlowNr, -2 when the
// connection is closed and -9 when the database refused a statement. Only -9 makes the caller look
// for a lost connection.
int PgFlowStore::SaveFlowRecord(const FlowRow &row, const QDateTime &insertTime)
{
    if (row.FlowNr.trimmed().isEmpty())
        return -1;
    if (!m_db.isOpen())
        return -2;
    LastErrorText.clear();
    // With a libpq handle the rest of this function is not used. The QSqlQuery way below stores
    // the same columns, so a change to one insert has to be made in the other too.
    if (pg_conn *conn = PgHandle(m_db))
        return saveOnLibpq(conn, row, insertTime);
    const bool subtotal = row.TradeType == 5;
    std::unique_ptr<QSqlQuery> &q = subtotal ? m_insert2 : m_insert;
    if (!q) {
        q = std::make_unique<QSqlQuery>(m_db);
        // A repeated line (same FlowNr) is no error and stores nothing: the scale only
        // repeats lines whose acknowledgement it missed.
        const QString sql =
                QStringLiteral(
                        "insert into scaleflowinfo (flownr, plunr, ean_nr, pluname, oldprice, "
                        "currentprice, weight, count, %1, byweight, pricetype, pricetypedesc, "
                        "operatorno, "
                        "scalenr, tradetype, tradetypedesc, weightorcounttype, "
                        "weightorcounttypedesc, "
                        "papertype, delflag, tradetime, inserttime) values (:flownr, :plunr, :ean, "
                        ":name, "
                        ":oldprice, :price, :weight, :count, :total, :byweight, :pricetype, "
                        ":pricetypedesc, "
                        ":operatorno, :scalenr, :tradetype, :tradetypedesc, :wctype, :wcdesc, "
                        ":papertype, 0, "
                        "cast(:tradetime as timestamp), cast(:inserttime as timestamp)) "
                        "on conflict (flownr) do nothing")
                        .arg(subtotal ? QStringLiteral("totalprice2")
                                      : QStringLiteral("totalprice"));
        if (!q->prepare(sql)) {
            LastErrorText = q->lastError().text();
            // An unprepared query must not stay in the slot, or the next call would skip the
            // preparation and execute it.
            q.reset();
            return -9;
        }
    }
    q->bindValue(QStringLiteral(":flownr"), row.FlowNr);
    q->bindValue(QStringLiteral(":plunr"), row.PluNr);
    q->bindValue(QStringLiteral(":ean"), row.EAN_Nr);
    q->bindValue(QStringLiteral(":name"), row.PluName);
    q->bindValue(QStringLiteral(":oldprice"), row.OldPrice);
    q->bindValue(QStringLiteral(":price"), row.CurrentPrice);
    q->bindValue(QStringLiteral(":weight"), row.Weight);
    q->bindValue(QStringLiteral(":count"), row.Count);
    q->bindValue(QStringLiteral(":total"), row.Total);
    q->bindValue(QStringLiteral(":byweight"), row.ByWeight);
    q->bindValue(QStringLiteral(":pricetype"), row.PriceType);
    q->bindValue(QStringLiteral(":pricetypedesc"), row.PriceTypeDesc);
    q->bindValue(QStringLiteral(":operatorno"), row.OperatorNo);
    q->bindValue(QStringLiteral(":scalenr"), row.ScaleNr);
    q->bindValue(QStringLiteral(":tradetype"), row.TradeType);
    q->bindValue(QStringLiteral(":tradetypedesc"), row.TradeTypeDesc);
    q->bindValue(QStringLiteral(":wctype"), row.WeightOrCountType);
    q->bindValue(QStringLiteral(":wcdesc"), row.WeightOrCountTypeDesc);
    q->bindValue(QStringLiteral(":papertype"), row.PaperType);
    // Both times are bound as plain text and cast by the database, so no time zone conversion can
    // shift the clock reading.
    q->bindValue(QStringLiteral(":tradetime"),
                 QString::fromLatin1(shell::FormatClockText(row.TradeTime).data()));
    q->bindValue(QStringLiteral(":inserttime"),
                 QString::fromLatin1(shell::FormatClockText(insertTime).data()));
    if (!q->exec()) {
        LastErrorText = q->lastError().text();
        // The statement may belong to a lost session; prepare again next time.
        dropStatements();
        return -9;
    }
    // Frees what the execution holds but keeps the statement prepared for the next line.
    q->finish();
    return 0;
}

namespace {

// Lists the row in full for the log when it could not be saved. The texts pass as UTF-8, which
// asprintf expects for %s.
QString flowLine(const FlowRow &row)
{
    return QString::asprintf(
            "FlowNr=%s,Plu_Nr=%d,EAN_Nr=%s,PluName=%s,OldPrice=%0.2f,CurrentPrice=%0.2f,"
            "Weight=%0.3f,Count=%lld,TotalPrice=%0.3f,ByWeight=%d,PriceType=%d,sPriceType=%s,"
            "iOperator=%d,iScaleNr=%d,TradeType=%d,sTradeType=%s,WieghtOrCountType=%d,"
            "sWieghtOrCountType=%s,PaperType=%d,TradeTime=%s",
            row.FlowNr.toUtf8().constData(), row.PluNr, row.EAN_Nr.toUtf8().constData(),
            row.PluName.toUtf8().constData(), row.OldPrice, row.CurrentPrice, row.Weight,
            static_cast<long long>(row.Count), row.Total, row.ByWeight, row.PriceType,
            row.PriceTypeDesc.toUtf8().constData(), row.OperatorNo, row.ScaleNr, row.TradeType,
            row.TradeTypeDesc.toUtf8().constData(), row.WeightOrCountType,
            row.WeightOrCountTypeDesc.toUtf8().constData(), row.PaperType,
            shell::FormatClockText(row.TradeTime).data());
}

// Has three forms: a subtotal shows only its total, a row with a Count above 0 shows the pieces,
// and everything else shows the weight. A piece row with Count 0 therefore appears with weight
// 0.000.
QString storedLine(const FlowRow &row, const QString &senderIp)
{
    const QByteArray ip = senderIp.toUtf8();
    const shell::ClockText clock = shell::FormatClockText(row.TradeTime);
    // Points into clock, past the five characters of the year and its dash, so clock must stay
    // alive while it is used.
    const char *tradeTime = clock.data() + 5; // MM-dd HH:mm:ss
    const QByteArray flowNr = row.FlowNr.toUtf8();
    if (row.TradeType == 5) {
        return QString::asprintf("%s\t交易时间:%s, 流水号:%s, 收据小计: %0.2f\r\n", ip.constData(),
                                 tradeTime, flowNr.constData(), row.Total);
    }
    if (row.Count > 0) {
        return QString::asprintf(
                "%s\t交易时间:%s, 流水号:%s, 品名:%s, 单价:%0.2f, 数量:%lld, 总价: "
                "%0.2f,价格来源:%s, %s",
                ip.constData(), tradeTime, flowNr.constData(), row.PluName.toUtf8().constData(),
                row.CurrentPrice, static_cast<long long>(row.Count), row.Total,
                row.PriceTypeDesc.toUtf8().constData(), row.TradeTypeDesc.toUtf8().constData());
    }
    return QString::asprintf("%s\t交易时间:%s, 流水号:%s, 品名:%s, 单价:%0.2f, 重量%0.3f, "
                             "总价: %0.2f,价格来源:%s, %s",
                             ip.constData(), tradeTime, flowNr.constData(),
                             row.PluName.toUtf8().constData(), row.CurrentPrice, row.Weight,
                             row.Total, row.PriceTypeDesc.toUtf8().constData(),
                             row.TradeTypeDesc.toUtf8().constData());
}

} // namespace

// Returns true only when the row was saved and the acknowledgement was sent. In the other cases
// the scale gets no confirmation and may send the line again.
bool HandleFlowDatagram(std::span<const uint8_t> datagram, const QString &senderIp,
                        const FlowHandlerEnv &env)
{
    FlowRecord record;
    switch (CheckFlowDatagram(datagram, record)) {
    case FlowCheck::WrongLength:
        env.log(QStringLiteral("Recv Error data len=") + QString::number(datagram.size())
                + QStringLiteral(",Remote IP:") + senderIp);
        return false;
    case FlowCheck::Dropped:
    case FlowCheck::ZeroFlowId:
        return false;
    case FlowCheck::Ok:
        break;
    }
    std::array<uint8_t, FlowAckSize> ack = BuildFlowAck(datagram);

    // Read once, so that the date in FlowNr, the substitute for an unusable trade time and the
    // insert time agree even around midnight.
    const QDateTime now = env.now();
    const FlowRow row = MakeFlowRow(record, now);

    FlowStore &store = *env.store;
    // Reopening is tried once without waiting, and the save follows whatever came of it; if the
    // connection is still closed, the save returns -2 and the row ends up in the log.
    if (!store.isConnected()) {
        env.log(QStringLiteral("数据库连接异常，Err1"));
        store.reopen();
    }
    const int result = store.SaveFlowRecord(row, now);
    if (result != 0) {
        env.log(QStringLiteral("Recv flow info(Remote IP:") + senderIp
                + QStringLiteral(",save error:ret=") + QString::number(result)
                + QStringLiteral("; ") + store.LastErrorText);
        env.log(flowLine(row));
        // Here the slower reconnect with its waits is used, but only to have the connection ready
        // for later datagrams. The current row is not saved again; without an acknowledgement its
        // return depends on the scale.
        if (result == -9 && store.lastFailureLostConnection()) {
            env.log(QStringLiteral("数据库尝试重新连接！"));
            store.ConnectDatabase();
        }
        if (!store.isConnected())
            env.log(QStringLiteral("数据库连接异常，Err2"));
        return false;
    }

    if (env.logging)
        env.log(storedLine(row, senderIp));
    // The row is already stored at this point, so a failed send loses nothing: a repeat with the
    // same FlowNr is skipped by the insert, gives 0 and is acknowledged then.
    const int err = env.send(ack);
    if (err != 0)
        env.log(QStringLiteral("Send response data Failed, Err:") + QString::number(err));
    return err == 0;
}

} // namespace servers::receiver
