#include "recorddata/data/FlowRecords.h"

#include "core/base/SafeSave.h"
#include "core/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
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

QString plain(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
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

bool ExportFlowCsv(QSqlDatabase db, const FlowCondition &c, const QString &path, QString *error)
{
    auto fail = [error](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The time as the text the file shows: exactly what is stored, without a round through
    // the local time zone for every line.
    q.prepare(QStringLiteral("select to_char(tradetime, 'YYYY-MM-DD HH24:MI:SS'), flownr, plunr, "
                             "ean_nr, pluname, oldprice, "
                             "currentprice, weight, count, totalprice, totalprice2, byweight, "
                             "pricetypedesc, operatorno, scalenr, tradetype, tradetypedesc, "
                             "weightorcounttypedesc, papertype from scaleflowinfo where ")
              + flowWhere(c) + QStringLiteral(" order by ") + flowOrder());
    bindAll(q, flowValues(c));
    if (!q.exec())
        return fail(QStringLiteral("读取流水数据失败：") + q.lastError().text());
    // Written beside the file and put in its place only when whole: a full disk or any other
    // failure leaves an existing file as it was.
    safesave::FileWriter file(path);
    if (!file.open())
        return fail(exportFailure(path, file.errorNumber()));
    // Lines are gathered and written a megabyte at a time.
    std::string pending;
    auto writePending = [&file, &pending] {
        const bool ok = file.write(QByteArrayView(pending.data(), qsizetype(pending.size())));
        pending.clear();
        return ok;
    };
    auto write = [&](const QString &line) {
        pending += text::utf16ToGbk(line.toStdU16String());
        return pending.size() < (std::size_t(1) << 20) || writePending();
    };
    if (!write(QStringLiteral("交易时间,流水号,商品编码,货号,品名,原单价,交易单价,重量,数量,"
                              "商品总价,收据总价,计价方式,单价类型,操作员号,秤号,交易类型,"
                              "计量方法,纸张类型\r\n")))
        return fail(exportFailure(path, file.errorNumber()));
    QStringList f;
    while (q.next()) {
        const int tradeType = q.value(15).toInt();
        const bool subtotal = tradeType == 5;
        QString name = q.value(4).toString();
        // A comma or a line break in a name would break the line into more fields or lines.
        name.replace(QLatin1Char(','), QStringLiteral("，"));
        name.replace(QLatin1String("\r\n"), QLatin1String(" "));
        name.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        f.clear();
        f << q.value(0).toString() << q.value(1).toString()
          << (subtotal ? QStringLiteral("-") : q.value(2).toString()) << q.value(3).toString()
          << name;
        for (int i = 5; i <= 10; ++i)
            f << plain(q.value(i));
        f << byWeightText(q.value(11).toInt(), tradeType, QString()) << q.value(12).toString()
          << q.value(13).toString() << q.value(14).toString() << q.value(16).toString()
          << q.value(17).toString()
          << (q.value(18).toInt() != 0 ? QStringLiteral("标签") : QStringLiteral("收据"));
        if (!write(f.join(QLatin1Char(',')) + QStringLiteral("\r\n")))
            return fail(exportFailure(path, file.errorNumber()));
    }
    if (q.lastError().isValid())
        return fail(QStringLiteral("读取流水数据失败：") + q.lastError().text());
    if (!writePending() || !file.commit())
        return fail(exportFailure(path, file.errorNumber()));
    return true;
}

} // namespace recorddata::data
