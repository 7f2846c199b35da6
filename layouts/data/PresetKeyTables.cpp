/*
 * Reads keyboard geometries and stores, loads and removes the preset keys of a file, addressed by
 * row, column and layer in presetkeyinfo. The lists of keyboard types and function keys are filled
 * with built-in rows when their tables are found empty. Functions that open a transaction end it
 * through finish, while the plain deletes run one statement and so also fit into a caller's
 * transaction. FitKeysToFile relies on this when it combines them with the geometry from
 * FindKeyboardType.
 */
#include "layouts/data/PresetKeyTables.h"
#include "layouts/data/BoundQuery.h"

#include <QSqlQuery>
#include <QVariant>

namespace layouts::data {

namespace {

// Ends a transaction: committed when ok, rolled back otherwise (also when the commit fails).
bool finish(QSqlDatabase db, bool ok, QSqlError *error)
{
    if (ok && db.commit())
        return true;
    if (ok) {
        // Saved before the rollback, which may replace the connection's last error.
        const QSqlError e = db.lastError();
        db.rollback();
        return failWith(error, e);
    }
    // The failed statement has already filled *error, so it is not written again here.
    db.rollback();
    return false;
}

bool seedKeyboardTypes(QSqlDatabase db, QSqlError *error)
{
    if (!db.transaction())
        return failWith(error, db.lastError());
    const bool ok =
            runBound(db,
                     QStringLiteral("insert into keyboardtypelist (id, keyboardtype, row, col,"
                                    " keywidth, keyheight, h_gap, v_gap) values"
                                    " (1, 56, 7, 4, 15.7, 15.7, 0.6, 0.6),"
                                    " (2, 154, 7, 11, 15.7, 15.7, 0.6, 0.6)"),
                     {}, error)
            && runBound(db,
                        QStringLiteral("select setval('keyboardtypelist_id_seq',"
                                       " (select max(id) from keyboardtypelist))"),
                        {}, error);
    return finish(db, ok, error);
}

} // namespace

std::optional<QStringList> LoadKeyboardTypes(QSqlDatabase db, QSqlError *error)
{
    // The first pass seeds an empty table and the second reads it again, so the caller gets the
    // types as stored. The second pass returns its list even if it is empty, which prevents
    // endless seeding.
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
        if (!seedKeyboardTypes(db, error))
            return std::nullopt;
    }
    return QStringList();
}

// An empty result has three causes: text that is not a number, a type that is absent or has an
// unusable size, and a database error. Only the last one writes *error, so a caller that must tell
// them apart has to look there.
std::optional<KeyboardType> FindKeyboardType(QSqlDatabase db, const QString &type, QSqlError *error)
{
    bool ok = false;
    const int number = type.toInt(&ok);
    if (!ok)
        return std::nullopt;
    QSqlQuery q(db);
    // A statement the server refuses is told by its prepare, not by the run after it.
    const bool prepared = q.prepare(
            QStringLiteral("select keyboardtype, row, col, keywidth, keyheight, h_gap, v_gap"
                           " from keyboardtypelist where keyboardtype = ? order by id limit 1"));
    q.addBindValue(number);
    // After a refused prepare the run is skipped, so lastError still gives the reason of the
    // prepare.
    if (!prepared || !q.exec()) {
        failWith(error, q.lastError());
        return std::nullopt;
    }
    if (!q.next())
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

bool DeleteSecondLayer(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    return runBound(
            db, QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ? and layer = 2"),
            { fileNr }, error);
}

bool DeleteKeysOutside(QSqlDatabase db, qint64 fileNr, const KeyboardType &geometry,
                       QSqlError *error)
{
    // One coordinate beyond the geometry is enough. With 7 rows and 4 columns a key at row 7,
    // column 4 stays, while one at row 3, column 5 goes. Keys of both layers are covered.
    return runBound(db,
                    QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"
                                   " and (row > ? or col > ?)"),
                    { fileNr, geometry.rows, geometry.cols }, error);
}

bool DeleteFileKeys(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    return runBound(db, QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"),
                    { fileNr }, error);
}

bool FitKeysToFile(QSqlDatabase db, qint64 fileNr, int layerNum, const QString &oldType,
                   const QString &newType, QSqlError *error)
{
    if (!db.transaction())
        return failWith(error, db.lastError());
    // Only a file with exactly one layer loses its second layer; other layer counts leave it
    // alone.
    bool ok = layerNum != 1 || DeleteSecondLayer(db, fileNr, error);
    // An unchanged type needs no lookup. A type without usable geometry leaves the keys where they
    // are, since there is no size to measure them against.
    if (ok && newType != oldType) {
        if (const auto geometry = FindKeyboardType(db, newType))
            ok = DeleteKeysOutside(db, fileNr, *geometry, error);
    }
    return finish(db, ok, error);
}

