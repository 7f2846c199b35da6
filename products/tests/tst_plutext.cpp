// The PLU record's rules and texts, and the line codecs of the standard PLU text and the
// extra-text text (no database).

#include "core/exchange/PluText.h"
#include "products/data/PluRecord.h"
#include "products/data/PluTextFile.h"

#include <QtTest>

using namespace exchange;
using namespace products::data;

// Lets test tables have columns of this type; addColumn and QFETCH pass the values through
// QVariant.
Q_DECLARE_METATYPE(PluRecord)

char *toString(const PluRecord &r)
{
    // Shows a failed comparison as two standard lines, where the differing field can be found by
    // its position. The framework frees the text, hence the copy.
    return qstrdup(formatStandardLine(r).toUtf8().constData());
}

namespace {

const QDate Today(2024, 5, 17);

// A complete, valid standard line as field texts (index 0 = field 1).
QStringList baseFields()
{
    // The texts differ from what the writer or reader would fall back on wherever possible, so
    // that a field read from the wrong place shows.
    return {
        "1234",
        "6901234567890",
        "3",
        "4",
        "苹果",
        "12.5",
        "3",
        "1",
        "2",
        "3",
        "4",
        "5",
        "6",
        "1",
        "250",
        "7",
        "8",
        "个",
        "1",
        "1",
        "-2",
        "2024-05-01 08:00:00",
        "1",
        "0",
        "7",
        "2024-05-08 22:00:00",
        "0",
        "1",
        "3",
        "2024-05-04 22:00:00",
        "9",
        "10",
        "2024-05-01 00:00:00",
        "2024-06-01 23:59:59",
        "9.99",
        "1",
        "0",
        "1",
        "0",
        "2",
        "3",
        "红富士",
    };
}

// What baseFields() must read as, typed out by hand and not parsed, so that reader and writer are
// checked against something independent. The two lists have to be changed together.
PluRecord baseRecord()
{
    PluRecord r;
    r.PluNr = 1234;
    r.EAN = "6901234567890";
    r.DepartmentNr = 3;
    r.GroupNr = 4;
    r.Name1 = "苹果";
    r.UnitPrice1 = 12.5;
    r.UnitPrice2 = 3;
    r.LabelNr1 = 1;
    r.LabelNr2 = 2;
    r.LabelNr3 = 3;
    r.Graphic1 = 4;
    r.Graphic2 = 5;
    r.Graphic3 = 6;
    r.PluType = 1;
    r.FixWeight = 250;
    r.BarcodeNr = 7;
    r.TareNr = 8;
    r.CountUnit = "个";
    r.PrintPacketDateFlag = 1;
    r.PrintPacketDateType = 1;
    r.PrintPacketDateOffset = -2;
    r.PrintPacketDate = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
    r.PrintSellByDateFlag = 1;
    r.PrintSellByDateType = 0;
    r.PrintSellByDateOffset = 7;
    r.PrintSellByDate = QDateTime(QDate(2024, 5, 8), QTime(22, 0));
    r.PrintUseByDateFlag = 0;
    r.PrintUseByDateType = 1;
    r.PrintUseByDateOffset = 3;
    r.PrintUseByDate = QDateTime(QDate(2024, 5, 4), QTime(22, 0));
    r.ExtractTextNr = 9;
    r.NFNr = 10;
    r.SpecialPriceStartdate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    r.SpecialPriceenddate = QDateTime(QDate(2024, 6, 1), QTime(23, 59, 59));
    r.SpecialPrice = 9.99;
    r.ChangePriceFlag = 1;
    r.DiscountFlag = 0;
    r.SpecialPriceFlag = 1;
    r.TraceablityPrintFlag = 0;
    r.WeightUnitFlag = 2;
    r.ChangeUnitPriceType = 3;
    // Name2 is the last field of the line, number 42, although Name1 is field 5.
    r.Name2 = "红富士";
    return r;
}

// Replaces one field, counted from 1, without escaping the value: a comma in it makes an extra
// field and shifts those behind it, which a row of badLines_data relies on.
QString withField(int field, const QString &value)
{
    QStringList f = baseFields();
    f[field - 1] = value;
    return f.join(',');
}

} // namespace

