#pragma once
// The recognition text: one recognition record a line, 46 comma-separated fields each followed
// by a comma (a written line ends in ",", CR, LF), GBK. Fields: PluNr, Name1, UnitPrice
// ("%0.2f"), PluType, KVGroup, Category, then for each of the ten slots its priority, index,
// recognition name and frequency. Text fields carry a line break as "[<br>]" and a comma as
// "[<2C>]". The scales' table 1208 comes back in this text, and users exchange it as ".ai" files.
//
// Reading follows the scales' own loader, so a file that loads on a scale loads here the same:
// the text is read in pieces of at most 1399 bytes up to a line feed, so a longer line is read
// as several; a piece of at most 2 bytes is skipped; a NUL byte ends a piece's text; every CR LF
// pair is removed while a lone LF stays in the text (it lands after the last comma). Integers
// are read the way Pascal's Val reads them (see valInteger), the price as a decimal number with
// a point, texts with their escapes undone, apostrophes turned to U+2019 and trimmed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <functional>

namespace smartscale::data {

inline constexpr int SlotCount = 10;
inline constexpr int FieldCount = 6 + 4 * SlotCount; // 46
// The loader's buffer holds 1400 bytes, its terminator included.
inline constexpr int MaxPieceBytes = 1399;

struct RecognitionSlot
{
    int priority = 0;
    int key = 0;
    QString keyName;
    int frequency = 0;
    bool operator==(const RecognitionSlot &) const = default;
};

struct RecognitionRecord
{
    int pluNr = 0;
    QString name1;
    double unitPrice = 0;
    int pluType = 0;
    QString kvGroup;
    QString category;
    std::array<RecognitionSlot, SlotCount> entries;
    bool operator==(const RecognitionRecord &) const = default;
};

// The columns of aipluinfo in line order (lower case, as the database names them).
const QStringList &recordColumns();

// The leading integer of a field as Val reads it: blanks skipped, an optional sign, then
// decimal digits, or hexadecimal digits after "$" or "0x"; characters after the digits are
// ignored. No digits, or a number beyond 32 bits, gives 0: a bad integer never refuses a line.
int valInteger(QStringView field);
// The price field: the whole field (blanks around it allowed) as a decimal number with a point,
// else 0.
double priceValue(QStringView field);
// A text field as stored: escapes undone in any letter case, apostrophes to U+2019, then blanks
// and control characters removed at both ends.
QString textValue(QStringView field);

// The pieces of a text as the loader reads them, each without the bytes after a NUL and
// including its line feed. Pieces of at most 2 bytes are left out.
QList<QByteArray> splitPieces(const QByteArray &data);
// A piece as text: GBK decoded (or UTF-8 when utf8 is set) with every CR LF pair removed. False
// when the bytes are not valid in that code.
[[nodiscard]] bool pieceText(const QByteArray &piece, bool utf8, QString &text);
// Whether a file brought in by a person is UTF-8 rather than GBK: a byte-order mark, or valid
// UTF-8 holding non-ASCII text. The bytes after a BOM are returned in *body.
bool looksUtf8(const QByteArray &data, QByteArray *body);

// One line's text (without its line end) as a record. Missing fields are empty or 0, fields
// after the 46th are not read.
RecognitionRecord parseLine(QStringView line);

// The line of a record as written: every field followed by a comma, no line end. Texts are
// written as given (not trimmed) with line breaks (also a lone CR or LF) and commas escaped.
QString formatLine(const RecognitionRecord &r);

// A record from a row's values, read by column name (lower case); NULL reads as 0 or empty.
RecognitionRecord recordFromValues(const std::function<QVariant(const QString &column)> &value);

} // namespace smartscale::data
