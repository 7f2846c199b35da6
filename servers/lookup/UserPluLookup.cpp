#include "servers/lookup/UserPluLookup.h"

#include "servers/shell/ServerDb.h"

#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

#include <optional>

namespace servers::lookup {

namespace {

// The columns of pluinfo an item takes, in the order fillFromRow reads them; the view of type 4
// is read in the same order.
const char OwnColumns[] =
        "plunr, ean, departmentnr, name1, unitprice1, unitprice2, countunit, labelnr1, labelnr2, "
        "plutype, changepriceflag, discountflag, printpacketdateflag, printsellbydateflag, "
        "printusebydateflag, traceablityprintflag, printusebydateoffset, printsellbydateoffset, "
        "extracttextnr, nfnr, name2";

const char ViewColumns[] =
        "pluNr, EAN, DepartmentNr, Name1, "
        "case when WeightPriceUnit = 1 then UnitPrice1 * 2 else UnitPrice1 end as UnitPrice1, "
        "UnitPrice2, CountUnit, LabelNr1, LabelNr2, PluType, ChangePriceFlag, DiscountFlag, "
        "PrintPacketDateFlag, PrintSellByDateFlag, PrintUseByDateFlag, TraceablityPrintFlag, "
        "PrintUseByDateoffset, PrintSellByDateoffset, ExtractTextNr, NFNr, Name2, WeightPriceUnit";

// Item numbers of the point-of-sale tables are texts of at most this many characters (思迅) or
// product codes of at most this many (方象5000). 方象 codes are looked for in their plain and
// zero-padded forms, so the database can use its index on the code. A 思迅 item number counts as
// the number it converts to: blanks around it, a plus sign, leading zeros; the statements compare
// the item number without its blanks with every such form of the number (the plain form and
// the zero-padded ones, each also with a plus sign).
constexpr int SiXunItemWidth = 8;
constexpr int SiXunFormCount = 2 * SiXunItemWidth - 1;
constexpr int FangXiangCodeWidth = 13;

std::u16string text(const QVariant &v)
{
    return v.isNull() ? std::u16string() : v.toString().toStdU16String();
}

std::u16string trimmedText(const QVariant &v)
{
    return v.isNull() ? std::u16string() : v.toString().trimmed().toStdU16String();
}

// A price as the database gives it, as text: "12.5", never "12.500000".
std::u16string priceText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).toStdU16String();
    return v.toString().trimmed().toStdU16String();
}

template <class T>
T num(const QVariant &v)
{
    return static_cast<T>(v.toLongLong());
}

// A whole number from a column whose type the outside database chooses (integer, decimal,
// text); 0 for null or a text that is no number.
qint64 wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

bool isOne(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    return v.toString().trimmed().toDouble(&ok) == 1.0 && ok;
}

void fillFromRow(const QSqlQuery &q, PluItem &item, bool trimmed)
{
    item.PluNr = num<int32_t>(q.value(0));
    item.EAN = text(q.value(1));
    item.DepartmentNr = num<int16_t>(q.value(2));
    item.Name1 = text(q.value(3));
    item.UnitPrice1 = priceText(q.value(4));
    item.UnitPrice2 = priceText(q.value(5));
    item.CountUnit = trimmed ? trimmedText(q.value(6)) : text(q.value(6));
    item.LabelNr1 = num<int16_t>(q.value(7));
    item.LabelNr2 = num<int16_t>(q.value(8));
    item.PluType = num<int16_t>(q.value(9));
    item.ChangePriceFlag = num<uint8_t>(q.value(10));
    item.DiscountFlag = num<uint8_t>(q.value(11));
    item.PrintPacketDateFlag = num<uint8_t>(q.value(12));
    item.PrintSellByDateFlag = num<uint8_t>(q.value(13));
    item.PrintUseByDateFlag = num<uint8_t>(q.value(14));
    item.TraceablityPrintFlag = num<uint8_t>(q.value(15));
    item.PrintUseByDateOffset = num<int32_t>(q.value(16));
    item.PrintSellByDateOffset = num<int32_t>(q.value(17));
    item.ExtractTextNr = num<int32_t>(q.value(18));
    item.NFNr = num<int32_t>(q.value(19));
    item.Name2 = trimmed ? trimmedText(q.value(20)) : text(q.value(20));
}

