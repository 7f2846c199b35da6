/*
 * Links the pluinfo table to PluRecord: it builds the SQL text, binds record values to it, reads
 * rows back into records, checks a record against the entry limits and turns stored codes into
 * display texts. The shared column table ties the halves together, because statement builders,
 * binding and reading all count columns by the same indexes. A caller prepares a statement for a
 * column range and then binds that same range with bindColumns, as the import's Storer does. Rows
 * selected with selectFileSql go back into records through fromSelectRow, which depends on that
 * statement's column order.
 */
#include "products/data/PluRecord.h"

#include "core/exchange/PluText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace products::data {

namespace {

// Both ends are inclusive, and a `last` below `first` gives an empty string. Names are looked up
// without a bounds check, so both must be valid column indexes.
QString columnList(int first, int last)
{
    QString s;
    for (int c = first; c <= last; ++c) {
        if (c > first)
            s += QLatin1String(", ");
        s += QLatin1String(exchange::ColumnNames[std::size_t(c)]);
    }
    return s;
}

} // namespace

// The count must lie between 1 and ColumnCount. With 3, the statement names columns 0 to 2 and
// ends in "values (?, ?, ?)".
QString insertSql(int columns)
{
    QString marks;
    for (int c = 0; c < columns; ++c)
        marks += c ? QLatin1String(", ?") : QLatin1String("?");
    return QStringLiteral("insert into pluinfo (%1) values (%2)")
            .arg(columnList(0, columns - 1), marks);
}

// The Storer passes ColEAN to ColChangeUnitPriceType, which leaves the two key columns out of the
// set list. A key that matches no row is no SQL error; the statement then changes nothing.
QString updateByKeySql(int firstColumn, int lastColumn)
{
    QString set;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        if (c > firstColumn)
            set += QLatin1String(", ");
        set += QLatin1String(exchange::ColumnNames[std::size_t(c)]) + QLatin1String(" = ?");
    }
    return QStringLiteral("update pluinfo set %1 where filenr = ? and plunr = ?").arg(set);
}

QString selectFileSql(bool datesAsText)
{
    QString cols = columnList(0, exchange::ColumnCount - 1);
    if (datesAsText) {
        // These are the columns recordFrom reads through its `dt` getter. A date-time column left
        // out here would still load, through that getter's toDateTime() branch.
        for (int c : { exchange::ColPrintPacketDate, exchange::ColPrintSellByDate,
                       exchange::ColPrintUseByDate, exchange::ColSpecialPriceStartdate,
                       exchange::ColSpecialPriceenddate }) {
            const QString name = QLatin1String(exchange::ColumnNames[std::size_t(c)]);
            // The word boundaries keep the date column from matching inside longer names that
            // start the same way, such as its flag, type and offset columns. The alias keeps the
            // column name, so lookup by name still works on the result.
            cols.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name)),
                         QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS') as %1").arg(name));
        }
    }
    // The id comes last, at index ColumnCount, where recordFrom asks for it. It also fixes the
    // order of rows that share a PLU number.
    return QStringLiteral("select %1, id from pluinfo where filenr = ? order by plunr, id")
            .arg(cols);
}

// Values fill the placeholders strictly by position, so the range must equal the one the statement
// was built for. For an update, the key values are added after this call.
void bindColumns(QSqlQuery &q, const PluRecord &r, int first, int last)
{
    for (int c = first; c <= last; ++c)
        q.addBindValue(r.columnValue(c));
}

} // namespace products::data

using namespace exchange;
using namespace products::data;

