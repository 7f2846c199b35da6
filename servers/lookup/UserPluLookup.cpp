#include "servers/lookup/UserPluLookup.h"

#include "servers/shell/ServerDb.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

namespace servers {

namespace {

const QString OwnColumns = QStringLiteral(
        "plunr, ean, departmentnr, name1, unitprice1, unitprice2, countunit, labelnr1, labelnr2, "
        "plutype, changepriceflag, discountflag, printpacketdateflag, printsellbydateflag, "
        "printusebydateflag, traceablityprintflag, printusebydateoffset, printsellbydateoffset, "
        "extracttextnr, nfnr, name2");

std::u16string text(const QVariant &v)
{
    return v.isNull() ? std::u16string() : v.toString().toStdU16String();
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

void fillFromRow(const QSqlQuery &q, PluItem &item, bool trimmed)
{
    const QSqlRecord r = q.record();
    auto v = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))); };
    item.PluNr = num<int32_t>(v("plunr"));
    item.EAN = text(v("ean"));
    item.DepartmentNr = num<int16_t>(v("departmentnr"));
    item.Name1 = text(v("name1"));
    item.UnitPrice1 = priceText(v("unitprice1"));
    item.UnitPrice2 = priceText(v("unitprice2"));
    item.CountUnit = trimmed ? v("countunit").toString().trimmed().toStdU16String()
                             : text(v("countunit"));
    item.LabelNr1 = num<int16_t>(v("labelnr1"));
    item.LabelNr2 = num<int16_t>(v("labelnr2"));
    item.PluType = num<int16_t>(v("plutype"));
    item.ChangePriceFlag = num<uint8_t>(v("changepriceflag"));
    item.DiscountFlag = num<uint8_t>(v("discountflag"));
    item.PrintPacketDateFlag = num<uint8_t>(v("printpacketdateflag"));
    item.PrintSellByDateFlag = num<uint8_t>(v("printsellbydateflag"));
    item.PrintUseByDateFlag = num<uint8_t>(v("printusebydateflag"));
    item.TraceablityPrintFlag = num<uint8_t>(v("traceablityprintflag"));
    item.PrintUseByDateOffset = num<int32_t>(v("printusebydateoffset"));
    item.PrintSellByDateOffset = num<int32_t>(v("printsellbydateoffset"));
    item.ExtractTextNr = num<int32_t>(v("extracttextnr"));
    item.NFNr = num<int32_t>(v("nfnr"));
    item.Name2 = trimmed ? v("name2").toString().trimmed().toStdU16String() : text(v("name2"));
}

} // namespace

QString ModeCondition(uint8_t mode, const QString &column)
{
    switch (mode) {
    case 2:
        return column + QStringLiteral(" = cast(:nr as bigint)");
    case 3:
        return column + QStringLiteral(" >= cast(:nr as bigint) order by ") + column + QStringLiteral(" asc");
    case 4:
        return column + QStringLiteral(" <= cast(:nr as bigint) order by ") + column + QStringLiteral(" desc");
    case 5:
        return column + QStringLiteral(" > cast(:nr as bigint) order by ") + column + QStringLiteral(" asc");
    case 6:
        return column + QStringLiteral(" < cast(:nr as bigint) order by ") + column + QStringLiteral(" desc");
    default:
        return column + QStringLiteral(" < 0 and cast(:nr as bigint) >= 0");
    }
}

UserPluLookup::UserPluLookup(QSqlDatabase db, LogFn log) : m_db(std::move(db)), m_log(std::move(log))
{
}

QSqlQuery *UserPluLookup::prepared(const QString &sql)
{
    if (QSqlQuery *q = m_queries.value(sql))
        return q;
    auto q = std::make_unique<QSqlQuery>(m_db);
    if (!q->prepare(sql))
        return nullptr;
    m_queries.insert(sql, q.get());
    m_owned.push_back(std::move(q));
    return m_owned.back().get();
}

void UserPluLookup::reconnectIfLost()
{
    if (!IsConnectionLost(m_db))
        return;
    // Prepared statements die with the old session.
    m_queries.clear();
    m_owned.clear();
    m_db.close();
    m_db.open();
}

int UserPluLookup::LookupUserPlu(uint32_t number, uint8_t mode, PluItem &item,
                                 const LookupSettings &s)
{
    switch (s.UserDBType) {
    case 0:
        return lookupOwn(number, mode, item, s);
    case 4:
        return lookupView(number, mode, item);
    default:
        return LookupFailed;
    }
}

int UserPluLookup::lookupOwn(uint32_t number, uint8_t mode, PluItem &item, const LookupSettings &s)
{
    // DBType 1 compares the file number as a number: a text that is none is a failed query.
    const QString fileCond = s.DBType == 1 ? QStringLiteral("filenr = :f")
                                           : QStringLiteral("cast(filenr as text) = :f");
    const QString sql = QStringLiteral("select ") + OwnColumns + QStringLiteral(" from pluinfo where ")
            + fileCond + QStringLiteral(" and ") + ModeCondition(mode, QStringLiteral("plunr"))
            + QStringLiteral(" limit 1");
    QSqlQuery *q = prepared(sql);
    bool ok = q != nullptr;
    if (ok) {
        q->bindValue(QStringLiteral(":f"), s.DataFileNr);
        q->bindValue(QStringLiteral(":nr"), qint64(number));
        ok = q->exec();
    }
    if (!ok) {
        const QString err = q ? q->lastError().text() : m_db.lastError().text();
        m_log(QStringLiteral("Get KV_Plu failed,e=") + err);
        m_log(sql);
        if (q)
            q->finish();
        reconnectIfLost();
        return LookupFailed;
    }
    int result = LookupNotFound;
    if (q->next()) {
        fillFromRow(*q, item, false);
        result = LookupFound;
    }
    q->finish();
    return result;
}

int UserPluLookup::lookupView(uint32_t number, uint8_t mode, PluItem &item)
{
    const QString sql = QStringLiteral(
            "select pluNr, EAN, Name1, Name2, "
            "case when WeightPriceUnit = 1 then UnitPrice1 * 2 else UnitPrice1 end as UnitPrice1, "
            "UnitPrice2, PluType, WeightPriceUnit, CountUnit, DepartmentNr, LabelNr1, LabelNr2, "
            "ChangePriceFlag, DiscountFlag, PrintPacketDateFlag, PrintSellByDateFlag, "
            "PrintSellByDateoffset, PrintUseByDateFlag, PrintUseByDateoffset, TraceablityPrintFlag, "
            "ExtractTextNr, NFNr from view_pluinfo where ")
            + ModeCondition(mode, QStringLiteral("pluNr"));
    QSqlQuery *q = prepared(sql);
    bool ok = q != nullptr;
    if (ok) {
        q->bindValue(QStringLiteral(":nr"), qint64(number));
        ok = q->exec();
    }
    if (!ok) {
        const QString err = q ? q->lastError().text() : m_db.lastError().text();
        m_log(QStringLiteral("Get Plu failed,e=") + err);
        m_log(sql);
        if (q)
            q->finish();
        reconnectIfLost();
        return LookupFailed;
    }
    int result = LookupNotFound;
    if (q->next()) {
        fillFromRow(*q, item, true);
        result = LookupFound;
    }
    q->finish();
    return result;
}

} // namespace servers
