/*
 * Ties the picture files of a folder to the key rows of a layout. Base names come from the numbers
 * of a key, and filesNamed matches them against the folder for the copy, the lookup and the
 * deletion. SaveEditedKey joins files and database in a fixed order: it collects the keys the edit
 * drops, copies the new picture, stores the key, and only then removes the dropped keys' pictures,
 * because DeleteRowPictures asks the database as it stands after the save.
 */
#include "layouts/data/KeyPictures.h"
#include "layouts/data/BoundQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace layouts::data {

namespace {

// The files of the folder named base.ext in any letter case, exact case first.
QStringList filesNamed(const QString &folder, const QString &fileName)
{
    QStringList found;
    const QDir dir(folder);
    // The folder is listed instead of probed by name, so a case-sensitive file system also gives
    // up 123.JPG when 123.jpg is asked for.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (name == fileName)
            found.prepend(dir.filePath(name));
        else
            found << dir.filePath(name);
    }
    return found;
}

bool sameFile(const QString &a, const QString &b)
{
    // The canonical path is empty for a file that does not exist; without the check below two
    // missing files would count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Whether some key of the file still holds the PLU; true after an error, so that a picture is
// never lost because a question could not be asked.
bool pluInUse(QSqlDatabase db, qint64 fileNr, int pluNr, QSqlError *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select 1 from layout_subgroup_plu where filenr = ? and rectype = 1"
                             " and plunr = ? limit 1"));
    q.addBindValue(fileNr);
    q.addBindValue(pluNr);
    // Needs a non-null error pointer, unlike the exported functions; DeleteRowPictures passes its
    // local one.
    if (!q.exec()) {
        *error = q.lastError();
        return true;
    }
    return q.next();
}

} // namespace

QString PluPictureName(int pluNr)
{
    return QString::number(pluNr);
}

QString SubgroupPictureName(int groupNo, int subgroupNo)
{
    return QStringLiteral("g_%1-c_%2").arg(groupNo).arg(subgroupNo);
}

QString RowPictureName(const KeyRow &row)
{
    return row.recType == RecPlu ? PluPictureName(row.pluNr)
                                 : SubgroupPictureName(row.groupNo, row.subgroupNo);
}

QString FindKeyPicture(const QString &folder, const QString &base)
{
    for (const char *ext : { ".png", ".jpg" }) {
        const QStringList found = filesNamed(folder, base + QLatin1String(ext));
        if (!found.isEmpty())
            return found.front();
    }
    return {};
}

bool CopyKeyPicture(const QString &source, const QString &folder, const QString &base)
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    const QString fileName = base + u'.' + QFileInfo(source).suffix();
    const QString target = QDir(folder).filePath(fileName);
    const QStringList existing = filesNamed(folder, fileName);
    for (const QString &path : existing)
        if (sameFile(path, source))
            return true; // already the key's picture
    // Copied beside the target first: a failed copy keeps the old picture.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a .part left by an interrupted run would make this copy
    // fail.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    // The old files go before the rename because QFile::rename does not replace an existing
    // target. All case variants go: a new 12.png removes both 12.PNG and 12.png.
    for (const QString &path : existing)
        QFile::remove(path);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

void DeleteKeyPictures(const QString &folder, const QString &base)
{
    for (const char *ext : { ".png", ".jpg" })
        for (const QString &path : filesNamed(folder, base + QLatin1String(ext)))
            QFile::remove(path);
}

bool DeleteRowPictures(QSqlDatabase db, qint64 fileNr, const QString &folder,
                       const std::vector<KeyRow> &rows, QSqlError *error)
{
    QSqlError failed;
    for (const KeyRow &row : rows) {
        // A product row without a positive PLU number has no picture to remove. After a failed
        // question pluInUse answers true, so this row is skipped and the loop goes on with the
        // others.
        if (row.recType == RecPlu && (row.pluNr <= 0 || pluInUse(db, fileNr, row.pluNr, &failed)))
            continue;
        DeleteKeyPictures(folder, RowPictureName(row));
    }
    // The error stays invalid while every question was answered; otherwise the last failure is
    // reported, after all rows were handled.
    return !failed.isValid() || failWith(error, failed);
}

bool SaveEditedKey(QSqlDatabase db, const Level &level, int position, const KeyBefore &before,
                   const KeyAfter &after, const QString &pictureSource, const QString &folder,
                   QSqlError *error)
{
    std::vector<KeyRow> gone;
    int subgroupNo = 0;
    // This branch takes the places inside a subgroup and the top-level places that held no
    // subgroup key. Only one product picture can become free here: PLU 120 changed to 121 puts 120
    // on the list, while a changed caption alone puts nothing there.
    if (level.subgroup > 0 || before.recType != RecSubgroup) {
        subgroupNo = after.recType == RecSubgroup ? after.value : level.subgroup;
        if (before.recType == RecPlu && before.number > 0
            && (after.recType != RecPlu || after.value != before.number))
            gone.push_back({ 0, position, level.group, level.subgroup, RecPlu, before.number, {} });
    } else {
        // A subgroup key that keeps its kind and number, for instance when only its name or
        // picture changes, leaves nothing behind. Going from 4 to 5, or to a product key, drops
        // subgroup 4 with its contents.
        const bool leaves = after.recType != RecSubgroup || after.value != before.number;
        if (leaves && before.number > 0) {
            // The keys inside go with the subgroup (the save below deletes them); their pictures
            // are collected first.
            const Level inside{ level.fileNr, level.group, before.number };
            const auto rows = LoadLevelKeys(db, inside, error);
            if (!rows)
                return false;
            gone = *rows;
            // The subgroup's own key joins the list with its number in the subgroup field, where
            // RowPictureName reads it to build the picture name.
            gone.push_back({ 0, position, level.group, before.number, RecSubgroup, 0, QString() });
        }
        subgroupNo = after.recType == RecSubgroup ? after.value : 0;
    }
    // The picture first: a key whose picture could not be copied is not saved either.
    if (!pictureSource.isEmpty()
        && !CopyKeyPicture(pictureSource, folder,
                           after.recType == RecPlu ? PluPictureName(after.value)
                                                   : SubgroupPictureName(level.group, subgroupNo)))
        return failWith(error,
                        QSqlError(QString(),
                                  QStringLiteral("按键图片复制失败：%1").arg(pictureSource),
                                  QSqlError::UnknownError));
    // The && keeps the pictures when the save fails, since the old keys are then still stored. The
    // deletion must also come after the save, or pluInUse would still find the old PLU in the row
    // being replaced.
    return SaveLayoutKey(db, level, subgroupNo, after.name, after.value, after.recType, position,
                         error)
            && DeleteRowPictures(db, level.fileNr, folder, gone, error);
}

} // namespace layouts::data
