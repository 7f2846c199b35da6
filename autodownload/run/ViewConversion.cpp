#include "autodownload/run/ViewConversion.h"

#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "servers/shell/ServerDb.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <array>

namespace pushrun {

namespace {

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
    ViewConnection() : m_name(QStringLiteral("pushrun-view-") + QUuid::createUuid().toString()) { }
    ~ViewConnection()
    {
        {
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
        servers::DbSettings s;
        if (!servers::ReadDataLinkFile(udl, s, error))
            return false;
        QSqlDatabase db = servers::OpenServerConnection(m_name, s);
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
    if (v.isNull()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = v.toLongLong(&ok);
    if (!ok) {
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
    if (v.isNull()) {
        out = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        return true;
    }
    out = v.toDateTime();
    return out.isValid();
}

QString readText(const QVariant &v)
{
    return v.isNull() ? QString() : plu::escapeField(v.toString().trimmed(), true, false);
}

QString dateText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
                   const importsln::LogSink &log)
{
    QFile::remove(output);
    const QString udl = appPath + QLatin1String(DataLinkFileName);
    if (!QFile::exists(udl)) {
        log(QStringLiteral("数据库连接配置文件【TransDBConn.udl】不存在！"));
        return false;
    }
    ViewConnection conn;
    QString error;
    if (!conn.open(udl, &error)) {
        log(connectionFailed(error));
        return false;
    }
    QSqlQuery q(conn.db());
    q.setForwardOnly(true);
    if (!q.exec(viewQuery())) {
        log(connectionFailed(q.lastError().text()));
        return false;
    }
    if (!q.next()) {
        log(QStringLiteral("没有需要下发的数据！"));
        return false;
    }
    const QSqlRecord rec = q.record();
    std::array<int, Columns.size()> at{};
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        at[i] = rec.indexOf(QLatin1String(Columns[i]));
        if (at[i] < 0) {
            log(connectionFailed(QStringLiteral("View_KorvaneGetPlu has no column %1")
                                         .arg(QLatin1String(Columns[i]))));
            return false;
        }
    }

    const QDateTime now = nowIn.isValid() ? nowIn : QDateTime::currentDateTime();
    importsln::OutFile out(output);
    const bool opened = out.open();
    int lines = 0, row = 0;
    do {
        ++row;
        auto value = [&](Col c) { return q.value(at[std::size_t(c)]); };
        long long ints[5] = {};
        const Col intCols[5] = { PluNo, PluType, SellByDays, BestBeforeDays, PriceUnitByWeight };
        QDateTime dates[2];
        const Col dateCols[2] = { SpecialStart, SpecialEnd };
        QString bad;
        for (int i = 0; i < 5 && bad.isEmpty(); ++i)
            if (!readInt(value(intCols[i]), ints[i]))
                bad = QLatin1String(Columns[std::size_t(intCols[i])]);
        for (int i = 0; i < 2 && bad.isEmpty(); ++i)
            if (!readDate(value(dateCols[i]), dates[i]))
                bad = QLatin1String(Columns[std::size_t(dateCols[i])]);
        if (!bad.isEmpty()) {
            out.close();
            QFile::remove(output);
            log(QStringLiteral("数据库视图数据读取异常：第%1行 %2 的值无法读取！")
                        .arg(row)
                        .arg(bad));
            return false;
        }
        const long long sellBy = ints[2], bestBefore = ints[3];
        // Built piece by piece: a text value may hold "%1" and must stay as it is.
        const QString n = QStringLiteral("0"), one = QStringLiteral("1");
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
        const QString line = fields.join(u',') + QStringLiteral("\r\n");
        if (opened) {
            out.buffer() += text::utf16ToGbk(line.toStdU16String());
            out.flushIfFull();
            ++lines;
        }
    } while (q.next());
    if (!opened)
        return false;
    if (!out.close()) {
        QFile::remove(output);
        log(importsln::msgs::workFileFailed());
        return false;
    }
    return lines > 0;
}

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

} // namespace pushrun
