#include "recorddata/data/FlowRecords.h"

#include "core/base/PgCopy.h"
#include "core/base/PgHandle.h"
#include "core/base/SafeSave.h"
#include "core/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace recorddata::data {

QString flowWhere(const FlowCondition &c)
{
    QString w = QStringLiteral("delflag = 0 and tradetime between :from and :to");
    if (c.scaleNo > 0)
        w += QStringLiteral(" and scalenr = :scale");
    if (c.kind != FlowCondition::All)
        w += QStringLiteral(" and tradetype = :tradetype");
    return w;
}

QVariantHash flowValues(const FlowCondition &c)
{
    QVariantHash v{ { QStringLiteral(":from"), c.from }, { QStringLiteral(":to"), c.to } };
    if (c.scaleNo > 0)
        v.insert(QStringLiteral(":scale"), c.scaleNo);
    if (c.kind != FlowCondition::All)
        v.insert(QStringLiteral(":tradetype"), c.kind == FlowCondition::DetailOnly ? 0 : 5);
    return v;
}

QString flowSelect()
{
    return QStringLiteral(
            "select id, tradetime, flownr, plunr, ean_nr, pluname, oldprice, currentprice, weight, "
            "count, totalprice, totalprice2, case when byweight in (0, 171) then case when "
            "tradetype = 5 then '-' else '计重' end when byweight in (1, 51) then '计数' else "
            "byweight::text end as byweighttext, pricetype, pricetypedesc, operatorno, scalenr, "
            "tradetype, tradetypedesc, weightorcounttype, weightorcounttypedesc, papertype, "
            "inserttime, delflag, byweight from scaleflowinfo");
}

namespace {

void bindAll(QSqlQuery &q, const QVariantHash &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
}

} // namespace

FlowTotals flowTotals(QSqlDatabase db, const FlowCondition &c)
{
    FlowTotals t;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*), coalesce(sum(weight), 0), coalesce(sum(count), 0), "
                             "coalesce(sum(totalprice), 0), coalesce(sum(totalprice2), 0) "
                             "from scaleflowinfo where ")
              + flowWhere(c));
    bindAll(q, flowValues(c));
    if (!q.exec() || !q.next())
        return t;
    t.ok = true;
    t.count = q.value(0).toLongLong();
    t.weight = q.value(1).toDouble();
    t.pieces = q.value(2).toLongLong();
    t.totalPrice = q.value(3).toDouble();
    t.totalPrice2 = q.value(4).toDouble();
    return t;
}

