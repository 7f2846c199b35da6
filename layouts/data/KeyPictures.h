#pragma once
// The pictures of layout keys in a layout file's picture folder, and the save of a key edited in
// the key dialog with what it means for the keys inside a subgroup and for pictures.
//
// A product key's picture is "<PLU number>.png" or ".jpg", shared by every key of that PLU in
// the file; a subgroup key's is "g_<group>-c_<subgroup>.png" or ".jpg". Names are matched
// without regard to letter case (a picture copied in by hand as "123.JPG" is the key's), and
// ".png" wins where both exist.

#include "layouts/data/LayoutStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <vector>

namespace layouts::data {

QString PluPictureName(int pluNr);
QString SubgroupPictureName(int groupNo, int subgroupNo);
// The name without extension of a stored key's picture.
QString RowPictureName(const KeyRow &row);

// The key's picture in the folder (folder ends with '/'): base.png, else base.jpg, letter case
// ignored; empty when there is none.
QString FindKeyPicture(const QString &folder, const QString &base);

// Copies source into the folder as base + the source's own extension (its letter case kept),
// replacing a picture of that name in any letter case. A source that already is that picture
// stays as it is. False when the copy failed (the old picture is then kept).
[[nodiscard]] bool CopyKeyPicture(const QString &source, const QString &folder,
                                  const QString &base);

// Deletes base.png and base.jpg in any letter case; missing files are no error.
void DeleteKeyPictures(const QString &folder, const QString &base);

// The pictures of rows that were just deleted: a subgroup key's goes; a product key's only when
// no key of the file holds that PLU any more, since the keys of one PLU share the picture.
// False with *error when the question could not be asked (that PLU's picture then stays).
[[nodiscard]] bool DeleteRowPictures(QSqlDatabase db, qint64 fileNr, const QString &folder,
                                     const std::vector<KeyRow> &rows, QSqlError *error = nullptr);

// The key at a place as it was before the dialog: its kind and number (subgroup number of a
// subgroup key, PLU number of a product key, 0 for an empty place).
struct KeyBefore
{
    int recType = RecPlu;
    int number = 0;
};
// What the dialog returned for the place.
struct KeyAfter
{
    int recType = RecPlu;
    int value = 0; // PLU number or subgroup number
    QString name;
};

// Stores the edited key at the place of the level. A subgroup key that becomes a product key or
// changes its number takes the keys inside it along (their pictures too); renumbering keeps
// nothing of the old subgroup's picture; a product key that changes its PLU gives up the old
// PLU's picture when no other key holds it. The picture source (empty: none) is then copied
// under the new key's name. False with *error after a database error or a failed copy of the
// picture (then nothing is saved).
[[nodiscard]] bool SaveEditedKey(QSqlDatabase db, const Level &level, int position,
                                 const KeyBefore &before, const KeyAfter &after,
                                 const QString &pictureSource, const QString &folder,
                                 QSqlError *error = nullptr);

} // namespace layouts::data
