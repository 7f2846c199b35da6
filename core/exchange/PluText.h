#pragma once
// The exchange texts of product data, one record a line:
//  - the standard PLU text: 42 comma-separated fields in the column order of pluinfo without the
//    data file number, the second name last (other programs write 41 fields: no second name);
//  - the extra-text text: the extra-text number, a comma, then eight texts separated by "[<pr>]".
// Text fields carry a line break as "[<br>]" and a comma as "[<2C>]". These codecs work on one
// line of Unicode text; the files (GBK, CR LF) are in products/data/PluTextFile.h.

#include "core/exchange/PluRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace exchange {

// Longest line the readers take, its line end included, in bytes of the file's code page. The
// scales and older programs keep lines within 1299 bytes; a record within the entry dialog's
// limits stays well below this one even when every character of its names is escaped.
inline constexpr int MaxLineBytes = 4096;

inline constexpr int StandardFieldCount = 42;
// Lines of the automatic download program and the foreign-file converters: no second name.
inline constexpr int ShortFieldCount = 41;

// Why one line could not be read: the field (1-based; 0 for the line as a whole), its column
// name and the reason.
struct LineError
{
    int field = 0;
    QString column;
    QString reason;

    QString text() const; // "field 22 (PrintPacketDate): ..." or the reason alone
};

// Escapes a text field for a line: line breaks (CR LF, and a lone CR or LF) to "[<br>]", commas
// to "[<2C>]" when `commas` is set, apostrophes to U+2019 when `apostrophes` is set.
QString escapeField(const QString &text, bool commas = true, bool apostrophes = true);
// The reverse, escapes recognised in any letter case: "[<br>]" to CR LF, "[<2C>]" to ",";
// apostrophes become U+2019 when `apostrophes` is set (never turned back).
QString unescapeField(QStringView field, bool apostrophes = true);

// Bytes the text takes in GBK (one byte for ASCII, two for anything else).
int gbkByteLength(QStringView text);

// The shortest plain decimal text of a price: 12.5, 3, 0.01 (no exponent, no padding).
QString decimalText(double value);

// A date-time as the readers take it: year-month-day with "-", "/" or "." (or yyyymmdd), then
// optionally hours:minutes[:seconds[.fraction]] after a blank or "T". Local time.
[[nodiscard]] std::optional<QDateTime> parseDateTimeText(QStringView text);
// "yyyy-MM-dd hh:mm:ss" of a valid date-time.
QString formatDateTimeText(const QDateTime &d);

// One standard PLU text line (without line end) of a record. Field 41 is written 0 to 3 only.
QString formatStandardLine(const PluRecord &r);

// Reads one line (without its line end) into `out`; the data file number and the id are left
// as they are. Missing fields read as empty, fields past the 42nd are ignored. `today` fills empty date fields (at midnight). Returns the first problem found.
[[nodiscard]] std::optional<LineError> parseStandardLine(QStringView line, PluRecord &out,
                                                         const QDate &today = QDate::currentDate());

// The text fields of a standard line, still escaped, as views of the line.
enum StandardText : int { TextEAN, TextName1, TextCountUnit, TextName2, StandardTextCount };
using EscapedTexts = std::array<QStringView, StandardTextCount>;

// parseStandardLine without copying: the numbers, flags and dates go into `out` (its texts are
// left as they are), the texts stay views of the line for the caller to unescape where it
// keeps them. For readers that turn many lines straight into records. Same rules and errors;
// on an error `out` may be partly filled.
[[nodiscard]] std::optional<LineError>
parseStandardFields(QStringView line, PluRecord &out, EscapedTexts &texts,
                    const QDate &today = QDate::currentDate());

// The first and fifth fields as they stand in a line (PLU number and name for log lines, also
// of lines that could not be read).
QString rawPluNumber(QStringView line);
QString rawName1(QStringView line);

// One record of the extra-text text.
struct EtTextRecord
{
    int Number = 0;
    std::array<QString, 8> Texts;

    bool operator==(const EtTextRecord &) const = default;
};

// How a reader takes a line apart. Strict: a number that is not a whole number of 0 or more, or a
// line without a comma, is an error. The extra-text files screen loads what a scale or a
// converter wrote as the scale does: a first field that is not a whole number is record 0, a
// line without a comma is its number alone, and apostrophes are stored as U+2019.
struct EtReadRules
{
    bool numberZeroWhenNotNumber = false;
    bool apostrophes = false;
};

QString formatEtLine(const EtTextRecord &r);
[[nodiscard]] std::optional<LineError> parseEtLine(QStringView line, EtTextRecord &out,
                                                   const EtReadRules &rules = {});

} // namespace exchange