// The tests share no state: each row builds its own record or line and passes it to a function
// that needs neither database nor file. The tests without a data table run through several steps
// on records of their own.
class tst_PluText : public QObject
{
    Q_OBJECT

private slots:
    void displayTexts_data();
    void displayTexts();
    void newRecordDefaults();
    void entryRules_data();
    void entryRules();

    void readLine_data();
    void readLine();
    void writeLine_data();
    void writeLine();
    void roundTrip();
    void badLines_data();
    void badLines();

    void extraTextLines();
    void extraTextBadLines_data();
    void extraTextBadLines();
    void extraTextScaleReading_data();
    void extraTextScaleReading();

    void importLog();
};

// The texts are produced while the table is built, so the test function has nothing left to do but
// compare two strings.
void tst_PluText::displayTexts_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("weighed") << pluTypeText(0) << "计重";
    // Stored flags may hold more than 0 and 1. A 2 is shown like a 1 here, and so are the 3 and
    // the 2 in the flag and permission rows below.
    QTest::newRow("kind 2 is counted") << pluTypeText(2) << "计数";
    QTest::newRow("no print") << dateFlagText(0) << "不打印";
    QTest::newRow("print 3") << dateFlagText(3) << "打印";
    QTest::newRow("packing system date") << packetDateTypeText(0) << "系统日期";
    QTest::newRow("packing absolute 2") << packetDateTypeText(2) << "绝对日期";
    QTest::newRow("sell-by days") << dayDateTypeText(0) << "天数";
    QTest::newRow("sell-by date") << dayDateTypeText(1) << "日期";
    QTest::newRow("per 500 g") << weightUnitText(3) << "元/500克";
    // A weight unit outside the known ones is shown as the price per kilogram, above the range as
    // well as below it.
    QTest::newRow("weight unit 4") << weightUnitText(4) << "元/千克";
    QTest::newRow("weight unit -1") << weightUnitText(-1) << "元/千克";
    QTest::newRow("not allowed") << permissionText(0) << "不允许";
    QTest::newRow("allowed 2") << permissionText(2) << "允许";
    // No value has a text of its own, while numbers outside the known types, such as 12 and -1,
    // are shown as a dash.
    QTest::newRow("price change none") << changeUnitPriceTypeText(std::nullopt) << "初始化单价";
    QTest::newRow("price change 10") << changeUnitPriceTypeText(10) << "Korvane协议下发";
    QTest::newRow("price change 11") << changeUnitPriceTypeText(11) << "UU系列协议下发";
    QTest::newRow("price change 12") << changeUnitPriceTypeText(12) << "-";
    QTest::newRow("price change -1") << changeUnitPriceTypeText(-1) << "-";
    QTest::newRow("price two decimals") << priceText(12.5) << "12.50";
    QTest::newRow("price zero") << priceText(0) << "0.00";
}

