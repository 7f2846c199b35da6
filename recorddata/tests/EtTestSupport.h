#pragma once
// How the extra-text tests read a file's records back.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// The file's records in number order: number and the texts up to the last non-empty one, '|'
// between, " / " between records (the error text when the read fails).
inline QString etRecords(QSqlDatabase db, qint64 file)
{
    QSqlQuery q(db);
    q.prepare("select etnr, ettext1, ettext2, ettext3, ettext4, ettext5, ettext6, ettext7, "
              "ettext8 from extracttext where filenr = ? order by etnr, id");
    q.addBindValue(file);
    if (!q.exec())
        return q.lastError().text();
    QStringList out;
    while (q.next()) {
        QStringList f;
        for (int i = 1; i <= 8; ++i)
            f << q.value(i).toString();
        while (!f.isEmpty() && f.last().isEmpty())
            f.removeLast();
        out << q.value(0).toString() + ':' + f.join('|');
    }
    return out.join(" / ");
}