// With inTransaction set, the caller owns the transaction: nothing is committed or rolled back
// here, and after false the caller has to roll back itself. Otherwise the function opens its own
// and ends it through finish.
bool SaveKeyLayer(QSqlDatabase db, qint64 fileNr, const KeyLayer &in, bool inTransaction,
                  QSqlError *error)
{
    const auto clean = [](QString t) {
        // A null text would be stored as SQL NULL, so it becomes an empty string; apostrophes
        // become U+2019 as in the layout captions. The text is taken by value, so the caller's
        // KeyLayer stays unchanged.
        return t.isNull() ? QStringLiteral("") : t.replace(u'\'', QChar(0x2019));
    };
    if (!inTransaction && !db.transaction())
        return failWith(error, db.lastError());
    // The order file, row, column, layer is used three times: in the lookup, as the last four
    // columns of the insert, and in the where clause of the update. Changing it means changing all
    // three statements.
    const QVariantList place = { fileNr, in.row, in.col, in.layer };
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select id from presetkeyinfo where presetkeyfilenr = ? and row = ?"
                             " and col = ? and layer = ? order by id"));
    for (const QVariant &v : place)
        q.addBindValue(v);
    bool ok = q.exec() || failWith(error, q.lastError());
    // The ids are collected before any row is deleted, so the deletes do not depend on a query
    // still being read. After a failed step, ok stops every later one.
    QVariantList ids;
    while (ok && q.next())
        ids << q.value(0);
    // One place holds one row: the ones after the first go.
    for (qsizetype i = 1; ok && i < ids.size(); ++i)
        ok = runBound(db, QStringLiteral("delete from presetkeyinfo where id = ?"), { ids[i] },
                      error);
    const QVariantList values = { in.keyType,       clean(in.value),  clean(in.desc), in.showType,
                                  clean(in.prefix), clean(in.suffix), in.fontSize };
    if (ok && ids.isEmpty())
        ok = runBound(db,
                      QStringLiteral("insert into presetkeyinfo (keytype, keyvalue, keydesc,"
                                     " showtype, prefixdesc, suffixdesc, fontsize, presetkeyfilenr,"
                                     " row, col, layer) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values + place, error);
    else if (ok)
        ok = runBound(db,
                      QStringLiteral("update presetkeyinfo set keytype = ?, keyvalue = ?,"
                                     " keydesc = ?, showtype = ?, prefixdesc = ?, suffixdesc = ?,"
                                     " fontsize = ? where presetkeyfilenr = ? and row = ? and"
                                     " col = ? and layer = ?"),
                      values + place, error);
    if (inTransaction)
        return ok;
    return finish(db, ok, error);
}

bool DeleteKeyLayer(QSqlDatabase db, qint64 fileNr, int row, int col, int layer, QSqlError *error)
{
    return runBound(db,
                    QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ? and row = ?"
                                   " and col = ? and layer = ?"),
                    { fileNr, row, col, layer }, error);
}

std::optional<std::vector<KeyLayer>> LoadKeys(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    QSqlQuery q(db);
    // Rows sharing a place are all returned, lowest id first, so the first of them is the one
    // SaveKeyLayer would keep.
    q.prepare(QStringLiteral("select row, col, layer, keytype, keyvalue, keydesc, showtype,"
                             " prefixdesc, suffixdesc, fontsize from presetkeyinfo"
                             " where presetkeyfilenr = ? order by row, col, layer, id"));
    q.addBindValue(fileNr);
    if (!q.exec()) {
        *error = q.lastError();
        return std::nullopt;
    }
    std::vector<KeyLayer> keys;
    while (q.next()) {
        KeyLayer k;
        k.row = q.value(0).toInt();
        k.col = q.value(1).toInt();
        k.layer = q.value(2).toInt();
        k.keyType = q.value(3).toInt();
        // Texts are stored as given but lose the white space at both ends when loaded: a prefix
        // saved as " kg " comes back as "kg".
        k.value = q.value(4).toString().trimmed();
        k.desc = q.value(5).toString().trimmed();
        k.showType = q.value(6).toInt();
        k.prefix = q.value(7).toString().trimmed();
        k.suffix = q.value(8).toString().trimmed();
        k.fontSize = q.value(9).toInt();
        keys.push_back(k);
    }
    return keys;
}

