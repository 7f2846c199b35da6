/*
 * Reads and changes the group rows of a layout file and keeps one picture base name per group
 * number in a folder. LoadGroups supplies the row ids that the swap, the renaming and the use
 * switch take. The picture functions never ask the database: they go by group number, not by
 * place, so swapping two places needs no change to the files.
 */
#include "layouts/data/LayoutGroups.h"
#include "layouts/data/BoundQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace layouts::data {

namespace {

// The plain file of the folder whose name is `name` ignoring case; empty when there is none.
QString findIgnoringCase(const QString &folder, const QString &name)
{
    const QString exact = QDir(folder).filePath(name);
    // A folder of that name does not count as a hit. The listing after it serves case-sensitive
    // file systems, sorted so that the choice between several spellings does not depend on the
    // order on disk.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(n);
    return {};
}

QString baseName(int groupNo)
{
    return QStringLiteral("g_") + QString::number(groupNo);
}

} // namespace

// Opens no transaction of its own; a caller that needs both deletes or neither has to put one
// around the call.
bool DeleteFileLayout(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    return runBound(db, QStringLiteral("delete from layout_group where filenr = ?"), { fileNr },
                    error)
            && runBound(db, QStringLiteral("delete from layout_subgroup_plu where filenr = ?"),
                        { fileNr }, error);
}

// No value means the query failed, while an empty vector means the file has no groups. The id in
// the ordering settles rows that share a place.
std::optional<std::vector<GroupRow>> LoadGroups(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select id, position, groupno, groupname, useflag from layout_group"
                             " where filenr = ? order by position, id"));
    q.addBindValue(fileNr);
    if (!q.exec()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    std::vector<GroupRow> rows;
    while (q.next())
        rows.push_back({ q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toInt(),
                         q.value(3).toString(), q.value(4).toInt() });
    return rows;
}

bool SwapGroupPlaces(QSqlDatabase db, qint64 firstId, qint64 secondId, QSqlError *error)
{
    if (!db.transaction())
        return failWith(error, db.lastError());
    // One statement pairs each row with the other and reads both old places, so no temporary value
    // is needed: places 3 and 7 become 7 and 3. If one id does not exist, the remaining row finds
    // no partner and nothing changes, yet the result is true.
    if (!runBound(db,
                  QStringLiteral("update layout_group g set position = o.position"
                                 " from layout_group o where (g.id, o.id) in ((?, ?), (?, ?))"),
                  { firstId, secondId, secondId, firstId }, error)) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        // The commit error is copied first, because the rollback may overwrite the connection's
        // last error.
        const QSqlError e = db.lastError();
        db.rollback();
        return failWith(error, e);
    }
    return true;
}

bool SetGroupName(QSqlDatabase db, qint64 id, const QString &name, QSqlError *error)
{
    return runBound(db, QStringLiteral("update layout_group set groupname = ? where id = ?"),
                    { name, id }, error);
}

bool ToggleGroupUse(QSqlDatabase db, qint64 id, QSqlError *error)
{
    // The new value is worked out in the database from the stored one, so an outdated screen
    // cannot write a wrong state. Anything but 1, NULL included, becomes 1.
    return runBound(db,
                    QStringLiteral("update layout_group set useflag = case when useflag = 1 then 0"
                                   " else 1 end where id = ?"),
                    { id }, error);
}

QString GroupPicture(const QString &folder, int groupNo)
{
    const QString png = findIgnoringCase(folder, baseName(groupNo) + QStringLiteral(".png"));
    if (!png.isEmpty())
        return png;
    return findIgnoringCase(folder, baseName(groupNo) + QStringLiteral(".jpg"));
}

QString StoreGroupPicture(const QString &folder, int groupNo, const QString &chosen)
{
    const QFileInfo source(chosen);
    // The extension is stored in lower case: "Photo.PNG" chosen for group 5 becomes g_5.png.
    const QString name = baseName(groupNo) + u'.' + source.suffix().toLower();
    const QString existing = findIgnoringCase(folder, name);
    // Choosing the picture already in use changes nothing and returns its path as spelled on disk.
    if (!existing.isEmpty()
        && QFileInfo(existing).canonicalFilePath() == source.canonicalFilePath())
        return existing;
    // Copied beside first, so a failed copy keeps the old picture.
    const QString target = QDir(folder).filePath(name);
    const QString part = target + QStringLiteral(".part");
    // A leftover .part would make the copy fail, since QFile::copy does not overwrite.
    QFile::remove(part);
    if (!QFile::copy(chosen, part))
        return {};
    // The old file may be spelled differently, such as g_5.PNG, and has to go before the rename,
    // which does not replace files. If it cannot be removed it stays the group's picture, and the
    // empty result reports the failure.
    if (!existing.isEmpty() && !QFile::remove(existing)) {
        QFile::remove(part);
        return {};
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return {};
    }
    return target;
}

} // namespace layouts::data
