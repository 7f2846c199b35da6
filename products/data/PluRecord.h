#pragma once
// One PLU record: a row of table pluinfo. The struct holds every column; the column table, the
// rules of the entry dialog, the values of a new record, the display texts of coded values and
// the mapping to and from a database row all live here, so every screen, writer and import reads
// the table the same way.

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

class QSqlQuery;

struct PluRecord
{
    qint64 FileNr = 0;
    int PluNr = 0;
    QString EAN;
    int DepartmentNr = 0;
    int GroupNr = 0;
    QString Name1;
    QString Name2;
    double UnitPrice1 = 0;
    double UnitPrice2 = 0;
    int LabelNr1 = 0;
    int LabelNr2 = 0;
    int LabelNr3 = 0;
    int Graphic1 = 0;
    int Graphic2 = 0;
    int Graphic3 = 0;
    int PluType = 0;
    int FixWeight = 0;
    int BarcodeNr = 0;
    int TareNr = 0;
    QString CountUnit;
    int PrintPacketDateFlag = 0;
    int PrintPacketDateType = 0;
    int PrintPacketDateOffset = 0;
    QDateTime PrintPacketDate; // invalid = no value
    int PrintSellByDateFlag = 0;
    int PrintSellByDateType = 0;
    int PrintSellByDateOffset = 0;
    QDateTime PrintSellByDate;
    int PrintUseByDateFlag = 0;
    int PrintUseByDateType = 0;
    int PrintUseByDateOffset = 0;
    QDateTime PrintUseByDate;
    int ExtractTextNr = 0;
    int NFNr = 0;
    QDateTime SpecialPriceStartdate;
    QDateTime SpecialPriceenddate;
    double SpecialPrice = 0;
    int ChangePriceFlag = 0;
    int DiscountFlag = 0;
    int SpecialPriceFlag = 0;
    int TraceablityPrintFlag = 0;
    int WeightUnitFlag = 0;
    // Written only by the standard PLU text import; a record entered by hand has no value.
    std::optional<int> ChangeUnitPriceType;
    int ID = 0; // 0 until the database assigned one

    // The values a record gets when the entry dialog starts a new one, for the day `today`.
    static PluRecord newRecord(const QDate &today = QDate::currentDate());

    // Reads a row of pluinfo; columns are found by name (any case), a missing one or NULL
    // reads as 0, empty text or no date.
    static PluRecord fromSqlRecord(const QSqlRecord &row);
    // Reads the current row of a query made from plu::selectFileSql() (columns by position).
    static PluRecord fromSelectRow(const QSqlQuery &q);

    // Column `column` (an index into PluColumns::names) as a value for the database: dates as
    // "yyyy-MM-dd hh:mm:ss" text or NULL, ChangeUnitPriceType NULL when it has none.
    QVariant columnValue(int column) const;

    bool operator==(const PluRecord &) const = default;
};

namespace plu {

// The columns of pluinfo in the order of a full insert (data file number first, the row's id
// not counted), lower case as the schema spells them.
inline constexpr int ColumnCount = 43;
extern const std::array<const char *, ColumnCount> ColumnNames;

enum Column : int {
    ColFileNr,
    ColPluNr,
    ColEAN,
    ColDepartmentNr,
    ColGroupNr,
    ColName1,
    ColName2,
    ColUnitPrice1,
    ColUnitPrice2,
    ColLabelNr1,
    ColLabelNr2,
    ColLabelNr3,
    ColGraphic1,
    ColGraphic2,
    ColGraphic3,
    ColPluType,
    ColFixWeight,
    ColBarcodeNr,
    ColTareNr,
    ColCountUnit,
    ColPrintPacketDateFlag,
    ColPrintPacketDateType,
    ColPrintPacketDateOffset,
    ColPrintPacketDate,
    ColPrintSellByDateFlag,
    ColPrintSellByDateType,
    ColPrintSellByDateOffset,
    ColPrintSellByDate,
    ColPrintUseByDateFlag,
    ColPrintUseByDateType,
    ColPrintUseByDateOffset,
    ColPrintUseByDate,
    ColExtractTextNr,
    ColNFNr,
    ColSpecialPriceStartdate,
    ColSpecialPriceenddate,
    ColSpecialPrice,
    ColChangePriceFlag,
    ColDiscountFlag,
    ColSpecialPriceFlag,
    ColTraceablityPrintFlag,
    ColWeightUnitFlag,
    ColChangeUnitPriceType,
};

// Statements on pluinfo, with positional placeholders in column order.
// Insert of columns 1 to `columns` (42 for the entry dialog, 43 for the import).
QString insertSql(int columns = ColumnCount);
// Update of the columns from `firstColumn` to `lastColumn` (inclusive) of the row keyed by
// file number and PLU number; the key values are bound last (file number, then PLU number).
QString updateByKeySql(int firstColumn, int lastColumn);
// Every column plus id of one data file, ordered by PLU number; one value bound: the file number.
// `datesAsText` selects the date-times as "yyyy-MM-dd hh:mm:ss" text (for bulk readers).
QString selectFileSql(bool datesAsText = false);

// Binds columns [first, last] of `r` in order with addBindValue.
void bindColumns(QSqlQuery &q, const PluRecord &r, int first, int last);

// ---- rules of the entry dialog ----

inline constexpr int MaxPluNr = 99999999;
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

} // namespace plu
