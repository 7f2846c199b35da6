/*
 * Gives the defaults of a new record and links the numbered columns of pluinfo to the fields of
 * the struct. ColumnNames and columnValue take the same Column index, so a loop from 0 to
 * ColumnCount - 1 yields each name with its value. columnValue answers plain fields from its
 * switch, while the dates go through isDateColumn to a shared ending that turns them into text. A
 * new column therefore needs its place in the enum, in the names and in columnValue.
 */
#include "core/exchange/PluRecord.h"

#include "core/exchange/PluText.h"

namespace exchange {

// The order must be that of enum Column. A name left out would not stop the build: the array would
// end in a null pointer and the names after the gap would move up by one, each paired with its
// neighbour's value.
const std::array<const char *, ColumnCount> ColumnNames = {
    "filenr",
    "plunr",
    "ean",
    "departmentnr",
    "groupnr",
    "name1",
    "name2",
    "unitprice1",
    "unitprice2",
    "labelnr1",
    "labelnr2",
    "labelnr3",
    "graphic1",
    "graphic2",
    "graphic3",
    "plutype",
    "fixweight",
    "barcodenr",
    "tarenr",
    "countunit",
    "printpacketdateflag",
    "printpacketdatetype",
    "printpacketdateoffset",
    "printpacketdate",
    "printsellbydateflag",
    "printsellbydatetype",
    "printsellbydateoffset",
    "printsellbydate",
    "printusebydateflag",
    "printusebydatetype",
    "printusebydateoffset",
    "printusebydate",
    "extracttextnr",
    "nfnr",
    "specialpricestartdate",
    "specialpriceenddate",
    "specialprice",
    "changepriceflag",
    "discountflag",
    "specialpriceflag",
    "traceablityprintflag",
    "weightunitflag",
    "changeunitpricetype",
};

} // namespace exchange

using namespace exchange;

namespace {

// A date column added here also needs its own arm in the conditional chain of columnValue, since
// the last arm there returns SpecialPriceenddate for whatever is left.
bool isDateColumn(int c)
{
    return c == ColPrintPacketDate || c == ColPrintSellByDate || c == ColPrintUseByDate
            || c == ColSpecialPriceStartdate || c == ColSpecialPriceenddate;
}

} // namespace

PluRecord PluRecord::newRecord(const QDate &today)
{
    // Fields not set below keep the initialisers of the struct: numbers 0, texts empty, ID 0 and
    // ChangeUnitPriceType without a value.
    PluRecord r;
    r.PluType = 0;
    r.WeightUnitFlag = 0;
    r.PrintPacketDateFlag = r.PrintSellByDateFlag = r.PrintUseByDateFlag = 1;
    r.PrintPacketDateType = r.PrintSellByDateType = r.PrintUseByDateType = 0;
    // All five are local times. An invalid `today` would make them invalid too, and columnValue
    // would then give NULL for each.
    r.PrintPacketDate = QDateTime(today, QTime(8, 0));
    r.PrintSellByDate = QDateTime(today.addDays(7), QTime(22, 0));
    r.PrintUseByDate = QDateTime(today.addDays(3), QTime(22, 0));
    r.SpecialPriceStartdate = QDateTime(today, QTime(0, 0));
    r.SpecialPriceenddate = QDateTime(today, QTime(0, 0));
    r.ChangePriceFlag = 1;
    r.DiscountFlag = 1;
    r.SpecialPriceFlag = 0;
    r.TraceablityPrintFlag = 0;
    return r;
}

QVariant PluRecord::columnValue(int column) const
{
    switch (column) {
    case ColFileNr:
        return FileNr;
    case ColPluNr:
        return PluNr;
    case ColEAN:
        return EAN;
    case ColDepartmentNr:
        return DepartmentNr;
    case ColGroupNr:
        return GroupNr;
    case ColName1:
        return Name1;
    case ColName2:
        return Name2;
    case ColUnitPrice1:
        return UnitPrice1;
    case ColUnitPrice2:
        return UnitPrice2;
    case ColLabelNr1:
        return LabelNr1;
    case ColLabelNr2:
        return LabelNr2;
    case ColLabelNr3:
        return LabelNr3;
    case ColGraphic1:
        return Graphic1;
    case ColGraphic2:
        return Graphic2;
    case ColGraphic3:
        return Graphic3;
    case ColPluType:
        return PluType;
    case ColFixWeight:
        return FixWeight;
    case ColBarcodeNr:
        return BarcodeNr;
    case ColTareNr:
        return TareNr;
    case ColCountUnit:
        return CountUnit;
    case ColPrintPacketDateFlag:
        return PrintPacketDateFlag;
    case ColPrintPacketDateType:
        return PrintPacketDateType;
    case ColPrintPacketDateOffset:
        return PrintPacketDateOffset;
    case ColPrintSellByDateFlag:
        return PrintSellByDateFlag;
    case ColPrintSellByDateType:
        return PrintSellByDateType;
    case ColPrintSellByDateOffset:
        return PrintSellByDateOffset;
    case ColPrintUseByDateFlag:
        return PrintUseByDateFlag;
    case ColPrintUseByDateType:
        return PrintUseByDateType;
    case ColPrintUseByDateOffset:
        return PrintUseByDateOffset;
    case ColExtractTextNr:
        return ExtractTextNr;
    case ColNFNr:
        return NFNr;
    case ColSpecialPrice:
        return SpecialPrice;
    case ColChangePriceFlag:
        return ChangePriceFlag;
    case ColDiscountFlag:
        return DiscountFlag;
    case ColSpecialPriceFlag:
        return SpecialPriceFlag;
    case ColTraceablityPrintFlag:
        return TraceablityPrintFlag;
    case ColWeightUnitFlag:
        return WeightUnitFlag;
    case ColChangeUnitPriceType:
        // Both arms are made QVariants so that they share a type. The empty one is a null that
        // still carries the type int, and a stored 0 stays distinct from no value.
        return ChangeUnitPriceType ? QVariant(*ChangeUnitPriceType)
                                   : QVariant(QMetaType::fromType<int>());
    default:
        break;
    }
    if (isDateColumn(column)) {
        const QDateTime &d = column == ColPrintPacketDate ? PrintPacketDate
                : column == ColPrintSellByDate            ? PrintSellByDate
                : column == ColPrintUseByDate             ? PrintUseByDate
                : column == ColSpecialPriceStartdate      ? SpecialPriceStartdate
                                                          : SpecialPriceenddate;
        // Passed as text: the column has no time zone, and a QDateTime would be sent as UTC.
        if (!d.isValid())
            return QVariant(QMetaType::fromType<QString>());
        return exchange::formatDateTimeText(d);
    }
    // Reached for an index outside the enum: an invalid QVariant, unlike the typed nulls above.
    return {};
}
