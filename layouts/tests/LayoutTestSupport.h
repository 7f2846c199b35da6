#pragma once
// What the layout screen tests read a file's groups and keys back by.

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The rows of a statement with one bound file number, each as its first `fields` values joined
// by "|".
inline QStringList rowsOf(QSqlDatabase db, const QString &sql, qint64 fileNr, int fields)
{
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(fileNr);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < fields; ++i)
            f << q.value(i).toString();
        out << f.join(u'|');
    }
    return out;
}

// The groups of a file as "place|number|name|use" in place order.
inline QStringList groups(QSqlDatabase db, qint64 fileNr)
{
    return rowsOf(db,
                  "select position, groupno, groupname, useflag from layout_group"
                  " where filenr = ? order by position, id",
                  fileNr, 4);
}

// The keys of a file as "group|subgroup|place|kind|plu|caption" in that order.
inline QStringList keys(QSqlDatabase db, qint64 fileNr)
{
    return rowsOf(db,
                  "select groupno, subgroupno, position, rectype, plunr, plunameorsubgroupname"
                  " from layout_subgroup_plu where filenr = ?"
                  " order by groupno, subgroupno, position, rectype, id",
                  fileNr, 6);
}

// The preset keys of a file as "layer/row/col type value|text show prefix|suffix size" in key
// order.
inline QStringList presetKeys(QSqlDatabase db, qint64 fileNr)
{
    QSqlQuery q(db);
    q.prepare("select layer, row, col, keytype, keyvalue, keydesc, showtype, prefixdesc,"
              " suffixdesc, fontsize from presetkeyinfo where presetkeyfilenr = ?"
              " order by layer, row, col, id");
    q.addBindValue(fileNr);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1/%2/%3 %4 %5|%6 %7 %8|%9 %10")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt())
                        .arg(q.value(4).toString(), q.value(5).toString())
                        .arg(q.value(6).toInt())
                        .arg(q.value(7).toString(), q.value(8).toString())
                        .arg(q.value(9).toInt());
    return out;
}

// What receiving a layout into a file says when it succeeds: the question, then the success.
inline const QStringList LayoutReceivedTexts{
    "提示|回收布局时系统将自动清空当前文件中的布局信息！\n\n是否继续？|36", "提示|回收布局成功！|64"
};

// The 18 groups of a received layout as groups() reads them: the places in use as given
// ("place|number|name|1"), every other place unnamed and off.
inline QStringList receivedGroups(const QMap<int, QString> &inUse)
{
    QStringList out;
    for (int place = 1; place <= 18; ++place)
        out << inUse.value(place, QStringLiteral("%1|%1|未命名|0").arg(place));
    return out;
}
