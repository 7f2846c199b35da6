/*
 * Changes the keys of one layout level in layout_subgroup_plu, fills missing group places in
 * layout_group, and does the arithmetic for places, tiling and the group bar. levelRows turns a
 * Level into an SQL condition with its bound values, and most level statements are that condition
 * with a place test added. Changes made of several statements run as a body inside inTransaction,
 * so the helpers they call open no transaction themselves. For tiling, PlanTiling comes first and
 * its range goes to TilePlus, which clears and fills just those places. Nothing is cached between
 * calls; the database holds the state.
 */
#include "layouts/data/LayoutStore.h"
#include "layouts/data/BoundQuery.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace layouts::data {

namespace {

// The rows of a level, as a condition and its values.
struct Where
{
    QString sql;
    // In the order of the question marks in sql. Code that adds a condition behind sql must add
    // its values behind these.
    QVariantList values;
};

// Subgroup keys and the product keys inside them share groupno and subgroupno, so rectype decides
// which level a row belongs to. In group 3, a row with subgroupno 5 and rectype 2 is a key on the
// group's level, while one with subgroupno 5 and rectype 1 stands inside subgroup 5.
Where levelRows(const Level &level)
{
    if (level.subgroup > 0)
        return { QStringLiteral("filenr = ? and groupno = ? and subgroupno = ? and rectype = 1"),
                 { level.fileNr, level.group, level.subgroup } };
    // The parentheses are needed: callers append " and position = ?" and the like, which without
    // them would bind to the subgroupno test alone and let subgroup keys at other places through.
    return { QStringLiteral("filenr = ? and groupno = ? and (rectype = 2 or subgroupno = 0)"),
             { level.fileNr, level.group } };
}

std::optional<std::vector<KeyRow>> select(QSqlDatabase db, const QString &where,
                                          const QVariantList &values, QSqlError *error)
{
    QSqlQuery q(db);
    // The column order is the field order of KeyRow, which is filled by position below. Ordering
    // by id within a place makes the first row of a doubled place the oldest number, the one
    // SaveLayoutKey keeps.
    q.prepare(QStringLiteral("select id, position, groupno, subgroupno, rectype, plunr,"
                             " plunameorsubgroupname from layout_subgroup_plu where ")
              + where + QStringLiteral(" order by position, id"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    std::vector<KeyRow> rows;
    while (q.next())
        rows.push_back({ q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt(),
                         q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                         q.value(6).toString() });
    return rows;
}

// Deletes the rows matching the condition, reporting them first.
bool removeRows(QSqlDatabase db, const QString &where, const QVariantList &values,
                std::vector<KeyRow> *removed, QSqlError *error)
{
    // The rows have to be read before the delete, as nothing is left to report afterwards. They
    // are appended, not assigned, so that several calls in one change collect into the same list.
    // Without a list the extra query is saved.
    if (removed) {
        const auto rows = select(db, where, values, error);
        if (!rows)
            return false;
        removed->insert(removed->end(), rows->begin(), rows->end());
    }
    return runBound(db, QStringLiteral("delete from layout_subgroup_plu where ") + where, values,
                    error);
}

// Runs body in one transaction: committed when it succeeds, rolled back otherwise.
template <typename Body>
bool inTransaction(QSqlDatabase db, QSqlError *error, Body body)
{
    // The body must not call a function that opens its own transaction, since the inner commit
    // would end this one too early. db is a handle to a shared connection, so the copies passed
    // around all work inside the same transaction.
    if (!db.transaction())
        return failWith(error, db.lastError());
    // The body has already stored its own error, so the rollback leaves *error alone.
    if (!body()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // Read before the rollback, which runs on the same connection and may replace the last
        // error.
        const QSqlError e = db.lastError();
        db.rollback();
        return failWith(error, e);
    }
    return true;
}

// Drops the subgroups of a group whose keys stand past the last place, with their inner keys,
// then the product keys there.
bool dropPushedOut(QSqlDatabase db, const Level &level, std::vector<KeyRow> *removed,
                   QSqlError *error)
{
    if (level.subgroup > 0)
        return removeRows(db,
                          QStringLiteral("filenr = ? and groupno = ? and subgroupno = ? and"
                                         " rectype = 1 and position > ?"),
                          { level.fileNr, level.group, level.subgroup, PlacesPerLevel }, removed,
                          error);
    // The subquery finds the numbers of subgroup keys beyond place 144. The outer condition has no
    // rectype, so it takes the subgroup key and its inner keys in one statement, whatever places
    // the inner keys have. Subgroup number 0 is left out because it would match the group's own
    // product keys.
    return removeRows(db,
                      QStringLiteral("filenr = ? and groupno = ? and subgroupno in (select"
                                     " subgroupno from layout_subgroup_plu where filenr = ? and"
                                     " groupno = ? and rectype = 2 and subgroupno > 0 and"
                                     " position > ?)"),
                      { level.fileNr, level.group, level.fileNr, level.group, PlacesPerLevel },
                      removed, error)
            && removeRows(db,
                          QStringLiteral("filenr = ? and groupno = ? and subgroupno = 0 and"
                                         " rectype = 1 and position > ?"),
                          { level.fileNr, level.group, PlacesPerLevel }, removed, error);
}

// Moves the keys from a place onward by the given number of places, without checking the range:
// InsertPlace removes what ends up past the last place, and DeletePlace frees the place that is
// moved into.
bool shift(QSqlDatabase db, const Level &level, int from, int by, QSqlError *error)
{
    const Where w = levelRows(level);
    return runBound(db,
                    QStringLiteral("update layout_subgroup_plu set position = position + ? where ")
                            + w.sql + QStringLiteral(" and position >= ?"),
                    QVariantList{ by } + w.values + QVariantList{ from }, error);
}

QString cleanCaption(QString caption)
{
    // A null QString would be bound as SQL NULL, so it becomes an empty string. The parameter is a
    // copy, so the caller's text keeps its apostrophes.
    return caption.isNull() ? QStringLiteral("") : caption.replace(u'\'', QChar(0x2019));
}

} // namespace

int KeyPosition(int page, int key)
{
    const int p = std::clamp(page, 1, PagesPerLevel);
    // Places count from 1 through all pages, keys from 0 on their page: page 2, key 0 gives 1 * 24
    // + 0 + 1 = 25, and page 6, key 23 gives 144. Only the page is clamped; the key must already
    // lie in 0..23.
    return (p - 1) * KeysPerPage + key + 1;
}

std::optional<std::vector<KeyRow>> LoadLevelKeys(QSqlDatabase db, const Level &level,
                                                 QSqlError *error)
{
    const Where w = levelRows(level);
    return select(db, w.sql, w.values, error);
}

bool SaveLayoutKey(QSqlDatabase db, const Level &level, int subgroupNo, const QString &caption,
                   int value, int recType, int position, QSqlError *error)
{
    return inTransaction(db, error, [&]() -> bool {
        const Where w = levelRows(level);
        const auto rows = select(db, w.sql + QStringLiteral(" and position = ?"),
                                 w.values + QVariantList{ position }, error);
        if (!rows)
            return false;
        // One place holds one row: the ones after the first go.
        for (size_t i = 1; i < rows->size(); ++i)
            if (!runBound(db, QStringLiteral("delete from layout_subgroup_plu where id = ?"),
                          { (*rows)[i].id }, error))
                return false;
        if (!rows->empty()) {
            const KeyRow &old = rows->front();
            // Saving a subgroup key again under its own number, for example to change the caption,
            // keeps its inner keys. A product key or another subgroup number in its place removes
            // them.
            const bool sameSubgroup = recType == RecSubgroup && subgroupNo == old.subgroupNo;
            // A subgroup key stored with number 0 has no inside: the keys of subgroup 0 are
            // the group's own product keys.
            if (old.recType == RecSubgroup && !sameSubgroup && old.subgroupNo > 0
                && !runBound(db,
                             QStringLiteral("delete from layout_subgroup_plu where filenr = ?"
                                            " and groupno = ? and subgroupno = ? and"
                                            " rectype = 1"),
                             { level.fileNr, level.group, old.subgroupNo }, error))
                return false;
        }
        // Insert and update share this list, so both statements must name the columns in this
        // order; the update only adds the id at the end. A subgroup key gets plunr 0 whatever
        // value was passed.
        const QVariantList values = { level.fileNr,         position, level.group,
                                      subgroupNo,           recType,  recType == RecPlu ? value : 0,
                                      cleanCaption(caption) };
        if (rows->empty())
            return runBound(
                    db,
                    QStringLiteral("insert into layout_subgroup_plu (filenr, position, groupno,"
                                   " subgroupno, rectype, plunr, plunameorsubgroupname)"
                                   " values (?, ?, ?, ?, ?, ?, ?)"),
                    values, error);
        return runBound(db,
                        QStringLiteral("update layout_subgroup_plu set filenr = ?, position = ?,"
                                       " groupno = ?, subgroupno = ?, rectype = ?, plunr = ?,"
                                       " plunameorsubgroupname = ? where id = ?"),
                        values + QVariantList{ rows->front().id }, error);
    });
}

bool EmptyPlace(QSqlDatabase db, const Level &level, int position, std::vector<KeyRow> *removed,
                QSqlError *error)
{
    const Where w = levelRows(level);
    // One delete is enough here, so no transaction is opened. The level condition never reaches
    // keys inside a subgroup from the group's level.
    return removeRows(db, w.sql + QStringLiteral(" and position = ?"),
                      w.values + QVariantList{ position }, removed, error);
}

bool InsertPlace(QSqlDatabase db, const Level &level, int position, std::vector<KeyRow> *removed,
                 QSqlError *error)
{
    return inTransaction(db, error, [&]() -> bool {
        // The shift has to come first, because only then do the pushed out keys stand past the
        // last place: a key at 144 moves to 145 and is then found by position > 144.
        return shift(db, level, position, 1, error) && dropPushedOut(db, level, removed, error);
    });
}

bool DeletePlace(QSqlDatabase db, const Level &level, int position, std::vector<KeyRow> *removed,
                 QSqlError *error)
{
    return inTransaction(db, error, [&]() -> bool {
        const Where w = levelRows(level);
        // Read before anything is deleted, because the subgroup numbers are needed to find the
        // inner keys.
        const auto here = select(db, w.sql + QStringLiteral(" and position = ?"),
                                 w.values + QVariantList{ position }, error);
        if (!here)
            return false;
        for (const KeyRow &row : *here) {
            const bool done =
                    row.recType == RecSubgroup && level.subgroup == 0 && row.subgroupNo > 0
                    ? removeRows(db,
                                 QStringLiteral("filenr = ? and groupno = ? and"
                                                " subgroupno = ?"),
                                 { level.fileNr, level.group, row.subgroupNo }, removed, error)
                    : removeRows(db, QStringLiteral("id = ?"), { row.id }, removed, error);
            if (!done)
                return false;
        }
        // This also runs when the place was empty, so the later keys close the gap: with keys at 5
        // and 7, deleting place 6 moves 7 to 6.
        return shift(db, level, position + 1, -1, error);
    });
}

bool TilingAsks(int count, int key, int page)
{
    // Key 20 leaves 24 - 20 = 4 places on its page, so 4 products fit without asking and 5 do not.
    // On the last page there is nowhere to spill, so nothing is asked.
    return count > KeysPerPage - key && page < PagesPerLevel;
}

TilingPlan PlanTiling(int count, int key, int page, bool spill)
{
    const int p = std::clamp(page, 1, PagesPerLevel);
    TilingPlan plan;
    plan.start = KeyPosition(p, key);
    plan.end = p * KeysPerPage;
    // With 10 products from key 20 of page 2 the start is 45 and the page ends at 48. With spill
    // the limit becomes 144 and the next line cuts it to 45 + 10 - 1 = 54; without spill it stays
    // 48. A count of 0 gives end 44, below start, which TilePlus takes as nothing to do.
    if (TilingAsks(count, key, p) && spill)
        plan.end = PlacesPerLevel;
    plan.end = std::min(plan.end, plan.start + count - 1);
    return plan;
}

bool TilePlus(QSqlDatabase db, const Level &level, const TilingPlan &plan,
              const std::vector<PluItem> &plus, QSqlError *error)
{
    if (plan.end < plan.start)
        return true;
    return inTransaction(db, error, [&]() -> bool {
        // The inner keys must go before the level's own rows, because the subquery finds the
        // subgroups through the subgroup keys that the next delete removes.
        if (level.subgroup == 0
            && !runBound(
                    db,
                    QStringLiteral("delete from layout_subgroup_plu where filenr = ? and"
                                   " groupno = ? and rectype = 1 and subgroupno > 0 and"
                                   " subgroupno in (select subgroupno from"
                                   " layout_subgroup_plu where filenr = ? and groupno = ?"
                                   " and rectype = 2 and position between ? and ?)"),
                    { level.fileNr, level.group, level.fileNr, level.group, plan.start, plan.end },
                    error))
            return false;
        const Where w = levelRows(level);
        if (!runBound(db,
                      QStringLiteral("delete from layout_subgroup_plu where ") + w.sql
                              + QStringLiteral(" and position between ? and ?"),
                      w.values + QVariantList{ plan.start, plan.end }, error))
            return false;
        int position = plan.start;
        for (const PluItem &plu : plus) {
            // If there are fewer products than planned places, the remaining places stay empty, as
            // they were cleared above.
            if (position > plan.end)
                break;
            if (!runBound(db,
                          QStringLiteral("insert into layout_subgroup_plu (filenr, position,"
                                         " groupno, subgroupno, rectype, plunr,"
                                         " plunameorsubgroupname) values (?, ?, ?, ?, 1, ?, ?)"),
                          { level.fileNr, position, level.group, level.subgroup, plu.pluNr,
                            cleanCaption(plu.name) },
                          error))
                return false;
            ++position;
        }
        return true;
    });
}

bool ClearLevel(QSqlDatabase db, const Level &level, QSqlError *error)
{
    // The rectype keeps the subgroup's own key, which carries the same number but stands on the
    // group's level.
    if (level.subgroup > 0)
        return runBound(db,
                        QStringLiteral("delete from layout_subgroup_plu where filenr = ? and"
                                       " groupno = ? and subgroupno = ? and rectype = 1"),
                        { level.fileNr, level.group, level.subgroup }, error);
    return runBound(
            db, QStringLiteral("delete from layout_subgroup_plu where filenr = ? and groupno = ?"),
            { level.fileNr, level.group }, error);
}

GroupBar PageGroupBar(int groupsInUse, int requestedPage)
{
    GroupBar bar;
    if (groupsInUse <= 0)
        return bar;
    int page = std::clamp(requestedPage, 1, GroupBarPages);
    // Rounds up: 13 groups give (13 + 5) / 6 = 3 pages, and page 3 starts at index 12 with one
    // button filled.
    bar.pages = (groupsInUse + GroupButtons - 1) / GroupButtons;
    // A page that no longer exists returns to the first one, not to the last: 7 groups have 2
    // pages, so asking for page 3 shows page 1.
    if (page > bar.pages)
        page = 1;
    bar.page = page;
    bar.first = (page - 1) * GroupButtons;
    bar.shown = std::min(GroupButtons, groupsInUse - bar.first);
    bar.paging = bar.pages > 1;
    return bar;
}

int FirstFreeGroupNo(const std::set<int> &used)
{
    // With 1, 2 and 4 in use the result is 3. Numbers outside 1..18 in the set have no effect.
    for (int no = 1; no <= GroupsPerFile; ++no)
        if (!used.count(no))
            return no;
    return 1;
}

bool FillGroupPlaces(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    return inTransaction(db, error, [&]() -> bool {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select position, groupno from layout_group where filenr = ?"));
        q.addBindValue(fileNr);
        if (!q.exec())
            return failWith(error, q.lastError());
        std::set<int> places;
        std::set<int> numbers;
        while (q.next()) {
            places.insert(q.value(0).toInt());
            numbers.insert(q.value(1).toInt());
        }
        for (int place = 1; place <= GroupsPerFile; ++place) {
            if (places.count(place))
                continue;
            const int no = FirstFreeGroupNo(numbers);
            // Recorded at once, so that the next missing place gets another number. With places 1
            // and 2 holding numbers 1 and 3, place 3 gets 2 and place 4 gets 4.
            numbers.insert(no);
            if (!runBound(db,
                          QStringLiteral("insert into layout_group (filenr, position, groupno,"
                                         " groupname, useflag) values (?, ?, ?, ?, 0)"),
                          { fileNr, place, no, QStringLiteral("未命名") }, error))
                return false;
        }
        return true;
    });
}

} // namespace layouts::data
