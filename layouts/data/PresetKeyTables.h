#pragma once
// The tables of the preset-key files: keyboard geometries with their seed rows, and the key
// clean-ups that keep a file's keys inside its type and layer count. Statements only; the
// screens decide when and show the errors.

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <optional>
#include <vector>

namespace layouts::data {

// A keyboard type: its key grid and the key size and gaps in millimetres.
struct KeyboardType
{
    int type = 0;
    int rows = 0;
    int cols = 0;
    double keyWidth = 0;
    double keyHeight = 0;
    double hGap = 0;
    double vGap = 0;
};

// The largest key grid a keyboard type may have: a type beyond it is treated as unknown.
constexpr int MaxRows = 10;
constexpr int MaxCols = 15;

// The keyboard types in type order; when the table is empty, first inserts the two types every
// installation has (56: 7 × 4, 154: 7 × 11) with their ids and moves the id sequence past them.
// nullopt with *error after a database error.
[[nodiscard]] std::optional<QStringList> LoadKeyboardTypes(QSqlDatabase db, QSqlError *error);

// The row of a keyboard type given as text ("56"); nullopt when there is none, when the text
// is not a whole number or when its grid lies beyond MaxRows × MaxCols; nullopt with *error
// (when given) when the table could not be read.
std::optional<KeyboardType> FindKeyboardType(QSqlDatabase db, const QString &type,
                                             QSqlError *error = nullptr);

// The changes below are false with *error after a database error.

// Removes the layer-2 keys of a file (a file of one layer keeps none).
[[nodiscard]] bool DeleteSecondLayer(QSqlDatabase db, qint64 fileNr, QSqlError *error = nullptr);
// Removes the keys of a file that lie outside the geometry.
[[nodiscard]] bool DeleteKeysOutside(QSqlDatabase db, qint64 fileNr, const KeyboardType &geometry,
                                     QSqlError *error = nullptr);
// Removes every key of a file.
[[nodiscard]] bool DeleteFileKeys(QSqlDatabase db, qint64 fileNr, QSqlError *error = nullptr);

// After a file's row was edited (or left as it was): with one layer its layer-2 keys go; when
// the type changed from oldType to a known type, the keys outside that type go. No key moves.
// One transaction.
[[nodiscard]] bool FitKeysToFile(QSqlDatabase db, qint64 fileNr, int layerNum,
                                 const QString &oldType, const QString &newType,
                                 QSqlError *error = nullptr);

// One layer of one key as it is stored.
struct KeyLayer
{
    int row = 0;
    int col = 0;
    int layer = 1;
    int keyType = 0;
    QString value;
    QString desc;
    int showType = 0;
    QString prefix;
    QString suffix;
    int fontSize = 9;
};

// Stores one layer of a key: surplus rows of its place go, apostrophes in its texts become
// U+2019, the one row left is updated or a row is added. One transaction of its own, or part
// of the caller's when inTransaction is set.
[[nodiscard]] bool SaveKeyLayer(QSqlDatabase db, qint64 fileNr, const KeyLayer &key,
                                bool inTransaction = false, QSqlError *error = nullptr);
// An error pointer given where the transaction flag stands would turn into "true".
bool SaveKeyLayer(QSqlDatabase db, qint64 fileNr, const KeyLayer &key, QSqlError *error) = delete;
// Removes one layer of one key.
[[nodiscard]] bool DeleteKeyLayer(QSqlDatabase db, qint64 fileNr, int row, int col, int layer,
                                  QSqlError *error = nullptr);
// The keys of a file ordered by row, column and layer; nullopt with *error on a failed read.
std::optional<std::vector<KeyLayer>> LoadKeys(QSqlDatabase db, qint64 fileNr, QSqlError *error);

// Fills the function, operator and discount keys the editor offers when the table is empty,
// with their ids, and moves the id sequence past them.
[[nodiscard]] bool SeedFunKeys(QSqlDatabase db, QSqlError *error = nullptr);

} // namespace layouts::data