namespace {

// Builds a record from a getter of column values (index into ColumnNames, or ColumnCount for id).
template <typename Get>
PluRecord recordFrom(Get v)
{
    PluRecord r;
    // A null or unreadable value becomes 0 here, and an empty text or 0.0 in the next two getters,
    // so the record cannot tell null from zero in those fields.
    auto i = [&v](int c) { return v(c).toInt(); };
    auto t = [&v](int c) { return v(c).toString(); };
    auto d = [&v](int c) { return v(c).toDouble(); };
    // Null and text that does not parse both end as an invalid date-time, which copyRow writes as
    // a null again.
    auto dt = [&v](int c) {
        const QVariant x = v(c);
        if (x.isNull())
            return QDateTime();
        // Selected as text by bulk readers: far cheaper than the driver's local date-times.
        if (x.typeId() == QMetaType::QString)
            return exchange::parseDateTimeText(x.toString()).value_or(QDateTime());
        return x.toDateTime();
    };
    // Read as 64 bits, since toInt() could not hold a file number above 2147483647.
    r.FileNr = v(ColFileNr).toLongLong();
    r.PluNr = i(ColPluNr);
    r.EAN = t(ColEAN);
    r.DepartmentNr = i(ColDepartmentNr);
    r.GroupNr = i(ColGroupNr);
    r.Name1 = t(ColName1);
    r.Name2 = t(ColName2);
    r.UnitPrice1 = d(ColUnitPrice1);
    r.UnitPrice2 = d(ColUnitPrice2);
    r.LabelNr1 = i(ColLabelNr1);
    r.LabelNr2 = i(ColLabelNr2);
    r.LabelNr3 = i(ColLabelNr3);
    r.Graphic1 = i(ColGraphic1);
    r.Graphic2 = i(ColGraphic2);
    r.Graphic3 = i(ColGraphic3);
    r.PluType = i(ColPluType);
    r.FixWeight = i(ColFixWeight);
    r.BarcodeNr = i(ColBarcodeNr);
    r.TareNr = i(ColTareNr);
    r.CountUnit = t(ColCountUnit);
    r.PrintPacketDateFlag = i(ColPrintPacketDateFlag);
    r.PrintPacketDateType = i(ColPrintPacketDateType);
    r.PrintPacketDateOffset = i(ColPrintPacketDateOffset);
    r.PrintPacketDate = dt(ColPrintPacketDate);
    r.PrintSellByDateFlag = i(ColPrintSellByDateFlag);
    r.PrintSellByDateType = i(ColPrintSellByDateType);
    r.PrintSellByDateOffset = i(ColPrintSellByDateOffset);
    r.PrintSellByDate = dt(ColPrintSellByDate);
    r.PrintUseByDateFlag = i(ColPrintUseByDateFlag);
    r.PrintUseByDateType = i(ColPrintUseByDateType);
    r.PrintUseByDateOffset = i(ColPrintUseByDateOffset);
    r.PrintUseByDate = dt(ColPrintUseByDate);
    r.ExtractTextNr = i(ColExtractTextNr);
    r.NFNr = i(ColNFNr);
    r.SpecialPriceStartdate = dt(ColSpecialPriceStartdate);
    r.SpecialPriceenddate = dt(ColSpecialPriceenddate);
    r.SpecialPrice = d(ColSpecialPrice);
    r.ChangePriceFlag = i(ColChangePriceFlag);
    r.DiscountFlag = i(ColDiscountFlag);
    r.SpecialPriceFlag = i(ColSpecialPriceFlag);
    r.TraceablityPrintFlag = i(ColTraceablityPrintFlag);
    r.WeightUnitFlag = i(ColWeightUnitFlag);
    // A null leaves the new record's value alone instead of becoming 0, so "no value" stays
    // distinct from code 0.
    const QVariant cut = v(ColChangeUnitPriceType);
    if (!cut.isNull())
        r.ChangeUnitPriceType = cut.toInt();
    r.ID = v(ColumnCount).toInt();
    return r;
}

} // namespace

// Looks values up by name, so the row's column order does not matter. A column the row lacks reads
// as zero, empty or no date.
PluRecord PluRecord::fromSqlRecord(const QSqlRecord &row)
{
    return recordFrom([&row](int c) {
        return row.value(c == ColumnCount ? QLatin1String("id")
                                          : QLatin1String(ColumnNames[std::size_t(c)]));
    });
}

// Reads by position, so the query must have selectFileSql's column order and stand on a row, after
// a successful next().
PluRecord PluRecord::fromSelectRow(const QSqlQuery &q)
{
    return recordFrom([&q](int c) { return q.value(c); });
}

