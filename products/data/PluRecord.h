#pragma once
// A PLU record and the database: statements on pluinfo, binding a record's columns, the rules of
// the entry dialog and the display texts of coded values. The record itself and its column
// table are in core/exchange/PluRecord.h, shared with the exchange texts and the transfer layer.

#include "core/exchange/PluRecord.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace products::data {

// Statements on pluinfo, with positional placeholders in column order.
// Insert of columns 1 to `columns` (42 for the entry dialog, 43 for the import).
QString insertSql(int columns = exchange::ColumnCount);
// Update of the columns from `firstColumn` to `lastColumn` (inclusive) of the row keyed by
// file number and PLU number; the key values are bound last (file number, then PLU number).
QString updateByKeySql(int firstColumn, int lastColumn);
// Every column plus id of one data file, ordered by PLU number; one value bound: the file number.
// `datesAsText` selects the date-times as "yyyy-MM-dd hh:mm:ss" text (for bulk readers).
QString selectFileSql(bool datesAsText = false);

// Binds columns [first, last] of `r` in order with addBindValue.
void bindColumns(QSqlQuery &q, const PluRecord &r, int first, int last);

// ---- rules of the entry dialog ----

inline constexpr double MaxPrice = 999999.99;
inline constexpr int MaxEanDigits = 13;
inline constexpr int MaxName1Length = 28;
inline constexpr int MaxName2Length = 150;
inline constexpr int MaxCountUnitLength = 4;
inline constexpr int MaxFixWeight = 99999;
inline constexpr int MaxReference = 99; // department, group, barcode, tare, label, picture, ...
inline constexpr int MaxDays = 999;

// One failed check: the column, the check label the message names (empty for columns without
// one) and the reason.
struct RuleViolation
{
    int column = -1;
    QString label;
    QString reason;
};

// Checks a record against the entry dialog's value rules, in the dialog's order; returns the
// violations found (empty when the record may be saved). The uniqueness of the PLU number
// needs the database and is not checked here.
QList<RuleViolation> checkRecord(const PluRecord &r);

// Text typed into a field the way the entry dialog stores it: trimmed, every apostrophe
// replaced by the right single quotation mark U+2019.
QString normalizedEntryText(const QString &text);

// ---- display texts of coded values ----

QString pluTypeText(int value);
QString dateFlagText(int value); // the three print flags
QString packetDateTypeText(int value); // PrintPacketDateType
QString dayDateTypeText(int value); // PrintSellByDateType, PrintUseByDateType
QString weightUnitText(int value);
QString permissionText(int value); // the four permission flags
QString changeUnitPriceTypeText(std::optional<int> value);
QString priceText(double value); // "0.00"

// Choice lists of the entry dialog (item index = stored value).
QStringList pluTypeItems();
QStringList dateFlagItems();
QStringList packetDateTypeItems();
QStringList dayDateTypeItems();
QStringList weightUnitItems();

} // namespace products::data