void tst_PluText::displayTexts()
{
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void tst_PluText::newRecordDefaults()
{
    const PluRecord r = PluRecord::newRecord(Today);
    // A new record is not valid yet: number 0 and an empty name are both refused by checkRecord
    // until the user fills them in.
    QCOMPARE(r.PluNr, 0);
    QVERIFY(r.Name1.isEmpty() && r.EAN.isEmpty() && r.CountUnit.isEmpty());
    QCOMPARE(r.PluType, 0);
    QCOMPARE(r.WeightUnitFlag, 0);
    QCOMPARE(r.PrintPacketDateFlag, 1);
    QCOMPARE(r.PrintSellByDateFlag, 1);
    QCOMPARE(r.PrintUseByDateFlag, 1);
    QCOMPARE(r.PrintPacketDateType, 0);
    QCOMPARE(r.PrintSellByDateType, 0);
    QCOMPARE(r.PrintUseByDateType, 0);
    QCOMPARE(r.PrintPacketDate, QDateTime(Today, QTime(8, 0)));
    // Seven days after Today, 24 May 2024 at 22:00; the use-by date below is three days after it,
    // 20 May.
    QCOMPARE(r.PrintSellByDate, QDateTime(Today.addDays(7), QTime(22, 0)));
    QCOMPARE(r.PrintUseByDate, QDateTime(Today.addDays(3), QTime(22, 0)));
    // The special price begins and ends at the same midnight, and its flag is off.
    QCOMPARE(r.SpecialPriceStartdate, QDateTime(Today, QTime(0, 0)));
    QCOMPARE(r.SpecialPriceenddate, QDateTime(Today, QTime(0, 0)));
    QCOMPARE(r.ChangePriceFlag, 1);
    QCOMPARE(r.DiscountFlag, 1);
    QCOMPARE(r.SpecialPriceFlag, 0);
    QCOMPARE(r.TraceablityPrintFlag, 0);
    // None is kept apart from 0 in the record; only the standard text merges the two.
    QVERIFY(!r.ChangeUnitPriceType.has_value());
    // The values the standard text writes into a NULL column read back as none.
    QVERIFY(!r.columnValue(ColChangeUnitPriceType).isValid()
            || r.columnValue(ColChangeUnitPriceType).isNull());
}

void tst_PluText::entryRules_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("value");
    // The label doubles as the switch: an empty one means that the record must pass.
    QTest::addColumn<QString>("failsWith"); // the check label, empty when it passes

    QTest::newRow("PLU 1") << int(ColPluNr) << 1 << "";
    QTest::newRow("PLU 99999999") << int(ColPluNr) << 99999999 << "";
    // The rows come in pairs around a limit: 99999999 passes and 100000000 fails, and likewise 99
    // and 100 for the tare.
    QTest::newRow("PLU 100000000") << int(ColPluNr) << 100000000 << "商品编号";
    QTest::newRow("PLU 0") << int(ColPluNr) << 0 << "商品编号";
    QTest::newRow("kind 2") << int(ColPluType) << 2 << "商品类型";
    QTest::newRow("packing days -999") << int(ColPrintPacketDateOffset) << -999 << "";
    QTest::newRow("packing days -1000")
            << int(ColPrintPacketDateOffset) << -1000 << "包装日期偏移天数";
    // Of the day offsets only the packing date may go below zero, down to -999; for the sell-by
    // date -1 is already refused.
    QTest::newRow("shelf days -1") << int(ColPrintSellByDateOffset) << -1 << "保质日期偏移天数";
    QTest::newRow("recommended days 999") << int(ColPrintUseByDateOffset) << 999 << "";
    QTest::newRow("tare 99") << int(ColTareNr) << 99 << "";
    QTest::newRow("tare 100") << int(ColTareNr) << 100 << "皮重号";
    QTest::newRow("weight unit 4 weighed") << int(ColWeightUnitFlag) << 4 << "计重商品计价单位";
    QTest::newRow("fixed weight 100000") << int(ColFixWeight) << 100000 << "固定重量";
}