// A product of a vendor's database (SiXun, FangXiang): its number, bar code and name, and the
// fields those databases do not hold (department, label and use-by offset 0, all three dates
// printed, no trace, extra text, nutrition facts or second name). The caller sets the price,
// unit, type, flags and sell-by offset.
void fillVendorItem(PluItem &item, uint32_t number, const QVariant &ean, const QVariant &name)
{
    item.PluNr = static_cast<int32_t>(number);
    item.EAN = text(ean);
    item.DepartmentNr = 0;
    item.Name1 = text(name);
    item.LabelNr1 = 0;
    item.PrintPacketDateFlag = 1;
    item.PrintSellByDateFlag = 1;
    item.PrintUseByDateFlag = 1;
    item.TraceablityPrintFlag = 0;
    item.PrintUseByDateOffset = 0;
    item.ExtractTextNr = 0;
    item.NFNr = 0;
    item.Name2.clear();
}

// The answer of a statement of the PLU columns (null: it failed): its first row into the item.
int firstRowInto(QSqlQuery *q, PluItem &item, bool trimmed)
{
    if (!q)
        return LookupFailed;
    const bool found = q->next();
    if (found)
        fillFromRow(*q, item, trimmed);
    q->finish();
    return found ? LookupFound : LookupNotFound;
}

// The forms of a 思迅 item number that convert to `number`, without the blanks around them:
// "120", "0120", ... "00000120", "+120", "+0120", ... "+0000120"; the remaining places repeat
// the plain form, so the statement text never changes.
void bindSiXunForms(QSqlQuery &q, uint32_t number)
{
    const QString plain = QString::number(number);
    int place = 0;
    for (const QString &sign : { QString(), QStringLiteral("+") }) {
        for (qsizetype width = plain.size(); sign.size() + width <= SiXunItemWidth; ++width)
            q.bindValue(place++, sign + plain.rightJustified(width, u'0'));
    }
    while (place < SiXunFormCount)
        q.bindValue(place++, plain);
}

// ":k0, :k1, ..." for the item-number forms.
QString formPlaceholders(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += (i ? QStringLiteral(", :k") : QStringLiteral(":k")) + QString::number(i);
    return out;
}

// Binds the forms of the number: "120", "0120", ... up to `width` characters; the remaining
// places repeat the plain form, so the statement text never changes.
void bindForms(QSqlQuery &q, uint32_t number, int width)
{
    const QString plain = QString::number(number);
    QString form = plain;
    for (int i = 0; i < width; ++i) {
        q.bindValue(i, form);
        if (form.size() < width)
            form.prepend(u'0');
        else
            form = plain;
    }
}

// The whole number an item-number text stands for as the point-of-sale database converts it:
// blanks, an optional plus sign, digits; blanks at the end are cut first. -1 for a text that is
// no such number (null, empty, a sign alone, decimals, letters) or, with maxLength > 0, longer
// than maxLength characters after the cut.
qint64 itemNumber(const QVariant &v, int maxLength)
{
    if (v.isNull())
        return -1;
    const QString t = v.toString();
    qsizetype e = t.size();
    while (e > 0 && t[e - 1] == u' ')
        --e;
    if (maxLength > 0 && e > maxLength)
        return -1;
    qsizetype b = 0;
    while (b < e && t[b] == u' ')
        ++b;
    if (b < e && t[b] == u'+')
        ++b;
    if (b == e || e - b > 15)
        return -1;
    qint64 value = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A branch or head-store number of the settings as a whole number; none for a text that is no
// number, which then matches no branch.
std::optional<qint64> storeNumber(const QString &s)
{
    bool ok = false;
    const qint64 v = s.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// How a row's branch_no (null taken as 0) fits: 1 the branch itself, 0 the head store, -1 none.
int branchRank(const QVariant &branch, std::optional<qint64> head, std::optional<qint64> sub)
{
    qint64 nr = 0;
    if (!branch.isNull()) {
        bool ok = false;
        nr = branch.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return -1;
    }
    if (sub && nr == *sub)
        return 1;
    if (head && nr == *head)
        return 0;
    return -1;
}

// Stored dates and times as the texts they are compared as: "yyyy-MM-dd" and "HH:mm:ss".
// A null stays a null text; a text column is taken as it is, without blanks around it.
QString dateText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    default:
        return v.toString().trimmed();
    }
}