// Fills funkeylist with the built-in function keys, but only when it has no rows at all. A table
// with even one row is left as it is, so entries removed or changed later are not restored.
bool SeedFunKeys(QSqlDatabase db, QSqlError *error)
{
    static const struct
    {
        int type;
        // Must stay within Latin-1, as it is read with fromLatin1.
        const char *value;
        // UTF-16, because the captions are Chinese; fromUtf16 reads up to the terminating null.
        const char16_t *desc;
    } seeds[] = {
        { 1, "LSKey(0)", u"大货物" },
        { 1, "DiscountTotalPrice(0)", u"总价打折" },
        { 1, "OverwriteTotalPrice(0)", u"修改总价" },
        { 1, "ChangePLUPresetTare(0)", u"改商品皮重" },
        { 1, "SaveAsUnitPrice(0)", u"保存单价" },
        { 1, "ByWeightToByCount(0)", u"计重转计数" },
        { 1, "PrintPublicTrace(0)", u"打印公有追溯码" },
        { 1, "PublicTraceSelect(0)", u"选择公有追溯码" },
        { 1, "ChangePackedDate(0)", u"改包装日期" },
        { 1, "ChangeSellBy(0)", u"改保质日期" },
        { 1, "ChangeUseBy(0)", u"改推荐日期" },
        { 1, "ChangePackedDatePrint(0)", u"是否打印包装日期" },
        { 1, "ChangeSellByPrint(0)", u"是否打印保质日期" },
        { 1, "ChangeUseByPrint(0)", u"是否打印推荐日期" },
        { 1, "ChangePLULabelNumber(0)", u"改标签号" },
        { 1, "ChangePLUETNumber(0)", u"改附加信息号" },
        { 1, "MultipleLabel(0)", u"标签打印张数" },
        { 1, "CopyLabel(0)", u"复制标签" },
        { 1, "TicketDuplicate(0)", u"复制收据" },
        { 1, "PrintTypeChange(0)", u"打印类型" },
        { 1, "PaperTakeUpCheck(0)", u"开取纸检测" },
        { 1, "RecallSourceChange(0)", u"商品来源" },
        { 1, "PLUReport(0)", u"商品报表" },
        { 1, "VendorReport(0)", u"操作员报表" },
        { 1, "SalesReportToday(0)", u"打印日报表" },
        { 1, "SalesReportLastDay(0)", u"打印昨日报表" },
        { 1, "SalesReportThisMonth(0)", u"打印月报表" },
        { 1, "SalesReportLastMonth(0)", u"打印上月报表" },
        { 1, "SalesReportThisYear(0)", u"打印年报表" },
        { 1, "SalesReportLastYear(0)", u"打印上年报表" },
        { 1, "BatchRetrievePLU(0)", u"批量取商品" },
        { 1, "BatchRetrieveET(0)", u"批量取附加信息" },
        { 2, "VKey(2)", u"V2" },
        { 2, "VKey(3)", u"V3" },
        { 2, "VKey(4)", u"V4" },
        { 4, "99", u"折扣" },
    };
    // Counted before the transaction starts, so the usual call on a filled table opens none.
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("select count(*) from funkeylist")) || !count.next())
        return failWith(error, count.lastError());
    if (count.value(0).toInt() > 0)
        return true;
    if (!db.transaction())
        return failWith(error, db.lastError());
    bool ok = true;
    // Raised before each insert, so the ids run from 1 in the order of the table above. Moving an
    // entry there changes the id it gets in a new database.
    int id = 0;
    for (const auto &s : seeds) {
        ok = runBound(db,
                      QStringLiteral("insert into funkeylist (id, keytype, keyvalue, keydesc)"
                                     " values (?, ?, ?, ?)"),
                      { ++id, s.type, QString::fromLatin1(s.value), QString::fromUtf16(s.desc) },
                      error);
        if (!ok)
            break;
    }
    // Moves the sequence past the explicit ids, as for the keyboard types. The 36 seeds end at id
    // 36, so the next row added through the sequence gets 37.
    ok = ok
            && runBound(db,
                        QStringLiteral("select setval('funkeylist_id_seq',"
                                       " (select max(id) from funkeylist))"),
                        {}, error);
    return finish(db, ok, error);
}

} // namespace layouts::data