void tst_PluText::entryRules()
{
    QFETCH(int, column);
    QFETCH(int, value);
    QFETCH(QString, failsWith);
    PluRecord r = PluRecord::newRecord(Today);
    // A fresh record would break the rules for number and name, so both are set before the one
    // column under test is changed.
    r.PluNr = 5;
    r.Name1 = "梨";
    // Sets exactly one column, which is why a bad value must give exactly one violation below.
    switch (column) {
    case ColPluNr:
        r.PluNr = value;
        break;
    case ColPluType:
        r.PluType = value;
        break;
    case ColPrintPacketDateOffset:
        r.PrintPacketDateOffset = value;
        break;
    case ColPrintSellByDateOffset:
        r.PrintSellByDateOffset = value;
        break;
    case ColPrintUseByDateOffset:
        r.PrintUseByDateOffset = value;
        break;
    case ColTareNr:
        r.TareNr = value;
        break;
    case ColWeightUnitFlag:
        r.WeightUnitFlag = value;
        break;
    case ColFixWeight:
        r.FixWeight = value;
        break;
    }
    const QList<RuleViolation> v = checkRecord(r);
    if (failsWith.isEmpty()) {
        // value(0) returns a default entry when the list is empty, so the message can be built
        // even if there is no violation.
        QVERIFY2(v.isEmpty(), qPrintable(v.value(0).label));
    } else {
        QCOMPARE(v.size(), 1);
        QCOMPARE(v.first().column, column);
        QCOMPARE(v.first().label, failsWith);
    }

    // Counted goods do not look at the weight unit; an empty name is refused.
    PluRecord counted = PluRecord::newRecord(Today);
    counted.PluNr = 1;
    counted.Name1 = "x";
    counted.PluType = 1;
    // The unit would be refused for weighed goods, as 4 is in the table; for PluType 1 it is not
    // looked at.
    counted.WeightUnitFlag = 7;
    QVERIFY(checkRecord(counted).isEmpty());
    PluRecord noName = PluRecord::newRecord(Today);
    noName.PluNr = 1;
    // Blanks alone count as no name.
    noName.Name1 = "  ";
    QCOMPARE(checkRecord(noName).value(0).label, QStringLiteral("商品名称"));
    // Trims the text and replaces the plain apostrophe with the typographic one.
    QCOMPARE(normalizedEntryText(" it's "), QStringLiteral("it’s"));
}