bool markFlowDeleted(QSqlDatabase db, int id, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update scaleflowinfo set delflag = 1 where id = ?"));
    q.addBindValue(id);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QString byWeightText(int byWeight, int tradeType, const QString &other)
{
    if (byWeight == 0 || byWeight == 171)
        return tradeType == 5 ? QStringLiteral("-") : QStringLiteral("计重");
    if (byWeight == 1 || byWeight == 51)
        return QStringLiteral("计数");
    return other;
}

namespace {

// What went wrong with the export file, for the user.
QString exportFailure(const QString &path, int err)
{
    QString why;
    switch (err) {
    case ENOSPC:
        why = QStringLiteral("磁盘空间不足");
        break;
    case EDQUOT:
        why = QStringLiteral("超出磁盘配额");
        break;
    case EFBIG:
        why = QStringLiteral("文件超出允许的大小");
        break;
    case EACCES:
    case EPERM:
        why = QStringLiteral("没有写入权限");
        break;
    case EROFS:
        why = QStringLiteral("磁盘为只读");
        break;
    case ENOENT:
    case ENOTDIR:
        why = QStringLiteral("文件夹不存在");
        break;
    case EIO:
        why = QStringLiteral("磁盘读写出错");
        break;
    default:
        why = QStringLiteral("系统错误 %1（%2）")
                      .arg(err)
                      .arg(QString::fromLocal8Bit(std::strerror(err)));
        break;
    }
    return QStringLiteral("文件 %1 未能写入：%2。原有文件保持不变。")
            .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

namespace {

// The columns of an export line, as COPY reads them.
enum ExportField {
    XTime,
    XFlowNr,
    XPluNr,
    XEan,
    XName,
    XOldPrice,
    XCurrentPrice,
    XWeight,
    XCount,
    XTotalPrice,
    XTotalPrice2,
    XByWeight,
    XPriceTypeDesc,
    XOperatorNo,
    XScaleNr,
    XTradeType,
    XTradeTypeDesc,
    XWeightOrCountDesc,
    XPaperType,
    XFieldCount
};

// The condition with its values written in, as the driver writes bound values into its
// statements: COPY takes no parameters. The values are typed (times, numbers), never text.
QString whereWithValues(const FlowCondition &c, const QSqlDriver *driver)
{
    QString where = flowWhere(c);
    const QVariantHash values = flowValues(c);
    QStringList names = values.keys();
    // ":tradetype" before ":to".
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : std::as_const(names)) {
        QSqlField field(QString(), values.value(name).metaType());
        field.setValue(values.value(name));
        where.replace(name, driver->formatValue(field));
    }
    return where;
}

int intOf(std::string_view f)
{
    int v = 0;
    std::from_chars(f.data(), f.data() + f.size(), v);
    return v;
}

// A double column as the file has always shown it: the shortest digits that read back as the
// value, without an exponent.
void appendDouble(std::string &out, std::string_view f)
{
    if (f == "\\N")
        return;
    double v = 0;
    if (f == "NaN")
        v = std::numeric_limits<double>::quiet_NaN();
    else if (f == "Infinity" || f == "-Infinity")
        v = (f[0] == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
    else
        std::from_chars(f.data(), f.data() + f.size(), v);
    const double a = std::fabs(v);
    if (a >= 1e-4 && a < 1e15) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        out.append(buf, r.ptr);
        return;
    }
    out += QString::number(v, 'f', QLocale::FloatingPointShortest).toStdString();
}

// A text column as stored, its escapes undone.
void appendText(std::string &out, std::string_view f, std::string &scratch)
{
    if (f == "\\N")
        return;
    if (f.find('\\') == std::string_view::npos) {
        out += f;
        return;
    }
    pgcopy::unescape(f, scratch);
    out += scratch;
}

// The name: a comma or a line break would break the line into more fields or lines.
void appendName(std::string &out, std::string_view f, std::string &scratch)
{
    if (f == "\\N")
        return;
    if (f.find('\\') != std::string_view::npos) {
        pgcopy::unescape(f, scratch);
        f = scratch;
    }
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == ',') {
            out += "\xEF\xBC\x8C"; // U+FF0C
        } else if (c == '\r') {
            if (i + 1 < f.size() && f[i + 1] == '\n')
                ++i;
            out += ' ';
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
}

// One COPY text row (its line feed included) to one line of the file, CR LF included, in UTF-8.
// False when the row does not hold the columns asked for.
bool appendFlowLine(std::string &out, std::string_view row, std::string &scratch)
{
    if (!row.empty() && row.back() == '\n')
        row.remove_suffix(1);
    std::array<std::string_view, XFieldCount> f;
    std::size_t at = 0;
    for (int k = 0; k < XFieldCount; ++k) {
        if (at > row.size())
            return false;
        const std::size_t tab = std::min(row.find('\t', at), row.size());
        f[std::size_t(k)] = row.substr(at, tab - at);
        at = tab + 1;
    }
    if (at != row.size() + 1)
        return false;
    const auto number = [&f](ExportField k) { return f[k] == "\\N" ? std::string_view() : f[k]; };
    const int tradeType = intOf(f[XTradeType]);
    const bool subtotal = tradeType == 5;
    std::string_view time = f[XTime];
    if (time.ends_with(" BC"))
        time.remove_suffix(3);
    if (time != "infinity" && time != "-infinity")
        appendText(out, time, scratch);
    out += ',';
    appendText(out, f[XFlowNr], scratch);
    out += ',';
    out += subtotal ? std::string_view("-") : number(XPluNr);
    out += ',';
    appendText(out, f[XEan], scratch);
    out += ',';
    appendName(out, f[XName], scratch);
    for (ExportField k : { XOldPrice, XCurrentPrice, XWeight, XCount, XTotalPrice, XTotalPrice2 }) {
        out += ',';
        if (k == XCount)
            out += number(k);
        else
            appendDouble(out, f[k]);
    }
    out += ',';
    out += byWeightText(intOf(f[XByWeight]), tradeType, QString()).toStdString();
    out += ',';
    appendText(out, f[XPriceTypeDesc], scratch);
    out += ',';
    out += number(XOperatorNo);
    out += ',';
    out += number(XScaleNr);
    out += ',';
    appendText(out, f[XTradeTypeDesc], scratch);
    out += ',';
    appendText(out, f[XWeightOrCountDesc], scratch);
    out += ',';
    out += intOf(f[XPaperType]) != 0 ? "标签" : "收据";
    out += "\r\n";
    return true;
}

} // namespace

bool ExportFlowCsv(QSqlDatabase db, const FlowCondition &c, const QString &path, QString *error)
{
    auto fail = [error](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    const QString readFailed = QStringLiteral("读取流水数据失败：");
    PGconn *pg = PgHandle(db);
    if (!pg)
        return fail(readFailed + QStringLiteral("不是PostgreSQL数据库连接"));
    // The rows come as COPY text and become lines without a value object in between: a query
    // result that makes every field a string costs several times what the server does. The
    // time comes as the text the file shows: exactly what is stored, without a round through
    // the local time zone for every line. In the ISO date style the server writes that text by
    // itself, which costs it far less than to_char (a " BC" is dropped, as to_char's YYYY has it).
    const char *dateStyle = PQparameterStatus(pg, "DateStyle");
    const bool isoDates = dateStyle && std::string_view(dateStyle).starts_with("ISO");
    const QString sql =
            QStringLiteral("copy (select ")
            + (isoDates ? QStringLiteral("tradetime")
                        : QStringLiteral("to_char(tradetime, 'YYYY-MM-DD HH24:MI:SS')"))
            + QStringLiteral(
                    ", flownr, plunr, ean_nr, pluname, oldprice, currentprice, weight, count, "
                    "totalprice, totalprice2, byweight, pricetypedesc, operatorno, "
                    "scalenr, tradetype, tradetypedesc, weightorcounttypedesc, papertype "
                    "from scaleflowinfo where ")
            + whereWithValues(c, db.driver()) + QStringLiteral(" order by ") + flowOrder()
            + QStringLiteral(") to stdout");
    // Written beside the file and put in its place only when whole: a full disk, a read cut
    // short or any other failure leaves an existing file as it was.
    safesave::FileWriter file(path);
    if (!file.open())
        return fail(exportFailure(path, file.errorNumber()));
    std::string lines = text::utf16ToGbk(
            QStringLiteral("交易时间,流水号,商品编码,货号,品名,原单价,交易单价,重量,数量,"
                           "商品总价,收据总价,计价方式,单价类型,操作员号,秤号,交易类型,"
                           "计量方法,纸张类型\r\n")
                    .toStdU16String());
    if (!file.write(QByteArrayView(lines.data(), qsizetype(lines.size()))))
        return fail(exportFailure(path, file.errorNumber()));
    lines.clear();
    // The rows are read on this thread and become lines, GBK and file bytes on a second one.
    std::string piece;
    std::string scratch;
    pgcopy::GbkWriter gbk;
    bool rowsOk = true;
    bool written = true;
    const auto take = [&](std::string_view rows) {
        std::size_t at = 0;
        while (at < rows.size()) {
            const std::size_t end = std::min(rows.find('\n', at), rows.size() - 1);
            rowsOk = appendFlowLine(lines, rows.substr(at, end + 1 - at), scratch) && rowsOk;
            at = end + 1;
        }
        gbk.append(piece, lines);
        lines.clear();
        written = file.write(QByteArrayView(piece.data(), qsizetype(piece.size())));
        piece.clear();
        return written;
    };
    QString copyError;
    const bool read = pgcopy::copyOut(pg, sql.toUtf8().constData(), take, &copyError);
    if (!written)
        return fail(exportFailure(path, file.errorNumber()));
    if (!read)
        return fail(readFailed + copyError);
    if (!rowsOk)
        return fail(readFailed + QStringLiteral("数据库返回的行不完整"));
    if (!file.commit())
        return fail(exportFailure(path, file.errorNumber()));
    return true;
}

} // namespace recorddata::data
