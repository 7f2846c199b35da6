#pragma once
// The preset-key text (".pky" files and the text a scale's preset-key table is received as):
// one key a line ended by CR LF, GBK, the fields layer (0-based), row, column, key type, value
// and key text, the last two escaped ("[<br>]" line break, "[<2C>]" comma).
//
// Reading is strict where the bytes are bad and lenient where a line merely names a key the
// keyboard cannot hold: a line that is too long, not GBK, or has a number field that is not a
// whole number (blanks around it and a sign are allowed) is refused with its line number and
// reason; a line of a layer, row, column or PLU value the keyboard cannot hold is skipped
// quietly.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace layouts::data {

// Longest line the reader takes, its line end included.
inline constexpr int MaxLineBytes = 511;
// Largest keyboard any file may have: rows and columns a line may name.
inline constexpr int TextRows = 7;
inline constexpr int TextCols = 11;

struct KeyLine
{
    int layer = 1; // 1-based
    int row = 0;
    int col = 0;
    int keyType = 0;
    QString value;
    QString desc;
};

// The columns a line does not carry, by key type.
struct KeyDefaults
{
    int showType = 2;
    QString prefix;
    QString suffix;
    int fontSize = 9;
};
KeyDefaults DefaultsFor(int keyType);

// One line (its CR LF removed) to a key; nullopt and *reason when the line is refused. A line
// that is read but lies outside the keyboard comes back with *skip set.
[[nodiscard]] std::optional<KeyLine> ParseKeyLine(const QByteArray &line, int layerNum, bool *skip,
                                                  QString *reason);
// The same for a line already decoded.
[[nodiscard]] std::optional<KeyLine> ParseKeyText(const QString &line, int layerNum, bool *skip,
                                                  QString *reason);
// One key as a line, CR LF included, GBK.
QByteArray FormatKeyLine(const KeyLine &key);

enum class DecodeMode { InsertOnly, Merge };

// Where the text comes from: a received text is the transfer layer's GBK; a .pky file a person
// brings in is read by the import rule (UTF-8 when it is valid UTF-8 with text other than ASCII
// or starts with a byte-order mark, else GBK), decided once for the whole file.
enum class TextOrigin { Received, Imported };

struct [[nodiscard]] DecodeResult
{
    bool opened = false; // false: the file could not be read and nothing changed
    bool ok = false; // every line was read and stored (skipped lines count as read)
    bool stopped = false; // the stop was asked for while the text was read: nothing changed
    int stored = 0; // key lines stored (a later line at the same place replaces the key)
    int skipped = 0;
    int failed = 0; // lines refused or not stored, each in errors
    QStringList errors; // "line 3: ..." per refused or failed line
};

// Reads the text into the keys of the file. The whole text is read first; then the keys it
// ends with are stored in one transaction: the keys that storing line after line would leave
// (a later line at the same place wins; a line the database refuses is named and the place
// keeps what it had). clearFirst removes the file's keys first, in the same transaction. A
// text of which no line is stored changes nothing: with clearFirst the old keys stay. A PLU
// key without text takes the name of that PLU from any data file. stop, when given, is asked
// between runs of lines while the text is read; true ends the decode with nothing changed.
DecodeResult DecodePresetKeyFile(QSqlDatabase db, const QString &path, DecodeMode mode,
                                 qint64 fileNr, int layerNum, bool clearFirst,
                                 TextOrigin origin = TextOrigin::Received,
                                 const std::function<bool()> &stop = {});

// Lines read between two questions to stop.
inline constexpr int StopCheckLines = 1024;

// Writes the keys of a file with a value, in layer, row and column order. False and *error
// when the file cannot be written or the keys not read; an old file is then kept.
[[nodiscard]] bool ExportPresetKeyText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                       QString *error);

} // namespace layouts::data
