#pragma once
// One PLU record: the columns of a row of table pluinfo, the column table, the values of a new
// record and each column's value as the database takes it. The exchange texts (PluText.h), the
// transfer layer and the PLU screens all read the record through this one struct.
// The two readers of database rows (fromSqlRecord, fromSelectRow) need Qt Sql: they belong to
// products_data (products/data/PluRecord.cpp), which every caller of them links; the struct
// declares them so that a row is read as PluRecord::fromSqlRecord(row) everywhere.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

class QSqlRecord;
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

    // The two readers of database rows, defined by products_data (see above).
    // Reads a row of pluinfo; columns are found by name (any case), a missing one or NULL
    // reads as 0, empty text or no date.
    static PluRecord fromSqlRecord(const QSqlRecord &row);
    // Reads the current row of a query made from products::data::selectFileSql() (columns by position).
    static PluRecord fromSelectRow(const QSqlQuery &q);

    // Column `column` (an index into PluColumns::names) as a value for the database: dates as
    // "yyyy-MM-dd hh:mm:ss" text or NULL, ChangeUnitPriceType NULL when it has none.
    QVariant columnValue(int column) const;

    bool operator==(const PluRecord &) const = default;
};

namespace exchange {

// The columns of pluinfo in the order of a full insert (data file number first, the row's id
// not counted), lower case as the schema spells them.
inline constexpr int ColumnCount = 43;

// PLU numbers run from 1 to this.
inline constexpr int MaxPluNr = 99999999;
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

} // namespace exchange