void tst_PluText::readLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<PluRecord>("expected");

    const PluRecord base = baseRecord();
    // What the reader makes of the base line: apostrophes aside, the record itself.
    QTest::newRow("42 fields") << baseFields().join(',') << base;

    // The line ends after an empty field 41, so the price change type reads as 0 and Name2, whose
    // field is absent, as empty.
    PluRecord pushrun = base;
    pushrun.ChangeUnitPriceType = 0;
    pushrun.Name2.clear();
    QStringList f = baseFields();
    f[40] = QString();
    f.removeLast();
    QTest::newRow("41 fields of the download program") << f.join(',') << pushrun;

    // Short lines: the missing fields are empty (numbers 0, dates today, texts empty).
    PluRecord lone;
    lone.PluNr = 7;
    // An absent date reads as the start of the day given to the parser, not as an invalid date.
    // The five date fields behave alike.
    for (QDateTime *d : { &lone.PrintPacketDate, &lone.PrintSellByDate, &lone.PrintUseByDate,
                          &lone.SpecialPriceStartdate, &lone.SpecialPriceenddate })
        *d = QDateTime(Today, QTime(0, 0));
    // Reading a line always leaves a value here: an absent field gives 0, never none.
    lone.ChangeUnitPriceType = 0;
    QTest::newRow("1 field") << QStringLiteral("7") << lone;
    PluRecord five = lone;
    five.PluNr = base.PluNr;
    five.EAN = base.EAN;
    five.DepartmentNr = base.DepartmentNr;
    five.GroupNr = base.GroupNr;
    five.Name1 = base.Name1;
    QTest::newRow("5 fields") << baseFields().mid(0, 5).join(',') << five;
    // Past the 42nd field nothing is read, whatever it holds.
    QTest::newRow("43 fields") << QStringList(baseFields() << "extra").join(',') << base;

    PluRecord r = base;
    // The flag must be the single character 1: with a blank in front it reads as 0, although the
    // integer fields skip blanks.
    r.ChangePriceFlag = 0;
    QTest::newRow("one-flag is exactly 1") << withField(36, " 1") << r;
    r = base;
    r.PluType = 0;
    QTest::newRow("kind 2 reads as 0") << withField(14, "2") << r;
    r = base;
    // Unlike the flags, this field keeps a 2 when read. Writing turns it into 0, so such a value
    // does not survive a round trip.
    r.PrintPacketDateType = 2;
    QTest::newRow("date type read as integer") << withField(20, "2") << r;
    r = base;
    // Blanks in front are skipped and reading stops at the first character that is no digit: "
    // 12abc" gives 12, and "x12", which has no leading digits, gives 0.
    r.DepartmentNr = 12;
    QTest::newRow("leading integer") << withField(3, " 12abc") << r;
    r.DepartmentNr = 0;
    QTest::newRow("no integer is 0") << withField(3, "x12") << r;
    r = base;
    // An exponent is accepted, so 1e2 is 100. The records for the rows that follow reuse r and
    // change only the price.
    r.UnitPrice1 = 100;
    QTest::newRow("price with exponent") << withField(6, "1e2") << r;
    r.UnitPrice1 = -1;
    QTest::newRow("negative price") << withField(6, "-1") << r;
    // A price that is no number reads as 0 without an error, whereas a date that cannot be read
    // refuses the whole line.
    r.UnitPrice1 = 0;
    QTest::newRow("price of letters") << withField(6, "abc") << r;
    QTest::newRow("empty price") << withField(6, "") << r;
    r = base;
    r.SpecialPriceStartdate = QDateTime(Today, QTime(0, 0));
    QTest::newRow("blank date is today") << withField(33, "  ") << r;
    // Single digits for month, day and hour are accepted, as are slashes and a time without
    // seconds.
    r.SpecialPriceStartdate = QDateTime(QDate(2024, 1, 5), QTime(8, 30));
    QTest::newRow("date with slashes") << withField(33, "2024/1/5 8:30") << r;
    r.SpecialPriceStartdate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    QTest::newRow("date alone") << withField(33, "2024-01-05") << r;
    r = base;
    // The escapes are recognised in capitals and small letters, and the plain apostrophe is
    // replaced on reading too.
    r.Name1 = "A\r\nB,C’s";
    QTest::newRow("escapes in capitals") << withField(5, "A[<BR>]B[<2c>]C's") << r;
    r = base;
    r.EAN = "69,01";
    QTest::newRow("article number unescaped") << withField(2, "69[<2C>]01") << r;
    r = base;
    // Empty fields past the 42nd make no difference, just like the filled 43rd field above.
    QStringList longer = baseFields();
    longer << ""
           << "";
    QTest::newRow("trailing empty fields") << longer.join(',') << r;
}

void tst_PluText::readLine()
{
    QFETCH(QString, line);
    QFETCH(PluRecord, expected);
    // Starts from an empty record, so whatever equals the expected one must come from the line or
    // from the reader's defaults.
    PluRecord r;
    const std::optional<LineError> err = parseStandardLine(line, r, Today);
    QVERIFY2(!err, err ? qPrintable(err->text()) : "");
    QCOMPARE(r, expected);
}