QString timeText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString().trimmed();
    }
}

bool weekAllows(const QVariant &week, int weekday)
{
    const QString w = week.toString();
    return !week.isNull() && weekday >= 1 && weekday <= w.size() && w[weekday - 1] == u'1';
}

struct PgResult
{
    PGresult *r = nullptr;
    ~PgResult() { PQclear(r); }
};

std::u16string pgText(const PGresult *r, int col)
{
    if (PQgetisnull(r, 0, col))
        return {};
    const char *v = PQgetvalue(r, 0, col);
    const int n = PQgetlength(r, 0, col);
    // Numbers, codes and most names are plain ASCII: widened in place, without a detour.
    std::u16string out(std::size_t(n), u'\0');
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c >= 0x80)
            return QString::fromUtf8(v, n).toStdU16String();
        out[std::size_t(i)] = char16_t(c);
    }
    return out;
}

template <class T>
T pgNum(const PGresult *r, int col)
{
    return static_cast<T>(std::strtoll(PQgetvalue(r, 0, col), nullptr, 10));
}

// The first row of the own-table statement, in the order of OwnColumns.
void fillFromPgRow(const PGresult *r, PluItem &item)
{
    item.PluNr = pgNum<int32_t>(r, 0);
    item.EAN = pgText(r, 1);
    item.DepartmentNr = pgNum<int16_t>(r, 2);
    item.Name1 = pgText(r, 3);
    item.UnitPrice1 = pgText(r, 4);
    item.UnitPrice2 = pgText(r, 5);
    item.CountUnit = pgText(r, 6);
    item.LabelNr1 = pgNum<int16_t>(r, 7);
    item.LabelNr2 = pgNum<int16_t>(r, 8);
    item.PluType = pgNum<int16_t>(r, 9);
    item.ChangePriceFlag = pgNum<uint8_t>(r, 10);
    item.DiscountFlag = pgNum<uint8_t>(r, 11);
    item.PrintPacketDateFlag = pgNum<uint8_t>(r, 12);
    item.PrintSellByDateFlag = pgNum<uint8_t>(r, 13);
    item.PrintUseByDateFlag = pgNum<uint8_t>(r, 14);
    item.TraceablityPrintFlag = pgNum<uint8_t>(r, 15);
    item.PrintUseByDateOffset = pgNum<int32_t>(r, 16);
    item.PrintSellByDateOffset = pgNum<int32_t>(r, 17);
    item.ExtractTextNr = pgNum<int32_t>(r, 18);
    item.NFNr = pgNum<int32_t>(r, 19);
    item.Name2 = pgText(r, 20);
}

} // namespace

struct UserPluLookup::Window
{
    QString today; // yyyy-MM-dd
    QString now; // HH:mm:ss
    int weekday = 0; // 1 Sunday .. 7 Saturday, as SQL Server counts by default
};

namespace {

// Today within [from, to]; a null or empty bound is open.
bool withinDates(const QString &from, const QString &to, const QString &today)
{
    return (from.isEmpty() || today >= from) && (to.isEmpty() || today <= to);
}

} // namespace

