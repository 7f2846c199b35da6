#pragma once
// What the preset-key screen tests compare files by.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// Every field a key carries to the scale and back (layer, row, column, type, value, text), one
// "|"-joined line per key of the file, in key order.
inline QStringList keyFields(QSqlDatabase db, qint64 fileNr)
{
    QSqlQuery q(db);
    q.prepare("select layer, row, col, keytype, keyvalue, keydesc from presetkeyinfo"
              " where presetkeyfilenr = ? order by layer, row, col");
    q.addBindValue(fileNr);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 6; ++i)
            fields << q.value(i).toString();
        out << fields.join('|');
    }
    return out;
}
