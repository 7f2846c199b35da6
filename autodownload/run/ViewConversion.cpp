/*
 * Turns the rows of a database view into a standard PLU text. ConvertDbView opens a connection
 * from the data-link file, runs viewQuery, maps the columns by name and builds one line per row,
 * checking it with the parser and the price limit before it is written. A bad row is left out and
 * logged, while a lost session or a failed write drops the whole file. It returns true just when
 * the file is complete and holds at least one line. TestDbView takes the same road as far as the
 * query and reads no rows.
 */
#include "autodownload/run/ViewConversion.h"

#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "servers/shell/ServerDb.h"
#include "transfer/frame/ScaleValues.h"
#include "transfer/link/TransferLink.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <array>

namespace autodownload::run {

namespace {

// Names the view must offer. The order has to match enum Col below, whose values index this array:
// Columns[UnitPrice1] is "UnitPrice1". A new column goes into both at the same place.
const std::array<const char *, 13> Columns{ "PluNo",
                                            "ArticleItem",
                                            "PluName",
                                            "UnitPrice1",
                                            "UnitPrice2",
                                            "PluType",
                                            "SellByDays",
                                            "BestBeforeDays",
                                            "SpecialPriceStartDateTime",
                                            "SpecialPriceEndDateTime",
                                            "SpecialPrice",
                                            "UnitByCount",
                                            "PriceUnitByWeight" };
enum Col {
    PluNo,
    ArticleItem,
    PluName,
    UnitPrice1,
    UnitPrice2,
    PluType,
    SellByDays,
    BestBeforeDays,
    SpecialStart,
    SpecialEnd,
    SpecialPrice,
    UnitByCount,
    PriceUnitByWeight
};

QString connectionFailed(const QString &why)
{
    return QStringLiteral("数据库连接异常！") + QStringLiteral("\r\n") + why;
}

// The view's connection, removed from Qt's list when the conversion ends.
class ViewConnection
{
public:
    // Qt keeps connections in a list by name, and adding a name twice replaces the first. The UUID
    // lets a view test and a conversion hold connections side by side.
    ViewConnection() : m_name(QStringLiteral("pushrun-view-") + QUuid::createUuid().toString()) { }
    ~ViewConnection()
    {
        {
            // The inner block ends the life of this handle before removeDatabase, which warns
            // about a connection still in use while a QSqlDatabase or query refers to it.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // False with *error when the data-link file cannot be read or the connection fails. The file
    // names a PostgreSQL server, or an ODBC road (SQL Server through FreeTDS, another driver).
    bool open(const QString &udl, QString *error)
    {
        servers::shell::DbSettings s;
        if (!servers::shell::ReadDataLinkFile(udl, s, error))
            return false;
        QSqlDatabase db = servers::shell::OpenServerConnection(m_name, s);
        if (!db.isOpen()) {
            *error = db.lastError().text();
            return false;
        }
        return true;
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Reads one row's value as the column's type; false with *why when it does not read.
bool readInt(const QVariant &v, long long &out)
{
    // Null counts as 0, not as a fault, so an empty day count becomes zero days.
    if (v.isNull()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = v.toLongLong(&ok);
    if (!ok) {
        // Takes whole numbers written with decimals: the text "12.0" fails as an integer but
        // passes here as 12, while "12.5" is refused.
        const double d = v.toDouble(&ok);
        if (ok && d == double(qint64(d)))
            out = qint64(d);
        else
            ok = false;
    }
    return ok;
}

bool readDate(const QVariant &v, QDateTime &out)
{
    // A null date becomes this fixed early day, so the line still carries a full date text in that
    // field.
    if (v.isNull()) {
        out = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return true;
    }
    out = v.toDateTime();
    return out.isValid();
}

// Null gives an empty field. Other text is trimmed and passed through escapeField, because the
// fields are later joined with commas.
QString readText(const QVariant &v)
{
    return v.isNull() ? QString() : exchange::escapeField(v.toString().trimmed(), true, false);
}

QString dateText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A price the scale's record cannot hold with the configured decimals (the send would refuse
// the whole file for it); empty when all three fit.
QString priceFault(const PluRecord &r, int dotNum)
{
    const std::pair<const char *, double> prices[3] = { { "UnitPrice1", r.UnitPrice1 },
                                                        { "UnitPrice2", r.UnitPrice2 },
                                                        { "SpecialPrice", r.SpecialPrice } };
    // Stops at the first price that does not fit and names its column, so the log gives one reason
    // for each row.
    for (const auto &[column, price] : prices)
        if (!::ScaledPriceIfFits(price, dotNum))
            return QStringLiteral("%1 的价格 %2 超出秤的价格范围（%3 位小数）")
                    .arg(QLatin1String(column), exchange::decimalText(price))
                    .arg(dotNum);
    return {};
}

} // namespace

QString viewQuery()
{
    QStringList cols;
    for (const char *c : Columns)
        cols << QLatin1String(c);
    return QStringLiteral("select %1 from View_KorvaneGetPlu order by PluNo")
            .arg(cols.join(QStringLiteral(", ")));
}

bool ConvertDbView(const QString &appPath, const QString &output, const QDateTime &nowIn,
                   const imports::solution::LogSink &log)
{
    // Removed before anything can fail, so that a false return does not leave an older text at
    // this path.
    QFile::remove(output);
    const QString udl = appPath + QLatin1String(DataLinkFileName);
    if (!QFile::exists(udl)) {
        log(QStringLiteral("数据库连接配置文件【TransDBConn.udl】不存在！"));
        return false;
    }
    // Declared before the query so that it is destroyed after it: the query must let go of the
    // connection before the destructor removes it.
    ViewConnection conn;
    QString error;
    if (!conn.open(udl, &error)) {
        log(connectionFailed(error));
        return false;
    }
    QSqlQuery q(conn.db());
    // Has to be set before exec(). The loop moves with next() alone, so the driver need not keep
    // earlier rows in memory.
    q.setForwardOnly(true);
    if (!q.exec(viewQuery())) {
        log(connectionFailed(q.lastError().text()));
        return false;
    }
    // Steps onto the first row, which tells an empty view from a filled one. That row is already
    // current when the loop starts, hence do-while: a plain while (q.next()) would skip it.
    if (!q.next()) {
        // A read that ended in an error is no empty view.
        if (q.lastError().isValid())
            log(connectionFailed(q.lastError().text()));
        else
            log(QStringLiteral("没有需要下发的数据！"));
        return false;
    }
    const QSqlRecord rec = q.record();
    // Maps each Col to its position in the result. Looking the names up once here spares a search
    // per row and catches a missing column before any row is handled.
    std::array<int, Columns.size()> at{};
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        at[i] = rec.indexOf(QLatin1String(Columns[i]));
        if (at[i] < 0) {
            log(connectionFailed(QStringLiteral("View_KorvaneGetPlu has no column %1")
                                         .arg(QLatin1String(Columns[i]))));
            return false;
        }
    }

    // Taken once, so that every line of the file carries the same moment however long the reading
    // takes.
    const QDateTime now = nowIn.isValid() ? nowIn : QDateTime::currentDateTime();
    const int dotNum = transfer::link::transferSettings().unitPriceDotNum;
    imports::solution::OutFile out(output);
    // A failed open does not return at once: the rows are still checked and the ones left out
    // logged, and the false return follows after the loop.
    const bool opened = out.open();
    // lines counts lines written, row the rows read so far, starting at 1 for the first, and left
    // the rows left out.
    int lines = 0, row = 0, left = 0;
    // A row that cannot become a PLU record is left out and named; the others go. Only the
    // first rows left out are named one by one, so a wrong view does not flood the log.
    constexpr int NamedRows = 100;
    const auto leaveOut = [&](const QString &pluNo, const QString &why) {
        if (++left <= NamedRows)
            log(QStringLiteral("数据库视图第%1行（商品编号 %2）未下发：%3")
                        .arg(row)
                        .arg(pluNo.isEmpty() ? QStringLiteral("空") : pluNo, why));
    };
    PluRecord check;
    do {
        ++row;
        auto value = [&](Col c) { return q.value(at[std::size_t(c)]); };
        // ints follows the order of intCols: 0 PluNo, 1 PluType, 2 SellByDays, 3 BestBeforeDays, 4
        // PriceUnitByWeight. The code below uses these positions, so a change in one needs the
        // other.
        long long ints[5] = {};
        const Col intCols[5] = { PluNo, PluType, SellByDays, BestBeforeDays, PriceUnitByWeight };
        QDateTime dates[2];
        const Col dateCols[2] = { SpecialStart, SpecialEnd };
        QString bad;
        // Both loops end at the first value that does not read, and bad then holds that column's
        // name.
        for (int i = 0; i < 5 && bad.isEmpty(); ++i)
            if (!readInt(value(intCols[i]), ints[i]))
                bad = QLatin1String(Columns[std::size_t(intCols[i])]);
        for (int i = 0; i < 2 && bad.isEmpty(); ++i)
            if (!readDate(value(dateCols[i]), dates[i]))
                bad = QLatin1String(Columns[std::size_t(dateCols[i])]);
        if (!bad.isEmpty()) {
            // Uses the raw value, since PluNo may itself be the one that did not read and ints[0]
            // would then mean nothing. The continue goes to the loop's condition, so q.next()
            // still moves on.
            leaveOut(value(PluNo).toString(), bad + QStringLiteral(" 的值无法读取"));
            continue;
        }
        const long long sellBy = ints[2], bestBefore = ints[3];
        // Built piece by piece: a text value may hold "%1" and must stay as it is.
        const QString n = QStringLiteral("0"), one = QStringLiteral("1");
        // The 41 fields are known by position alone, so one added or dropped shifts all that
        // follow. Columns the view lacks get a fixed 0 or 1. The dates are counted from now: on
        // the 1st at 10:00, a sellBy of 7 gives the 8th at 10:00. The last field is empty, so the
        // line ends with a comma.
        const QStringList fields{ QString::number(ints[0]),
                                  readText(value(ArticleItem)),
                                  n,
                                  n,
                                  readText(value(PluName)),
                                  readText(value(UnitPrice1)),
                                  readText(value(UnitPrice2)),
                                  n,
                                  n,
                                  n,
                                  n,
                                  n,
                                  n,
                                  QString::number(ints[1]),
                                  n,
                                  n,
                                  n,
                                  readText(value(UnitByCount)),
                                  one,
                                  n,
                                  n,
                                  dateText(now),
                                  one,
                                  n,
                                  QString::number(sellBy),
                                  dateText(now.addDays(sellBy)),
                                  one,
                                  n,
                                  QString::number(bestBefore),
                                  dateText(now.addDays(bestBefore)),
                                  n,
                                  n,
                                  dateText(dates[0]),
                                  dateText(dates[1]),
                                  readText(value(SpecialPrice)),
                                  one,
                                  one,
                                  one,
                                  one,
                                  QString::number(ints[4]),
                                  QString() };
        const QString line = fields.join(u',');
        // The line as the transfer layer will read it: a line it refuses would refuse the
        // whole file at the send.
        if (const auto e = exchange::parseStandardLine(line, check, now.date())) {
            leaveOut(QString::number(ints[0]), e->text());
            continue;
        }
        // priceFault looks at check, which the parser has just filled from this line; the two
        // tests cannot change places.
        if (const QString why = priceFault(check, dotNum); !why.isEmpty()) {
            leaveOut(QString::number(ints[0]), why);
            continue;
        }
        if (opened) {
            // The line is put together in UTF-16 and turned into GBK bytes here, with its line
            // end, as it enters the buffer.
            out.buffer() += text::utf16ToGbk((line + QStringLiteral("\r\n")).toStdU16String());
            out.flushIfFull();
            ++lines;
        }
    } while (q.next());
    // The loop also ends when the session is lost part-way: rows read so far are no view.
    if (q.lastError().isValid()) {
        (void)out.close(); // the file is dropped below
        // Comes after close(), because Windows does not delete a file that is still open.
        QFile::remove(output);
        log(QStringLiteral("数据库视图读取中断（已读%1行），本次不下发：").arg(row)
            + q.lastError().text());
        return false;
    }
    // With 130 rows left out, 100 have been named and this line reports the other 30.
    if (left > NamedRows)
        log(QStringLiteral("……另有%1行未下发").arg(left - NamedRows));
    if (left > 0)
        log(QStringLiteral("数据库视图共%1行，%2行未下发").arg(row).arg(left));
    if (!opened)
        return false;
    // The last buffered lines go out here, so a failure means a text that may be cut short, and it
    // is removed.
    if (!out.close()) {
        QFile::remove(output);
        log(imports::solution::msgs::workFileFailed());
        return false;
    }
    // Rows were read but each one was left out, so the empty file is removed and the run sends
    // nothing.
    if (lines == 0) {
        QFile::remove(output);
        log(QStringLiteral("数据库视图中没有可下发的商品数据！"));
        return false;
    }
    return true;
}

// Succeeds when the query is accepted, even if the view holds no rows. error must not be null,
// since it is written without a test; it is left untouched when the data-link file is missing.
ViewTest TestDbView(const QString &appPath, QString *error)
{
    const QString udl = appPath + QLatin1String(DataLinkFileName);
    if (!QFile::exists(udl))
        return ViewTest::NoDataLink;
    ViewConnection conn;
    if (!conn.open(udl, error))
        return ViewTest::Failed;
    QSqlQuery q(conn.db());
    if (!q.exec(viewQuery())) {
        *error = q.lastError().text();
        return ViewTest::Failed;
    }
    return ViewTest::Ok;
}

} // namespace autodownload::run