QString ModeCondition(uint8_t mode, const QString &column)
{
    switch (mode) {
    case 2:
        return column + QStringLiteral(" = cast(:nr as bigint)");
    case 3:
        return column + QStringLiteral(" >= cast(:nr as bigint) order by ") + column
                + QStringLiteral(" asc");
    case 4:
        return column + QStringLiteral(" <= cast(:nr as bigint) order by ") + column
                + QStringLiteral(" desc");
    case 5:
        return column + QStringLiteral(" > cast(:nr as bigint) order by ") + column
                + QStringLiteral(" asc");
    case 6:
        return column + QStringLiteral(" < cast(:nr as bigint) order by ") + column
                + QStringLiteral(" desc");
    default:
        return column + QStringLiteral(" < 0 and cast(:nr as bigint) >= 0");
    }
}

namespace {

// Statement shape of a mode: 0-4 for modes 2-6, 5 for every other mode.
int modeShape(uint8_t mode)
{
    return mode >= 2 && mode <= 6 ? mode - 2 : 5;
}

uint8_t shapeMode(int shape)
{
    return shape < 5 ? static_cast<uint8_t>(shape + 2) : 0;
}

} // namespace

UserPluLookup::UserPluLookup(QSqlDatabase db, LogFn log)
    : m_db(std::move(db)),
      m_log(std::move(log))
{
}

UserPluLookup::~UserPluLookup()
{
    releaseStatements();
}

void UserPluLookup::releaseStatements()
{
    for (auto &q : m_statements)
        q.reset();
}

QString UserPluLookup::statementText(int key) const
{
    if (key >= OwnFirst && key < ViewFirst) {
        // A file number that is a plain whole number is compared as a number either way, so
        // the index on (filenr, plunr) serves it; any other text only by its text form.
        const bool numeric = key - OwnFirst >= 6;
        return QStringLiteral("select ") + QLatin1String(OwnColumns)
                + QStringLiteral(" from pluinfo where ")
                + (numeric ? QStringLiteral("filenr = :f")
                           : QStringLiteral("cast(filenr as text) = :f"))
                + QStringLiteral(" and ")
                + ModeCondition(shapeMode((key - OwnFirst) % 6), QStringLiteral("plunr"))
                + QStringLiteral(" limit 1");
    }
    if (key >= ViewFirst && key < SxItem1)
        return QStringLiteral("select ") + QLatin1String(ViewColumns)
                + QStringLiteral(" from view_pluinfo where ")
                + ModeCondition(shapeMode(key - ViewFirst), QStringLiteral("pluNr"));
    // The item number without the blanks around it, in the forms bindSiXunForms binds.
    const auto sxItem = [](const char *column) {
        return QStringLiteral("ltrim(rtrim(%1)) in (").arg(QLatin1String(column))
                + formPlaceholders(SiXunFormCount) + u')';
    };
    switch (key) {
    case SxItem1:
        return QStringLiteral(
                       "select CURRENT_TIMESTAMP as server_now, item_no, item_name, unit_no, "
                       "num3, num2, branch_price, change_price, en_dis, sale_price "
                       "from t_bd_item_info where ")
                + sxItem("item_no")
                + QStringLiteral(" and status <= 3 and num3 > 0 order by item_no");
    case SxItem2:
        return QStringLiteral(
                       "select CURRENT_TIMESTAMP as server_now, item_no, item_name, unit_no, "
                       "measure_flag, valid_days, branch_price, change_price, en_dis "
                       "from t_bd_item_info where ")
                + sxItem("item_no") + QStringLiteral(" and measure_flag > 0 order by item_no");
    case SxBranchPrice2:
        return QStringLiteral("select item_no, branch_no, sale_price from t_pc_branch_price "
                              "where ")
                + sxItem("item_no") + QStringLiteral(" and sale_flag = 0 order by branch_no");
    case SxSpecialPrice1:
        return QStringLiteral(
                       "select item_no, branch_no, flow_no, spe_price, start_date, end_date, "
                       "begin_time, end_time, week from t_rm_spec_price where ")
                + sxItem("item_no") + QStringLiteral(" and special_type <> '2' order by flow_no");
    case SxPlanPrice2:
        return QStringLiteral("select f.item_no as plu_no, f.plan_no, f.branch_no, f.begin_date, "
                              "f.end_date, f.begin_time, f.end_time, f.week, f.price as spe_price "
                              "from t_rm_plan_flow f join t_rm_plan_master m "
                              "on m.plan_no = f.plan_no and m.approve_flag = 1 "
                              "where ")
                + sxItem("f.item_no") + QStringLiteral(" order by f.plan_no");
    case FxProduct:
        return QStringLiteral("select CURRENT_TIMESTAMP as server_now, ProdCode, ProdName, Price, "
                              "ValidDays, BarCode from product where ProdCode in (")
                + formPlaceholders(FangXiangCodeWidth) + QStringLiteral(") order by ProdCode");
    case FxDiscount:
        return QStringLiteral("select DscPrice, BeginDate, EndDate, BeginTime, EndTime from FTDSCB "
                              "where ProdCode = :code "
                              "order by FormNo desc, ProdCode, EndDate, EndTime");
    default:
        return {};
    }
}

