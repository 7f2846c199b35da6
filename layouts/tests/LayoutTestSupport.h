#pragma once
// What the layout screen tests read a file's groups and keys back by.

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