void tst_PluText::writeLine_data()
{
    QTest::addColumn<PluRecord>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("expected");

    const PluRecord base = baseRecord();
    // Prices are written with as few digits as the value needs, not with two decimals as on the
    // screen: 12.5 stays 12.5 and 3 gets no decimal point.
    QTest::newRow("price shortest") << base << 6 << "12.5";
    QTest::newRow("whole price") << base << 7 << "3";
    PluRecord r = base;
    r.UnitPrice1 = 0.01;
    QTest::newRow("cent") << r << 6 << "0.01";
    r.UnitPrice1 = 1234567.5;
    // Large values must not change to exponent form.
    QTest::newRow("large price plain") << r << 6 << "1234567.5";
    r = base;
    // A type the text has no room for is written as 0; 3 is still written as it is, and a missing
    // type also becomes 0.
    r.ChangeUnitPriceType = 7;
    QTest::newRow("price change 7 as 0") << r << 41 << "0";
    QTest::newRow("price change 3") << base << 41 << "3";
    r.ChangeUnitPriceType.reset();
    QTest::newRow("price change none") << r << 41 << "0";
    r = base;
    r.WeightUnitFlag = 5;
    QTest::newRow("weight unit 5 as 0") << r << 40 << "0";
    r = base;
    r.PrintPacketDateType = 2;
    // Anything but 1 is written as 0 in this field, whereas the kind of goods below goes out as
    // stored, 2 included.
    QTest::newRow("one-flag 2 as 0") << r << 20 << "0";
    r.PluType = 2;
    QTest::newRow("kind as stored") << r << 14 << "2";
    r = base;
    // An invalid date gets a fixed date text. An empty field would be read back as the day of the
    // import.
    r.PrintPacketDate = QDateTime();
    QTest::newRow("no date") << r << 22 << "1899-12-30 00:00:00";
    r = base;
    // Covers the whole treatment of a name in one value: the outer blanks go, the comma is
    // escaped, CR LF and a lone line feed give the same escape, and the apostrophe is replaced.
    r.Name1 = " a,b\r\nc'd\ne ";
    QTest::newRow("name escaped") << r << 5 << "a[<2C>]b[<br>]c’d[<br>]e";
    r.Name2 = "x,y";
    QTest::newRow("second name last") << r << 42 << "x[<2C>]y";
    r.EAN = " 12,3 ";
    QTest::newRow("article number trimmed") << r << 2 << "12[<2C>]3";
    r.PrintPacketDateOffset = -999;
    QTest::newRow("negative days") << r << 21 << "-999";
}

void tst_PluText::writeLine()
{
    QFETCH(PluRecord, record);
    QFETCH(int, field);
    QFETCH(QString, expected);
    const QStringList f = formatStandardLine(record).split(',');
    // Checked before the single field, because an unescaped comma in a name would shift the fields
    // and make the position below meaningless.
    QCOMPARE(f.size(), StandardFieldCount);
    QCOMPARE(f.at(field - 1), expected);
}

void tst_PluText::roundTrip()
{
    PluRecord r = baseRecord();
    r.Name1 = "Joe's,\r\n烤鸭";
    // Contains the text of an escape as literal characters, the one case in this record that does
    // not come back as entered.
    r.Name2 = "[<br>] 字面";
    r.CountUnit = "盒,";
    r.UnitPrice1 = 0.1 + 0.2; // a value with no short decimal form survives exactly
    const QString line = formatStandardLine(r);
    // Commas and line breaks of the texts are escaped: the line keeps its field count.
    QCOMPARE(line.split(',').size(), StandardFieldCount);
    QVERIFY(!line.contains(u'\r') && !line.contains(u'\n'));
    PluRecord back;
    // An empty result means success, hence the negation.
    QVERIFY(!parseStandardLine(line, back, Today));
    PluRecord expected = r;
    expected.Name1 = "Joe’s,\r\n烤鸭";
    // A literal escape in a text cannot be told from an escape: it comes back as what it
    // stands for.
    expected.Name2 = "\r\n 字面";
    QCOMPARE(back, expected);
    QCOMPARE(formatStandardLine(back), formatStandardLine(expected));
}

