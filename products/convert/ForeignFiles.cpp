/*
 * Turns product files of foreign layouts into PLU lines and, for two of them, extra-text lines. A
 * public converter fixes the day once and hands runPass a per-line function; runPass opens the
 * files, feeds it line after line and finishes the outputs. That function tests the length and the
 * PLU number, cuts the fields by comma or by character position, fills a Product and lets
 * appendProduct add one line to the PLU buffer. A line that fails a test is skipped without a log
 * entry, while numbers out of range are clamped, not rejected.
 */
#include "products/convert/ForeignFiles.h"

#include "core/exchange/EtText.h"
#include "products/convert/PluTextFields.h"
#include "products/convert/ScaleDecimalText.h"

#include <QDate>

#include <optional>

namespace products::convert {

using namespace imports::solution;

// Reading stops at the first character that is no digit, so "12abc" gives 12, and "- 5" gives 0
// because no blank is skipped after the sign.
long long readClampedInt(std::string_view f, long long max)
{
    std::size_t p = 0;
    while (p < f.size() && f[p] == ' ')
        ++p;
    bool negative = false;
    if (p < f.size() && (f[p] == '+' || f[p] == '-'))
        negative = f[p++] == '-';
    long long v = 0;
    bool over = false;
    for (; p < f.size() && f[p] >= '0' && f[p] <= '9'; ++p) {
        v = v * 10 + (f[p] - '0');
        // Holding v here keeps the next v * 10 + 9 well inside 64 bits however many digits follow;
        // over stays set, so such a number ends as max whatever max is.
        if (v > 0xFFFFFFFFLL)
            over = true, v = 0xFFFFFFFFLL;
    }
    // The digits do not matter below zero: "-7" is held at the lower bound 0.
    if (negative)
        return 0;
    return over || v > max ? max : v;
}

namespace {

constexpr long long MaxPluNr = 99999999;

// The n-th comma field (from 1) of a line; empty beyond the last.
std::string_view commaField(std::string_view line, int n)
{
    // Walks past n - 1 commas. Searching bytes is enough, since a comma never occurs as the second
    // byte of a GBK character.
    std::size_t begin = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t c = line.find(',', begin);
        if (c == std::string_view::npos)
            return {};
        begin = c + 1;
    }
    const std::size_t end = line.find(',', begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// Only the leading number counts, so "12abc" passes. The limit handed over is one above MaxPluNr:
// with MaxPluNr itself, 100000000 would be clamped to 99999999 and pass.
bool pluNumberPasses(std::string_view field)
{
    const long long v = readClampedInt(field, MaxPluNr + 1);
    return v >= 1 && v <= MaxPluNr;
}

// The day texts: today, and today plus n days, at midnight.
struct Days
{
    QDate today;
    // Only printed, never converted: UTC spares the zone look-up of a local date-time.
    QDateTime at(long long plus = 0) const
    {
        return QDateTime(today.addDays(plus), QTime(0, 0), Qt::UTC);
    }
};

// Called once before a pass, so all its lines carry the same day even when the clock passes
// midnight meanwhile.
Days daysOf(const ConvertOptions &o)
{
    return { (o.now.isValid() ? o.now : QDateTime::currentDateTime()).date() };
}

// The fields of one converted product, by role.
struct Product
{
    std::string_view pluNr, ean, name;
    bool eanAsCode = true; // apostrophe swap for the code field
    bool nameQuotes = true;
    long long group = 0, label = 0, fixWeight = 0, tare = 0, sellBy = 0, useBy = 0, extract = 0;
    int pluType = 0, changePrice = 1, discount = 1;
    std::string price; // already formatted
};

void appendProduct(std::string &out, const Product &p, const Days &d)
{
    using namespace exchange;
    // Kept between calls to reuse the buffers and never cleared here. All 41 fields must therefore
    // be set below; a column left out would repeat the value of the product before.
    thread_local PluTextFields line;
    // As written; a comma or a lone CR that the number test lets through (it reads only the
    // leading number) is escaped, so the line keeps its fields.
    line.text(ColPluNr, p.pluNr);
    line.text(ColEAN, p.ean, p.eanAsCode);
    line.raw(ColDepartmentNr, "0");
    line.number(ColGroupNr, p.group);
    line.name(ColName1, p.name, p.nameQuotes);
    line.raw(ColUnitPrice1, p.price);
    line.raw(ColUnitPrice2, "0");
    line.number(ColLabelNr1, p.label);
    for (Column c : { ColLabelNr2, ColLabelNr3, ColGraphic1, ColGraphic2, ColGraphic3 })
        line.raw(c, "0");
    line.number(ColPluType, p.pluType);
    line.number(ColFixWeight, p.fixWeight);
    line.raw(ColBarcodeNr, "0");
    line.number(ColTareNr, p.tare);
    line.raw(ColCountUnit, "PCS");
    line.raw(ColPrintPacketDateFlag, "1");
    line.raw(ColPrintPacketDateType, "0");
    line.raw(ColPrintPacketDateOffset, "0");
    line.date(ColPrintPacketDate, d.at());
    line.raw(ColPrintSellByDateFlag, "1");
    line.raw(ColPrintSellByDateType, "0");
    line.number(ColPrintSellByDateOffset, p.sellBy);
    // The offset field and the date come from the same number: sellBy 3 writes offset 3 and the
    // date three days after today. The use-by pair works alike.
    line.date(ColPrintSellByDate, d.at(p.sellBy));
    line.raw(ColPrintUseByDateFlag, "1");
    line.raw(ColPrintUseByDateType, "0");
    line.number(ColPrintUseByDateOffset, p.useBy);
    line.date(ColPrintUseByDate, d.at(p.useBy));
    line.number(ColExtractTextNr, p.extract);
    line.raw(ColNFNr, "0");
    line.date(ColSpecialPriceStartdate, d.at());
    line.date(ColSpecialPriceenddate, d.at());
    line.raw(ColSpecialPrice, "0");
    line.number(ColChangePriceFlag, p.changePrice);
    line.number(ColDiscountFlag, p.discount);
    line.raw(ColSpecialPriceFlag, "1");
    line.raw(ColTraceablityPrintFlag, "1");
    line.raw(ColWeightUnitFlag, "0");
    line.raw(ColChangeUnitPriceType, {}); // field 41 empty, no second name
    line.appendLine(out, ShortFieldCount);
}

bool containsAscii(std::string_view s, std::string_view what)
{
    return s.find(what) != std::string_view::npos;
}

ConvertResult sourceFailed()
{
    ConvertResult r;
    r.error = msgs::sourceFailed();
    return r;
}

ConvertResult workFileFailed(const LogSink &log)
{
    if (log)
        log(msgs::workFileFailed());
    ConvertResult r;
    r.error = msgs::workFileFailed();
    return r;
}

// Opens the source and the outputs (the extra-text one when etPath is given); the rest of a pass
// is the per-line function, which returns whether it wrote a PLU line.
template <typename PerLine>
ConvertResult runPass(const QString &source, const QString &pluPath, const QString *etPath,
                      const LogSink &log, PerLine perLine)
{
    // The source comes first: when it cannot be opened, the function returns before any output is
    // touched.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return sourceFailed();
    OutFile plu(pluPath);
    std::optional<OutFile> et;
    bool ok = plu.open();
    if (etPath) {
        et.emplace(*etPath);
        // open() stands before ok so that the extra-text file is opened even after the PLU file
        // failed; both are then closed on the one failure path.
        ok = et->open() && ok;
    }
    if (!ok) {
        (void)plu.close(); // the pass fails anyway
        if (et)
            (void)et->close();
        return workFileFailed(log);
    }
    ConvertResult result;
    LineReader reader(in);
    std::string raw;
    while (reader.next(raw)) {
        // The per-line function only appends to the buffers and counts in result; writing out is
        // left to flushIfFull, between lines, and to finishPass at the end. A null et tells it
        // that this pass has no extra-text file.
        perLine(raw, plu, et ? &*et : nullptr, result);
        plu.flushIfFull();
        if (et)
            et->flushIfFull();
    }
    finishPass(result, &plu, et ? &*et : nullptr, log);
    return result;
}

// The 14-segment files: positions of each role's field.
struct Layout14
{
    int plu, name, code, group, price, label, fixWeight, tare, useBy, sellBy, unitKind, discount,
            changePrice, extract;
};
constexpr Layout14 Spct = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 };
// The name is field 14 here and the code field 2, so a line cut short before field 14 still
// converts, with an empty name.
constexpr Layout14 Transfer = { 1, 14, 2, 3, 4, 7, 10, 5, 9, 8, 11, 13, 12, 6 };

// Handles one line for both 14-field layouts; only the positions in l and the extra texts differ.
// Fields missing at the end read as empty, which gives 0 for numbers and flags and 0.00 for the
// price.
void convert14(std::string_view raw, const Layout14 &l, bool withEt, const Days &days, OutFile &plu,
               OutFile *et, ConvertResult &result)
{
    // The length is tested on the line as read, before its line end is stripped.
    if (raw.size() < 3 || containsAscii(raw, "RL00_4.1_ETH"))
        return;
    const std::string_view line = stripLineEnd(raw);
    auto f = [&](int n) { return commaField(line, n); };
    if (!pluNumberPasses(f(l.plu)))
        return;
    Product p;
    p.pluNr = f(l.plu);
    p.ean = f(l.code);
    p.name = f(l.name);
    p.group = readClampedInt(f(l.group), 99);
    p.label = readClampedInt(f(l.label), 999);
    p.fixWeight = readClampedInt(f(l.fixWeight), 15000);
    p.tare = readClampedInt(f(l.tare), 65535);
    p.sellBy = readClampedInt(f(l.sellBy), 999);
    p.useBy = readClampedInt(f(l.useBy), 999);
    p.extract = readClampedInt(f(l.extract), 99999999);
    const std::string_view kind = f(l.unitKind);
    // This is a search, not a comparison: "1", "10" and "pe" all give 1, anything with neither
    // mark gives 0.
    p.pluType = containsAscii(kind, "pe") || containsAscii(kind, "1") ? 1 : 0;
    auto flag = [](std::string_view v) {
        return containsAscii(v, "/f") || containsAscii(v, "1") ? 1 : 0;
    };
    // Both flags are always set from the line, so an empty field gives 0 here and not the default
    // 1 of Product.
    p.changePrice = flag(f(l.changePrice));
    p.discount = flag(f(l.discount));
    // Code 0 applies no scaling; the price is only brought to two decimals.
    appendScaledDecimal(p.price, f(l.price), 0);
    if (withEt && et) {
        std::array<std::string, 4> texts;
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            std::string &t = texts[static_cast<std::size_t>(i)];
            // The texts are escaped at this point, so they can be joined below as they are without
            // a line break inside one ending the record.
            appendName(t, f(15 + i), true); // the name replacements
            any = any || !t.empty();
        }
        // A product with four empty texts gets no extra-text line at all.
        if (any) {
            std::string &o = et->buffer();
            // Escaped the same way as the PLU number in appendProduct, so the key matches the PLU
            // line byte for byte.
            appendEscapedField(o, p.pluNr, false);
            o += ',';
            // A line has eight text places but the source fills only four; the last four stay
            // empty. With texts A and B it reads number, comma, A[<pr>]B and six more [<pr>].
            for (int i = 0; i < 8; ++i) {
                if (i > 0)
                    o += "[<pr>]";
                if (i < 4)
                    o += texts[static_cast<std::size_t>(i)];
            }
            o += "\r\n";
            ++result.etLines;
        }
    }
    appendProduct(plu.buffer(), p, days);
    ++result.pluLines;
}

// Characters of a decoded line, counted from 1, back in GBK.
std::string charsAt(const QString &line, qsizetype from, qsizetype count = -1)
{
    return toGbk(line.mid(from - 1, count));
}

// Strips blanks and control characters up to 0x20 at both ends and nothing else; a full-width
// space stays.
QString trimControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// A whole number: digits, optionally after blanks and a sign, and nothing else.
bool isWholeNumber(const QString &s)
{
    qsizetype p = 0;
    while (p < s.size() && s[p] == u' ')
        ++p;
    if (p < s.size() && (s[p] == u'+' || s[p] == u'-'))
        ++p;
    if (p >= s.size())
        return false;
    for (; p < s.size(); ++p) {
        if (s[p] < u'0' || s[p] > u'9')
            return false;
    }
    return true;
}

// Expects a value of 0 or more, as readClampedInt gives it: 1234 becomes "12.34" and 5 becomes
// "0.05".
std::string hundredths(long long p)
{
    std::string s = std::to_string(p / 100) + '.';
    s += static_cast<char>('0' + (p % 100) / 10);
    s += static_cast<char>('0' + p % 10);
    return s;
}

} // namespace

