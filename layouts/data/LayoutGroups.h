#pragma once
// The rows of one layout file as its list and its groups dialog change them: deleting a file's
// layout, the 18 groups with their places, names, use flags and pictures.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>
#include <vector>

namespace layouts::data {

// Removes the file's groups, then its keys (the caller's transaction holds the file's row too).
// False with *error when a statement failed.
[[nodiscard]] bool DeleteFileLayout(QSqlDatabase db, qint64 fileNr, QSqlError *error = nullptr);

struct GroupRow
{
    qint64 id = 0;
    int position = 0;
    int groupNo = 0;
    QString name;
    int useFlag = 0;
};

// The file's groups by place; nullopt with *error.
std::optional<std::vector<GroupRow>> LoadGroups(QSqlDatabase db, qint64 fileNr, QSqlError *error);

// Each of these is false with *error after a database error.
// Exchanges the places of two groups, both rows or neither.
[[nodiscard]] bool SwapGroupPlaces(QSqlDatabase db, qint64 firstId, qint64 secondId,
                                   QSqlError *error = nullptr);
[[nodiscard]] bool SetGroupName(QSqlDatabase db, qint64 id, const QString &name,
                                QSqlError *error = nullptr);
// 1 becomes 0, anything else 1.
[[nodiscard]] bool ToggleGroupUse(QSqlDatabase db, qint64 id, QSqlError *error = nullptr);

// The group's picture in the folder: "g_<no>.png", else "g_<no>.jpg", letter case of the names
// ignored; empty when there is none.
QString GroupPicture(const QString &folder, int groupNo);

// Copies a chosen picture as the group's picture with the chosen file's extension (in lower
// case), replacing the one of that name whatever its letter case; the group's picture with the
// other extension stays. Choosing the group's own picture leaves it as it is. Returns the
// stored path, empty when the copy failed.
QString StoreGroupPicture(const QString &folder, int groupNo, const QString &chosen);

} // namespace layouts::data