void tst_PluText::badLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("reason");

    QTest::newRow("month 13") << withField(22, "2024-13-45") << 22 << "not a date-time";
    // The text is well formed, but February 2024 has 29 days: dates are checked against the
    // calendar and not just by pattern.
    QTest::newRow("day 45") << withField(26, "2024-02-30 10:00:00") << 26 << "not a date-time";
    QTest::newRow("hour 25") << withField(30, "2024-02-03 25:00:00") << 30 << "not a date-time";
    QTest::newRow("date words") << withField(34, "tomorrow") << 34 << "not a date-time";
    // A comma inside a price shifts the fields: the text of field 21 lands in a date.
    QTest::newRow("price 1,5") << withField(6, "1,5") << 22 << "not a date-time";
    QTest::newRow("PLU 100000000") << withField(1, "100000000") << 1 << "not a PLU number";
    QTest::newRow("PLU 0") << withField(1, "0") << 1 << "not a PLU number";
    QTest::newRow("PLU letters") << withField(1, "abc") << 1 << "not a PLU number";
    // Digits beyond the range of a 32-bit integer are an error, although text without digits
    // quietly reads as 0.
    QTest::newRow("integer overflow") << withField(15, "99999999999") << 15 << "out of range";
    // 1e999 is beyond the largest double, about 1.8e308.
    QTest::newRow("price overflow") << withField(35, "1e999") << 35 << "out of range";
    QTest::newRow("lone word") << QStringLiteral("abc") << 1 << "not a PLU number";
    QTest::newRow("short line, PLU letters")
            << QStringLiteral("x1,690,3") << 1 << "not a PLU number";
    // Field 0 stands for the line as a whole, as the length belongs to no single field.
    QTest::newRow("5000-byte line") << withField(42, QString(4900, 'x')) << 0 << "bytes, at most";
    // Only 2100 characters, but at least 4200 bytes, as each takes two or more when encoded: the
    // limit of 4096 counts bytes.
    QTest::newRow("long Chinese line")
            << withField(42, QString(2100, QChar(0x4E2D))) << 0 << "bytes, at most";
}

void tst_PluText::badLines()
{
    QFETCH(QString, line);
    QFETCH(int, field);
    QFETCH(QString, reason);
    PluRecord r = baseRecord();
    // The other fields already equal those of the test lines, so only a number different from 1234
    // would reveal that a refused line had been partly taken over.
    r.PluNr = 42;
    const PluRecord before = r;
    const std::optional<LineError> err = parseStandardLine(line, r, Today);
    QVERIFY(err);
    QCOMPARE(err->field, field);
    QVERIFY2(err->text().contains(reason), qPrintable(err->text()));
    QCOMPARE(r, before); // nothing half-read
}

void tst_PluText::extraTextLines()
{
    EtTextRecord r;
    r.Number = 12;
    r.Texts[0] = "apple";
    r.Texts[2] = "red";
    const QString line = formatEtLine(r);
    // Eight texts need seven separators, and the empty ones at the end are written as well.
    QCOMPARE(line, QStringLiteral("12,apple[<pr>][<pr>]red[<pr>][<pr>][<pr>][<pr>][<pr>]"));
    EtTextRecord back;
    QVERIFY(!parseEtLine(line, back));
    QCOMPARE(back, r);

    r.Texts[1] = "line one\r\nline two";
    // The last text takes a comma and plain apostrophes. They come back unchanged, while a PLU
    // name would get typographic ones.
    r.Texts[7] = "a,b 'c'";
    QVERIFY(!parseEtLine(formatEtLine(r), back));
    QCOMPARE(back, r);
    QVERIFY(formatEtLine(r).contains("line one[<br>]line two"));

    // Other writers: separators in any case, fewer texts, a comma escape.
    QVERIFY(!parseEtLine(QStringLiteral(" 7 ,x[<PR>]y[<2c>]z"), back));
    QCOMPARE(back.Number, 7);
    QCOMPARE(back.Texts[0], QStringLiteral("x"));
    QCOMPARE(back.Texts[1], QStringLiteral("y,z"));
    // The record still held texts from the line before, so this shows that a shorter line clears
    // those it does not mention.
    QVERIFY(back.Texts[2].isEmpty() && back.Texts[7].isEmpty());
}