ConvertResult ConvertSpct14File(const QString &source, const QString &pluOutput,
                                const ConvertOptions &options, const LogSink &log)
{
    const Days days = daysOf(options);
    return runPass(source, pluOutput, nullptr, log,
                   [&](const std::string &raw, OutFile &plu, OutFile *et, ConvertResult &r) {
                       convert14(raw, Spct, false, days, plu, et, r);
                   });
}

ConvertResult ConvertTransfer14File(const QString &source, const QString &pluOutput,
                                    const QString &etOutput, const ConvertOptions &options,
                                    const LogSink &log)
{
    const Days days = daysOf(options);
    return runPass(source, pluOutput, &etOutput, log,
                   [&](const std::string &raw, OutFile &plu, OutFile *et, ConvertResult &r) {
                       convert14(raw, Transfer, true, days, plu, et, r);
                   });
}

ConvertResult ConvertTop2000File(const QString &source, const QString &pluOutput,
                                 const QString &etOutput, const ConvertOptions &options,
                                 const LogSink &log)
{
    const Days days = daysOf(options);
    // These live outside the per-line function because the layout found on one line holds for
    // those after it. d is the number of characters by which the fields from the price onward
    // stand further left.
    bool decided = false, splitAt = false;
    int d = 0;
    return runPass(source, pluOutput, &etOutput, log,
                   [&](const std::string &raw, OutFile &plu, OutFile *et, ConvertResult &r) {
                       // Short lines leave before the layout decision, so they cannot influence
                       // it.
                       if (raw.size() < 34)
                           return;
                       const QString line = fromGbk(stripLineEnd(raw));
                       if (!decided) {
                           // The first long enough line decides the layout of the whole file.
                           decided = true;
                           // Characters 32 and 33 end the shelf-life field when d is 0, but begin
                           // the name when d is 2. Digits there select the unshifted layout, in
                           // which "@" always splits.
                           if (isWholeNumber(line.mid(31, 2))) {
                               d = 0;
                               splitAt = true;
                           } else {
                               d = 2;
                               // In the shifted layout "@" splits only if this deciding line holds
                               // one; otherwise later names keep their "@" as ordinary text.
                               splitAt = raw.find('@') != std::string::npos;
                           }
                       }
                       const std::string pluNr = charsAt(line, 1, 6);
                       if (!pluNumberPasses(pluNr))
                           return;
                       // The name part begins right behind the shelf-life field: at character 34
                       // when d is 0, at 32 when d is 2.
                       const QString remainder = trimControls(line.mid(33 - d));
                       std::string name = toGbk(remainder), text1, text2;
                       if (splitAt) {
                           // "Tea@hot@sweet" gives the name "Tea" and the texts "hot" and "sweet".
                           // With a single "@" the name still ends there and both texts stay
                           // empty; any "@" after the second belongs to text 2.
                           const qsizetype at = remainder.indexOf(u'@');
                           if (at >= 0) {
                               name = toGbk(remainder.left(at));
                               const QString rest = trimControls(remainder.mid(at + 1));
                               const qsizetype at2 = rest.indexOf(u'@');
                               if (at2 >= 0) {
                                   text1 = toGbk(rest.left(at2));
                                   text2 = toGbk(trimControls(rest.mid(at2 + 1)));
                               }
                           }
                       }
                       Product p;
                       // With d 0 the group is characters 16 and 17, the price 10 to 15 and the
                       // shelf life 31 to 33; with d 2 each starts two earlier. The number and the
                       // kind stand before the shift and keep their places.
                       const std::string group = charsAt(line, 16 - d, 2);
                       const std::string kind = charsAt(line, 7, 1);
                       const std::string price = charsAt(line, 10 - d, 6);
                       const std::string shelf = charsAt(line, 31 - d, 3);
                       p.pluNr = pluNr;
                       p.ean = pluNr;
                       p.eanAsCode = false;
                       p.name = name;
                       p.group = readClampedInt(group, 99);
                       p.pluType = readClampedInt(kind, 2) == 1 ? 1 : 0;
                       // The field counts hundredths: "001250" is written as 12.50.
                       p.price = hundredths(readClampedInt(price, 999999));
                       p.sellBy = p.useBy = readClampedInt(shelf, 999);
                       appendProduct(plu.buffer(), p, days);
                       ++r.pluLines;
                       // One text is enough for a line; an empty first text keeps its place, so
                       // text 2 does not move up.
                       if (et && (!text1.empty() || !text2.empty())) {
                           exchange::appendEtLine(et->buffer(), pluNr,
                                                  { text1, text2, {}, {}, {}, {}, {}, {} });
                           ++r.etLines;
                       }
                   });
}