QSqlQuery *UserPluLookup::statement(int key)
{
    std::unique_ptr<QSqlQuery> &slot = m_statements[static_cast<std::size_t>(key)];
    if (!slot) {
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(statementText(key))) {
            // Kept for the log line; prepared again at the next request (the table may be
            // there by then, or the connection back).
            m_unprepared = std::move(q);
            return nullptr;
        }
        slot = std::move(q);
    }
    return slot.get();
}

void UserPluLookup::reconnectIfLost()
{
    if (!shell::IsConnectionLost(m_db))
        return;
    // Prepared statements die with the old session.
    releaseStatements();
    m_pgConn = nullptr;
    m_pgPrepared = {};
    m_db.close();
    m_db.open();
}

int UserPluLookup::failed(const QString &prefix, QSqlQuery *q, std::span<const int> keys)
{
    const QSqlQuery *source = q ? q : m_unprepared.get();
    const QString err = source ? source->lastError().text() : m_db.lastError().text();
    m_log(prefix + err);
    for (int key : keys)
        m_log(statementText(key));
    for (int key : keys) {
        if (key == NoStatement)
            continue;
        if (auto &slot = m_statements[static_cast<std::size_t>(key)])
            slot->finish();
    }
    m_unprepared.reset();
    reconnectIfLost();
    return LookupFailed;
}

QSqlQuery *UserPluLookup::executed(int key, const QString &prefix, std::span<const int> logKeys,
                                   const std::function<void(QSqlQuery &)> &bind)
{
    QSqlQuery *q = statement(key);
    if (q) {
        bind(*q);
        if (q->exec())
            return q;
    }
    failed(prefix, q, logKeys);
    return nullptr;
}

UserPluLookup::Window UserPluLookup::serverWindow(const QVariant &serverNow) const
{
    QDateTime t = m_serverClock ? m_serverClock() : serverNow.toDateTime().toLocalTime();
    if (!t.isValid())
        t = QDateTime::currentDateTime();
    Window w;
    w.today = t.date().toString(Qt::ISODate);
    w.now = t.time().toString(QStringLiteral("HH:mm:ss"));
    w.weekday = t.date().dayOfWeek() % 7 + 1;
    return w;
}

int UserPluLookup::LookupUserPlu(uint32_t number, uint8_t mode, PluItem &item,
                                 const LookupSettings &s)
{
    switch (s.UserDBType) {
    case 0:
        return lookupOwn(number, mode, item, s);
    case 1:
    case 2:
        return lookupSiXun(s.UserDBType, number, item, s);
    case 3:
        return lookupFangXiang(number, item);
    case 4:
        return lookupView(number, mode, item);
    default:
        return LookupFailed;
    }
}