void tst_PluText::extraTextBadLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // Without a comma the number cannot be told from the texts, so the strict reader refuses the
    // line.
    QTest::newRow("no comma") << "12 apple"
                              << "no comma";
    QTest::newRow("number of letters") << "ab,apple"
                                       << "not an extra-text number";
    QTest::newRow("negative number") << "-3,apple"
                                     << "not an extra-text number";
    QTest::newRow("5000-byte line") << "1," + QString(5000, 'x') << "bytes, at most";
}

void tst_PluText::extraTextBadLines()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    EtTextRecord r;
    const std::optional<LineError> err = parseEtLine(line, r);
    QVERIFY(err);
    QVERIFY2(err->text().contains(reason), qPrintable(err->text()));
}

// The reading of the extra-text files screen: what the strict reader refuses is a record.
void tst_PluText::extraTextScaleReading_data()
{
    // The same kinds of line as above, but now each must give a record; what cannot be read
    // becomes 0 or empty.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("two texts") << "12,abc[<pr>]def" << 12 << QStringList{ "abc", "def" };
    QTest::newRow("escapes in any case")
            << "7,a[<2c>]b[<BR>]c[<PR>]x" << 7 << QStringList{ "a,b\r\nc", "x" };
    // The number field must be a number as a whole: 12a gives 0, not 12 as a leading integer in a
    // PLU line would.
    QTest::newRow("number of letters") << "12a,abc" << 0 << QStringList{ "abc" };
    QTest::newRow("no comma") << "12" << 12 << QStringList{};
    // In this reading the plain apostrophe becomes the typographic one; the strict reader leaves
    // it alone.
    QTest::newRow("apostrophe") << "3,it's" << 3 << QStringList{ "it\u2019s" };
    // The record has room for eight texts, and the ninth is dropped without an error.
    QTest::newRow("nine texts") << "4,1[<pr>]2[<pr>]3[<pr>]4[<pr>]5[<pr>]6[<pr>]7[<pr>]8[<pr>]9"
                                << 4 << QStringList{ "1", "2", "3", "4", "5", "6", "7", "8" };
}

void tst_PluText::extraTextScaleReading()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QStringList, texts);
    EtTextRecord r;
    // The two options are what sets this reading apart from the strict one, which is called
    // without them.
    QVERIFY(!parseEtLine(line, r, { true, true }));
    QCOMPARE(r.Number, number);
    for (int k = 0; k < 8; ++k) {
        // Texts missing from the line must be empty; a null QString compares equal to an empty
        // one.
        QCOMPARE(r.Texts[std::size_t(k)], k < texts.size() ? texts[k] : QString());
    }
}

void tst_PluText::importLog()
{
    PluImportLog log;
    const QDateTime t(QDate(2024, 3, 9), QTime(7, 5, 2));
    log.AppendImportLog(QStringLiteral("数据文件无法访问，请在检查后重试！"), t);
    // Each entry starts with month, day and time, without the year, and three blanks before the
    // message.
    QCOMPARE(log.lines().first(),
             QStringLiteral("03-09 07:05:02   数据文件无法访问，请在检查后重试！"));
    for (int i = 1; i <= PluImportLog::MaxLines; ++i)
        log.AppendImportLog(QString::number(i), t);
    // The first message plus MaxLines more are still all there, so the list may exceed MaxLines by
    // one.
    QCOMPARE(log.lines().size(), 301);
    log.AppendImportLog(QStringLiteral("next"), t);
    // The limit is checked when a message arrives. Finding 301 lines, the log drops them all and
    // keeps only the new one, so it starts afresh instead of losing its oldest line.
    QCOMPARE(log.lines(), QStringList{ QStringLiteral("03-09 07:05:02   next") });
}

// Runs without an application object, which is enough as long as nothing here needs a database
// driver or an event loop.
QTEST_APPLESS_MAIN(tst_PluText)
#include "tst_plutext.moc"