namespace products::data {

namespace {

// Used for prices as well as whole numbers.
const QString IntComplaint = QStringLiteral("输入有误,请重新输入!");
const QString TextComplaint = QStringLiteral("不能为空,请重新输入!");
const QString ComboComplaint = QStringLiteral("选择有误,请重新选择!");

} // namespace

// Checking goes on after a failure, and one column can appear twice: a Name1 of 30 blanks is
// reported both as empty and as longer than 28.
QList<RuleViolation> checkRecord(const PluRecord &r)
{
    QList<RuleViolation> out;
    auto range = [&out](int column, const char *label, qint64 v, qint64 lo, qint64 hi) {
        if (v < lo || v > hi)
            out.append({ column, QString::fromUtf8(label), IntComplaint });
    };
    auto price = [&out](int column, const char *label, double v) {
        // The negated test also catches NaN, for which both comparisons are false; `v < 0 || v >
        // MaxPrice` would let it through.
        if (!(v >= 0 && v <= MaxPrice))
            out.append({ column, QString::fromUtf8(label), IntComplaint });
    };
    // `count` is the number of choices, so 2 allows 0 and 1. It must follow the length of the
    // matching choice list.
    auto item = [&out](int column, const char *label, int v, int count) {
        if (v < 0 || v >= count)
            out.append({ column, QString::fromUtf8(label), ComboComplaint });
    };
    auto length = [&out](int column, const QString &text, int max) {
        // size() counts UTF-16 units, not GBK bytes, so a common Chinese character counts as one.
        if (text.size() > max)
            out.append({ column, QString(), QStringLiteral("超过%1个字符").arg(max) });
    };

    range(exchange::ColPluNr, "商品编号", r.PluNr, 1, exchange::MaxPluNr);
    // An empty EAN passes; 14 digits or a single letter fail.
    if (r.EAN.size() > MaxEanDigits
        || std::any_of(r.EAN.cbegin(), r.EAN.cend(), [](QChar c) { return !c.isDigit(); }))
        out.append({ exchange::ColEAN, QString(), QStringLiteral("货号最多13位数字") });
    if (r.Name1.trimmed().isEmpty())
        out.append({ exchange::ColName1, QStringLiteral("商品名称"), TextComplaint });
    length(exchange::ColName1, r.Name1, MaxName1Length);
    length(exchange::ColName2, r.Name2, MaxName2Length);
    item(exchange::ColPluType, "商品类型", r.PluType, 2);
    price(exchange::ColUnitPrice1, "单价", r.UnitPrice1);
    // The unit is checked for weighed goods (type 0) only; a counted item may carry any code here.
    if (r.PluType == 0)
        item(exchange::ColWeightUnitFlag, "计重商品计价单位", r.WeightUnitFlag, 4);
    price(exchange::ColUnitPrice2, "第二单价", r.UnitPrice2);
    range(exchange::ColFixWeight, "固定重量", r.FixWeight, 0, MaxFixWeight);
    range(exchange::ColBarcodeNr, "条码号", r.BarcodeNr, 0, MaxReference);
    range(exchange::ColTareNr, "皮重号", r.TareNr, 0, MaxReference);
    length(exchange::ColCountUnit, r.CountUnit, MaxCountUnitLength);
    range(exchange::ColExtractTextNr, "附加信息号", r.ExtractTextNr, 0, MaxReference);
    range(exchange::ColNFNr, "成份编号", r.NFNr, 0, MaxReference);
    range(exchange::ColDepartmentNr, "部门号", r.DepartmentNr, 0, MaxReference);
    range(exchange::ColGroupNr, "组号", r.GroupNr, 0, MaxReference);
    range(exchange::ColLabelNr1, "第一标签号", r.LabelNr1, 0, MaxReference);
    range(exchange::ColLabelNr2, "第二标签号", r.LabelNr2, 0, MaxReference);
    range(exchange::ColLabelNr3, "第三标签号", r.LabelNr3, 0, MaxReference);
    range(exchange::ColGraphic1, "第一图片号", r.Graphic1, 0, MaxReference);
    range(exchange::ColGraphic2, "第二图片号", r.Graphic2, 0, MaxReference);
    range(exchange::ColGraphic3, "第三图片号", r.Graphic3, 0, MaxReference);
    item(exchange::ColPrintPacketDateFlag, "包装日期打印", r.PrintPacketDateFlag, 2);
    item(exchange::ColPrintPacketDateType, "包装日期类型", r.PrintPacketDateType, 2);
    // Only this offset may be negative: -1 passes here but fails for the sell-by and use-by dates.
    range(exchange::ColPrintPacketDateOffset, "包装日期偏移天数", r.PrintPacketDateOffset, -MaxDays,
          MaxDays);
    item(exchange::ColPrintSellByDateFlag, "保质日期打印", r.PrintSellByDateFlag, 2);
    item(exchange::ColPrintSellByDateType, "保质日期类型", r.PrintSellByDateType, 2);
    range(exchange::ColPrintSellByDateOffset, "保质日期偏移天数", r.PrintSellByDateOffset, 0,
          MaxDays);
    item(exchange::ColPrintUseByDateFlag, "推荐日期打印", r.PrintUseByDateFlag, 2);
    item(exchange::ColPrintUseByDateType, "推荐日期类型", r.PrintUseByDateType, 2);
    range(exchange::ColPrintUseByDateOffset, "推荐日期偏移天数", r.PrintUseByDateOffset, 0,
          MaxDays);
    price(exchange::ColSpecialPrice, "特价", r.SpecialPrice);
    return out;
}

QString normalizedEntryText(const QString &text)
{
    QString s = text.trimmed();
    // The standard text export makes the same replacement.
    s.replace(QLatin1Char('\''), QChar(0x2019));
    return s;
}

// Any code other than 0 gets the second text, so 7 reads like 1. The flag, date type and
// permission texts work alike.
QString pluTypeText(int value)
{
    return value == 0 ? QStringLiteral("计重") : QStringLiteral("计数");
}

QString dateFlagText(int value)
{
    return value == 0 ? QStringLiteral("不打印") : QStringLiteral("打印");
}

QString packetDateTypeText(int value)
{
    return value == 0 ? QStringLiteral("系统日期") : QStringLiteral("绝对日期");
}

QString dayDateTypeText(int value)
{
    return value == 0 ? QStringLiteral("天数") : QStringLiteral("日期");
}

QString weightUnitText(int value)
{
    const QStringList items = weightUnitItems();
    // Codes outside the list show the first unit, so 4 reads like 0.
    return value >= 0 && value < items.size() ? items.at(value) : items.at(0);
}

QString permissionText(int value)
{
    return value == 0 ? QStringLiteral("不允许") : QStringLiteral("允许");
}

QString changeUnitPriceTypeText(std::optional<int> value)
{
    // The position is the stored code, so new texts belong at the end; reordering would relabel
    // existing records. Codes 0 to 11 have a text, and 12 shows "-".
    static const QStringList texts = {
        QStringLiteral("初始化单价"),       QStringLiteral("自动保存改价单价"),
        QStringLiteral("按键保存改价单价"), QStringLiteral("远程单取保存单价"),
        QStringLiteral("远程批量取数单价"), QStringLiteral("菜单101改价"),
        QStringLiteral("命令变价"),         QStringLiteral("菜单124改价"),
        QStringLiteral("菜单125改价"),      QStringLiteral("q系列协议下发"),
        QStringLiteral("Korvane协议下发"),  QStringLiteral("UU系列协议下发"),
    };
    const int v = value.value_or(0); // no value reads as 0
    return v >= 0 && v < texts.size() ? texts.at(v) : QStringLiteral("-");
}

QString priceText(double value)
{
    // The C locale gives a decimal point and no grouping whatever the user's settings: 1234.5
    // becomes "1234.50".
    return QLocale::c().toString(value, 'f', 2);
}

// The order must agree with pluTypeText, which holds its own copies of these texts.
QStringList pluTypeItems()
{
    return { QStringLiteral("计重"), QStringLiteral("计数") };
}

QStringList dateFlagItems()
{
    return { QStringLiteral("不打印"), QStringLiteral("打印") };
}

QStringList packetDateTypeItems()
{
    return { QStringLiteral("系统日期"), QStringLiteral("绝对日期") };
}

QStringList dayDateTypeItems()
{
    return { QStringLiteral("天数"), QStringLiteral("日期") };
}

// weightUnitText indexes this list, and checkRecord's limit of 4 is its length, so a new unit
// means changing both places.
QStringList weightUnitItems()
{
    return { QStringLiteral("元/千克"), QStringLiteral("元/克"), QStringLiteral("元/100克"),
             QStringLiteral("元/500克") };
}

} // namespace products::data