// The extra-text path is accepted but not used, which gives this converter the same parameters as
// the Top2000 one. Group, label, tare and fixed weight keep the zeros of Product.
ConvertResult ConvertDigiwinFile(const QString &source, const QString &pluOutput, const QString &,
                                 const ConvertOptions &options, const LogSink &log)
{
    const Days days = daysOf(options);
    return runPass(source, pluOutput, nullptr, log,
                   [&](const std::string &raw, OutFile &plu, OutFile *, ConvertResult &r) {
                       if (raw.size() < 86)
                           return;
                       const QString line = fromGbk(stripLineEnd(raw));
                       const std::string pluNr = charsAt(line, 3, 4);
                       if (!pluNumberPasses(pluNr))
                           return;
                       const QString remainder = line.mid(82);
                       const qsizetype hash = remainder.indexOf(u'#');
                       // A "#" ends the name, and the part before it is trimmed; without one the
                       // whole rest of the line is taken, blanks included.
                       const std::string name =
                               toGbk(hash >= 0 ? trimControls(remainder.left(hash)) : remainder);
                       const std::string code = charsAt(line, 8, 7);
                       const std::string price = charsAt(line, 15, 6);
                       const std::string kind = charsAt(line, 21, 5);
                       const std::string shelf = charsAt(line, 26, 5);
                       Product p;
                       p.pluNr = pluNr;
                       p.ean = code;
                       p.eanAsCode = false;
                       p.name = name;
                       p.nameQuotes = false;
                       // The limit 2 keeps larger values apart from 1: "00012" is held at 2 and
                       // gives type 0, whereas a limit of 1 would turn it into type 1.
                       p.pluType = readClampedInt(kind, 2) == 1 ? 1 : 0;
                       p.price = hundredths(readClampedInt(price, 999999));
                       p.sellBy = p.useBy = readClampedInt(shelf, 999);
                       appendProduct(plu.buffer(), p, days);
                       ++r.pluLines;
                   });
}

} // namespace products::convert