int UserPluLookup::lookupOwn(uint32_t number, uint8_t mode, PluItem &item, const LookupSettings &s)
{
    // DBType 1 compares the file number as a number: a text that is none is a failed query.
    bool plain = s.DBType == 1;
    if (!plain) {
        bool ok = false;
        const qint64 v = s.DataFileNr.toLongLong(&ok);
        plain = ok && QString::number(v) == s.DataFileNr;
    }
    const int key = OwnFirst + (plain ? 6 : 0) + modeShape(mode);
    if (PGconn *conn = PgHandle(m_db))
        return lookupOwnPg(conn, key, number, item, s);
    const int keys[]{ key };
    QSqlQuery *q = executed(key, QStringLiteral("Get KV_Plu failed,e="), keys, [&](QSqlQuery &st) {
        st.bindValue(0, s.DataFileNr);
        st.bindValue(1, qint64(number));
    });
    return firstRowInto(q, item, false);
}

int UserPluLookup::lookupOwnPg(PGconn *conn, int key, uint32_t number, PluItem &item,
                               const LookupSettings &s)
{
    // The statement is prepared once per session under a name of its own; a new session (after
    // a reconnect) prepares again.
    if (conn != m_pgConn) {
        m_pgConn = conn;
        m_pgPrepared = {};
    }
    const std::size_t slot = std::size_t(key - OwnFirst);
    std::string &name = m_pgNames[slot];
    if (name.empty())
        name = "fetchpost_own_" + std::to_string(key);
    QString error;
    if (!m_pgPrepared[slot]) {
        QString sql = statementText(key);
        sql.replace(QLatin1String(":nr"), QLatin1String("$2"));
        sql.replace(QLatin1String(":f"), QLatin1String("$1"));
        PgResult prep{ PQprepare(conn, name.c_str(), sql.toUtf8().constData(), 2, nullptr) };
        // 42P05: still there from before a failed execution in the same session.
        const char *state = PQresultErrorField(prep.r, PG_DIAG_SQLSTATE);
        if (PQresultStatus(prep.r) == PGRES_COMMAND_OK || (state && qstrcmp(state, "42P05") == 0))
            m_pgPrepared[slot] = true;
        else
            error = QString::fromUtf8(PQresultErrorMessage(prep.r)).trimmed();
    }
    if (error.isEmpty()) {
        if (m_pgFileNr != s.DataFileNr || m_pgFileNrUtf8.isNull()) {
            m_pgFileNr = s.DataFileNr;
            m_pgFileNrUtf8 = s.DataFileNr.toUtf8();
        }
        char nr[16];
        *std::to_chars(nr, nr + sizeof nr - 1, number).ptr = '\0';
        const char *values[2]{ m_pgFileNrUtf8.constData(), nr };
        PgResult res{ shell::ExecPreparedPolling(conn, name.c_str(), 2, values) };
        if (PQresultStatus(res.r) == PGRES_TUPLES_OK) {
            if (PQntuples(res.r) == 0)
                return LookupNotFound;
            fillFromPgRow(res.r, item);
            return LookupFound;
        }
        error = QString::fromUtf8(PQresultErrorMessage(res.r)).trimmed();
        if (error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        m_pgPrepared[slot] = false;
    }
    m_log(QStringLiteral("Get KV_Plu failed,e=") + error);
    m_log(statementText(key));
    reconnectIfLost();
    return LookupFailed;
}

int UserPluLookup::lookupView(uint32_t number, uint8_t mode, PluItem &item)
{
    const int key = ViewFirst + modeShape(mode);
    const int keys[]{ key };
    QSqlQuery *q = executed(key, QStringLiteral("Get Plu failed,e="), keys,
                            [&](QSqlQuery &st) { st.bindValue(0, qint64(number)); });
    return firstRowInto(q, item, true);
}

int UserPluLookup::lookupSiXun(int type, uint32_t number, PluItem &item, const LookupSettings &s)
{
    const int itemKey = type == 1 ? SxItem1 : SxItem2;
    const int specialKey = type == 1 ? SxSpecialPrice1 : SxPlanPrice2;
    // The failure names the product, branch-price and special-price statements; type 1 has no
    // branch prices, so that line stays empty.
    static constexpr int keys1[]{ SxItem1, NoStatement, SxSpecialPrice1 };
    static constexpr int keys2[]{ SxItem2, SxBranchPrice2, SxPlanPrice2 };
    const std::span<const int> logKeys =
            type == 1 ? std::span<const int>(keys1) : std::span<const int>(keys2);
    // An item number has at most 8 characters: a larger number is no item.
    if (number > 99999999u)
        return LookupNotFound;
    const std::optional<qint64> head = storeNumber(s.HeadStoreNo);
    const std::optional<qint64> sub = storeNumber(s.SubStoreNo);

    // The product: the last row of the item-number order whose text is that number.
    QSqlQuery *q = executed(itemKey, QStringLiteral("Get Plu failed,e="), logKeys,
                            [&](QSqlQuery &st) { bindSiXunForms(st, number); });
    if (!q)
        return LookupFailed;
    // 0 server_now, 1 item_no, 2 item_name, 3 unit_no, 4 num3 / measure_flag, 5 num2 / valid_days,
    // 6 branch_price, 7 change_price, 8 en_dis, 9 sale_price (type 1)
    std::array<QVariant, 10> product;
    bool found = false;
    while (q->next()) {
        if (itemNumber(q->value(1), SiXunItemWidth) != qint64(number))
            continue;
        for (int i = 0; i < (type == 1 ? 10 : 9); ++i)
            product[size_t(i)] = q->value(i);
        found = true;
    }
    q->finish();
    if (!found)
        return LookupNotFound;
    const Window w = serverWindow(product[0]);

    // Type 2: the price of the branch or of the head store; the branch's own row wins, then the
    // last in branch order.
    QVariant salePrice = product[9];
    if (type == 2) {
        q = executed(SxBranchPrice2, QStringLiteral("Get Plu failed,e="), logKeys,
                     [&](QSqlQuery &st) { bindSiXunForms(st, number); });
        if (!q)
            return LookupFailed;
        int best = -1;
        while (q->next()) {
            if (itemNumber(q->value(0), SiXunItemWidth) != qint64(number))
                continue;
            const int rank = branchRank(q->value(1), head, sub);
            if (rank >= 0 && rank >= best) {
                best = rank;
                salePrice = q->value(2);
            }
        }
        q->finish();
        if (best < 0)
            return LookupNotFound;
    }

    // A special price running now: of type 1 the branch's or the head store's, of type 2 an
    // approved promotion plan for all branches or this one. The branch's own row wins over the
    // head store's, then the last flow or plan number.
    q = executed(specialKey, QStringLiteral("Get Plu failed,e="), logKeys,
                 [&](QSqlQuery &st) { bindSiXunForms(st, number); });
    if (!q)
        return LookupFailed;
    QVariant special;
    int best = -1;
    const QString branchMark = u'|' + s.SubStoreNo + u'|';
    while (q->next()) {
        if (itemNumber(q->value(0), SiXunItemWidth) != qint64(number))
            continue;
        int rank = -1;
        if (type == 1) {
            // 0 item_no, 1 branch_no, 2 flow_no, 3 spe_price, 4 start_date, 5 end_date,
            // 6 begin_time, 7 end_time, 8 week
            rank = branchRank(q->value(1), head, sub);
            const QVariant begin = q->value(6);
            const QVariant end = q->value(7);
            const QString from = begin.isNull() ? QStringLiteral("00:00:00") : timeText(begin);
            const QString to = end.isNull() ? QStringLiteral("23:59:59") : timeText(end);
            if (rank < 0 || !withinDates(dateText(q->value(4)), dateText(q->value(5)), w.today)
                || (!from.isEmpty() && w.now < from) || (!to.isEmpty() && w.now > to)
                || !weekAllows(q->value(8), w.weekday))
                continue;
        } else {
            // 0 plu_no, 1 plan_no, 2 branch_no, 3 begin_date, 4 end_date, 5 begin_time,
            // 6 end_time, 7 week, 8 spe_price. An empty end time never matches here.
            QString branches = q->value(2).toString();
            while (branches.endsWith(u' '))
                branches.chop(1);
            rank = branches == u"ALL" ? 0 : branches.contains(branchMark) ? 1 : -1;
            const QVariant begin = q->value(5);
            const QVariant end = q->value(6);
            const QString from = begin.isNull() ? QStringLiteral("00:00:00") : timeText(begin);
            const QString to = end.isNull() ? QStringLiteral("23:59:59") : timeText(end);
            if (rank < 0 || !withinDates(dateText(q->value(3)), dateText(q->value(4)), w.today)
                || w.now < from || w.now > to || !weekAllows(q->value(7), w.weekday))
                continue;
        }
        if (rank >= best) {
            best = rank;
            special = q->value(type == 1 ? 3 : 8);
        }
    }
    q->finish();

    fillVendorItem(item, number, product[1], product[2]);
    item.UnitPrice1 = priceText(best >= 0 ? special : salePrice);
    item.CountUnit = product[3].isNull() ? std::u16string(u"个") : text(product[3]);
    item.PluType = static_cast<int16_t>(wholeNumber(product[4]) - 1);
    const bool changePrice = isOne(product[7]);
    item.ChangePriceFlag =
            (s.PriceChangeFlag == 1 ? changePrice || isOne(product[6]) : changePrice) ? 1 : 0;
    item.DiscountFlag = isOne(product[8]) ? 1 : 0;
    item.PrintSellByDateOffset = static_cast<int32_t>(wholeNumber(product[5]));
    return LookupFound;
}

int UserPluLookup::lookupFangXiang(uint32_t number, PluItem &item)
{
    // A failure names the one statement that failed.
    static constexpr int productKeys[]{ FxProduct };
    static constexpr int discountKeys[]{ FxDiscount };
    QSqlQuery *q = executed(FxProduct, QStringLiteral("Get Plu failed,e="), productKeys,
                            [&](QSqlQuery &st) { bindForms(st, number, FangXiangCodeWidth); });
    if (!q)
        return LookupFailed;
    // 0 server_now, 1 ProdCode, 2 ProdName, 3 Price, 4 ValidDays, 5 BarCode
    std::array<QVariant, 5> product;
    bool found = false;
    while (!found && q->next()) {
        // Products with a bar code are sold by it, not by a PLU number.
        if (!q->value(5).toString().trimmed().isEmpty()
            || itemNumber(q->value(1), 0) != qint64(number))
            continue;
        for (int i = 0; i < 5; ++i)
            product[size_t(i)] = q->value(i);
        found = true;
    }
    q->finish();
    if (!found)
        return LookupNotFound;
    const Window w = serverWindow(product[0]);

    // The discount price of the first current discount row, newest form first.
    q = executed(FxDiscount, QStringLiteral("Get Plu failed,e="), discountKeys,
                 [&](QSqlQuery &st) { st.bindValue(0, product[1]); });
    if (!q)
        return LookupFailed;
    QVariant price = product[3];
    while (q->next()) {
        const QString fromDate = dateText(q->value(1));
        const QString toDate = dateText(q->value(2));
        const QString fromTime = timeText(q->value(3));
        const QString toTime = timeText(q->value(4));
        if (fromDate.isNull() || toDate.isNull() || fromTime.isNull() || toTime.isNull()
            || w.today < fromDate || w.today > toDate || w.now < fromTime || w.now > toTime)
            continue;
        price = q->value(0);
        break;
    }
    q->finish();

    fillVendorItem(item, number, product[1], product[2]);
    item.UnitPrice1 = priceText(price);
    item.CountUnit.clear();
    item.PluType = 0;
    item.ChangePriceFlag = 1;
    item.DiscountFlag = 1;
    item.PrintSellByDateOffset = static_cast<int32_t>(wholeNumber(product[4]));
    return LookupFound;
}

} // namespace servers::lookup
