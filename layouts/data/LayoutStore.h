#pragma once
// The keys and groups of a smart-scale layout file as the editor changes them. Every decision
// of the editor (places, shifts, tiling, clearing, the group bar, the group places) is made
// here; the widgets only ask and show. Every change that writes more than one row runs in one
// transaction, so a failed statement leaves the level as it was. The changes are false with
// *error after a database error.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace layouts::data {

constexpr int KeysPerPage = 24;
constexpr int PagesPerLevel = 6;
constexpr int PlacesPerLevel = KeysPerPage * PagesPerLevel; // 144
constexpr int GroupsPerFile = 18;
constexpr int GroupButtons = 6;
constexpr int GroupBarPages = 3;

constexpr int RecPlu = 1;
constexpr int RecSubgroup = 2;

// The place of key k (0..23) on page p; pages outside 1..6 count as the nearest one.
int KeyPosition(int page, int key);

// The level the editor shows: a group's own level (subgroup 0) or the inside of one subgroup.
struct Level
{
    qint64 fileNr = 0;
    int group = 0;
    int subgroup = 0;
};

// One stored key.
struct KeyRow
{
    qint64 id = 0;
    int position = 0;
    int groupNo = 0;
    int subgroupNo = 0;
    int recType = RecPlu;
    int pluNr = 0;
    QString name;
};

// The keys of a level ordered by place (rows of one place by id); nullopt with *error.
std::optional<std::vector<KeyRow>> LoadLevelKeys(QSqlDatabase db, const Level &level,
                                                 QSqlError *error);

// Stores the key at a place of the level: surplus rows of the place go, apostrophes of the
// caption become U+2019, a subgroup key that gives way to another key takes its inner keys
// along, and the row left is updated or one is added. subgroupNo is the new key's subgroup
// (its number for a subgroup key, the level's subgroup for a product key); value is the PLU
// number of a product key. One transaction.
[[nodiscard]] bool SaveLayoutKey(QSqlDatabase db, const Level &level, int subgroupNo,
                                 const QString &caption, int value, int recType, int position,
                                 QSqlError *error = nullptr);

// Empties one place. A subgroup key goes alone: keys inside it keep their rows, also the one
// at the same place number. *removed receives the deleted rows (for their pictures).
[[nodiscard]] bool EmptyPlace(QSqlDatabase db, const Level &level, int position,
                              std::vector<KeyRow> *removed = nullptr, QSqlError *error = nullptr);

// Opens an empty place: the keys at the place and after it move one place on; keys pushed past
// the last place go, a subgroup key with every key inside it. One transaction.
[[nodiscard]] bool InsertPlace(QSqlDatabase db, const Level &level, int position,
                               std::vector<KeyRow> *removed = nullptr, QSqlError *error = nullptr);

// Removes the key at the place (a subgroup key with every key inside it) and moves the keys
// after it one place back. One transaction.
[[nodiscard]] bool DeletePlace(QSqlDatabase db, const Level &level, int position,
                               std::vector<KeyRow> *removed = nullptr, QSqlError *error = nullptr);

// Where tiling n products from key k of page p goes.
struct TilingPlan
{
    int start = 0;
    int end = 0; // last place filled; below start when nothing is placed
};
// Whether tiling must ask before spilling onto the following pages.
bool TilingAsks(int count, int key, int page);
// The places filled; spill is the answer to the question (ignored when none is asked).
TilingPlan PlanTiling(int count, int key, int page, bool spill);

struct PluItem
{
    int pluNr = 0;
    QString name;
};
// Clears the planned places of the level (on a group's level with the keys inside subgroups
// whose key stands there) and fills them in turn with the products; products beyond the plan
// are not placed. One transaction.
[[nodiscard]] bool TilePlus(QSqlDatabase db, const Level &level, const TilingPlan &plan,
                            const std::vector<PluItem> &plus, QSqlError *error = nullptr);

// Removes every key of the level: on a group's level all rows of the group, inside a subgroup
// the keys of that subgroup.
[[nodiscard]] bool ClearLevel(QSqlDatabase db, const Level &level, QSqlError *error = nullptr);

// The group bar: which of the groups in use the six buttons show.
struct GroupBar
{
    int page = 0; // 0 without groups in use
    int pages = 0;
    int first = 0; // index of the first group shown
    int shown = 0; // buttons filled
    bool paging = false; // 上一页 / 下一页 visible
};
GroupBar PageGroupBar(int groupsInUse, int requestedPage);

// The smallest group number of 1..18 not in use; 1 when none is free.
int FirstFreeGroupNo(const std::set<int> &used);

// Gives every place 1..18 of the file without a group row a new group: the smallest free
// number, "未命名", not in use. One transaction.
[[nodiscard]] bool FillGroupPlaces(QSqlDatabase db, qint64 fileNr, QSqlError *error = nullptr);

} // namespace layouts::data
