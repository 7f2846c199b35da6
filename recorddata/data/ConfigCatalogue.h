#pragma once
// The catalogue of scale settings (table configitemlist): one row per setting, keyed by item
// and sub-item number, with its value kind, its range text and the value last saved. The
// default catalogue is written into an empty table; the parameter editor edits the values and
// sends them as block files (ConfigBlockFiles.h).
//
// Range texts are comma lists of KEY=value entries: bounds "Min=0,Max=65536", lengths
// "MaxLen=16", decimals "Min=0,Max=15.000,DotNum=3", choice lists "0=否,1=是" (the stored value
// is the entry's position).

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <span>

namespace recorddata::data {

// Value kinds of a setting.
enum ConfigKind {
    ConfigHidden = 0, // a description row, never shown or sent
    ConfigInt = 1, // itemvalue1 within Min and Max
    ConfigChoice = 2, // itemvalue1 = position in the choice list
    ConfigText = 3, // itemvalue3, at most MaxLen
    ConfigChoiceOrText = 4, // itemvalue1; itemvalue3 = own text when the position is 0
    ConfigDecimal = 5, // itemvalue2 with DotNum decimals
    ConfigPin = 6, // itemvalue3, kept protected at rest
};

struct ConfigItemDefault
{
    int itemNo;
    const char *itemName;
    int subItemNo;
    const char *subItemName;
    const char *scaleItemName; // nullptr: NULL in the table
    int kind;
    int value1;
    const char *value3;
    const char *range;
};

// The 137 rows of the default catalogue, ids 1 to 137 in this order.
std::span<const ConfigItemDefault> DefaultConfigCatalogue();

// What ParseRangeValue gives for a missing key or a value that is not a whole number.
inline constexpr int RangeValueMissing = -99999999;

// The whole-number value of key in a range text, letter case ignored: the text after the first
// "KEY=" up to the next comma (a comma right after "=" stays, so the value reads as not a
// number), trimmed. "Min=0,Max=15.000,DotNum=3": DotNum 3, Max missing.
int ParseRangeValue(const QString &range, const QString &key);

// The entries of a choice list as the editor shows them: "0=否,1=是" gives "0,否" and "1,是".
QStringList SplitRangeList(const QString &range);

// The check the editor runs each time it opens: a catalogue whose row 928/0 is not the video
// type item is dropped; an empty table gets the default catalogue in one transaction (its
// sequence moved past the ids at once); row 204/1 gets its current caption and choices, its
// value kept. False with *error on a database error (a failed seeding leaves the table empty).
[[nodiscard]] bool CheckConfigCatalogue(QSqlDatabase db, QSqlError *error);

// A PIN (kind 6) as stored: protected ("enc1:"). Empty when it cannot be protected.
QString ProtectConfigPin(const QString &pin);
// The PIN of a stored value; a plain value stored before reads as it is. *ok false when a
// protected value cannot be opened.
QString RevealConfigPin(const QString &stored, bool *ok = nullptr);

} // namespace recorddata::data
