#include "layouts/data/PresetKeyTables.h"

#include <QSqlQuery>
#include <QVariant>

namespace presetkeys {

namespace {

QSqlError run(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError();
    return {};
}

QSqlError seedKeyboardTypes(QSqlDatabase db)
{
    if (!db.transaction())
        return db.lastError();
    QSqlError error = run(db,
                          QStringLiteral("insert into keyboardtypelist (id, keyboardtype, row, col,"
                                         " keywidth, keyheight, h_gap, v_gap) values"
                                         " (1, 56, 7, 4, 15.7, 15.7, 0.6, 0.6),"
                                         " (2, 154, 7, 11, 15.7, 15.7, 0.6, 0.6)"),
                          {});
    if (!error.isValid())
        error = run(db,
                    QStringLiteral("select setval('keyboardtypelist_id_seq',"
                                   " (select max(id) from keyboardtypelist))"),
                    {});
    if (error.isValid() || !db.commit()) {
        if (!error.isValid())
            error = db.lastError();
        db.rollback();
    }
    return error;
}

} // namespace

std::optional<QStringList> LoadKeyboardTypes(QSqlDatabase db, QSqlError *error)
{
    for (int pass = 0; pass < 2; ++pass) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select keyboardtype from keyboardtypelist"
                                   " order by keyboardtype"))) {
            *error = q.lastError();
            return std::nullopt;
        }
        QStringList types;
        while (q.next())
            types << q.value(0).toString();
        if (!types.isEmpty() || pass == 1)
            return types;
        const QSqlError seeded = seedKeyboardTypes(db);
        if (seeded.isValid()) {
            *error = seeded;
            return std::nullopt;
        }
    }
    return QStringList();
}

std::optional<KeyboardType> FindKeyboardType(QSqlDatabase db, const QString &type)
{
    bool ok = false;
    const int number = type.toInt(&ok);
    if (!ok)
        return std::nullopt;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select keyboardtype, row, col, keywidth, keyheight, h_gap, v_gap"
                             " from keyboardtypelist where keyboardtype = ? order by id limit 1"));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return std::nullopt;
    KeyboardType t;
    t.type = q.value(0).toInt();
    t.rows = q.value(1).toInt();
    t.cols = q.value(2).toInt();
    t.keyWidth = q.value(3).toDouble();
    t.keyHeight = q.value(4).toDouble();
    t.hGap = q.value(5).toDouble();
    t.vGap = q.value(6).toDouble();
    // The key controls and the sheet hold at most this many keys a layer.
    if (t.rows < 1 || t.cols < 1 || t.rows > MaxRows || t.cols > MaxCols)
        return std::nullopt;
    return t;
}

QSqlError DeleteSecondLayer(QSqlDatabase db, qint64 fileNr)
{
    return run(db,
               QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ? and layer = 2"),
               { fileNr });
}

QSqlError DeleteKeysOutside(QSqlDatabase db, qint64 fileNr, const KeyboardType &geometry)
{
    return run(db,
               QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"
                              " and (row > ? or col > ?)"),
               { fileNr, geometry.rows, geometry.cols });
}

QSqlError DeleteFileKeys(QSqlDatabase db, qint64 fileNr)
{
    return run(db, QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"),
               { fileNr });
}

QSqlError FitKeysToFile(QSqlDatabase db, qint64 fileNr, int layerNum, const QString &oldType,
                        const QString &newType)
{
    if (!db.transaction())
        return db.lastError();
    QSqlError error;
    if (layerNum == 1)
        error = DeleteSecondLayer(db, fileNr);
    if (!error.isValid() && newType != oldType) {
        if (const auto geometry = FindKeyboardType(db, newType))
            error = DeleteKeysOutside(db, fileNr, *geometry);
    }
    if (error.isValid() || !db.commit()) {
        if (!error.isValid())
            error = db.lastError();
        db.rollback();
    }
    return error;
}

} // namespace presetkeys
