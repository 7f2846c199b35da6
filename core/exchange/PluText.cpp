/*
 * Turns product and extra-text records into single lines of text and back. Writing escapes each
 * text, then joins the fields; reading splits at the raw commas first and unescapes afterwards,
 * because an unescaped comma would add a field. parseStandardLine lets parseStandardFields fill a
 * fresh record and copies the texts out of the line last, and parseEtLine builds its record aside
 * in the same way, so both change the caller's record only when the whole line was read. Problems
 * come back as a LineError, not as exceptions.
 */
#include "core/exchange/PluText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace exchange {

namespace {

// An empty date is written as the zero date of the programs that read these files.
const QDateTime ZeroDate(QDate(1899, 12, 30), QTime(0, 0));

constexpr QChar RightQuote(0x2019);

// Field n (1-based) of the standard line holds column n of pluinfo (column 0 is the data file
// number, which no line carries).
const char *const FieldNames[StandardFieldCount + 1] = {
    "",
    "PluNr",
    "EAN",
    "DepartmentNr",
    "GroupNr",
    "Name1",
    "UnitPrice1",
    "UnitPrice2",
    "LabelNr1",
    "LabelNr2",
    "LabelNr3",
    "Graphic1",
    "Graphic2",
    "Graphic3",
    "PluType",
    "FixWeight",
    "BarcodeNr",
    "TareNr",
    "CountUnit",
    "PrintPacketDateFlag",
    "PrintPacketDateType",
    "PrintPacketDateOffset",
    "PrintPacketDate",
    "PrintSellByDateFlag",
    "PrintSellByDateType",
    "PrintSellByDateOffset",
    "PrintSellByDate",
    "PrintUseByDateFlag",
    "PrintUseByDateType",
    "PrintUseByDateOffset",
    "PrintUseByDate",
    "ExtractTextNr",
    "NFNr",
    "SpecialPriceStartdate",
    "SpecialPriceenddate",
    "SpecialPrice",
    "ChangePriceFlag",
    "DiscountFlag",
    "SpecialPriceFlag",
    "TraceablityPrintFlag",
    "WeightUnitFlag",
    "ChangeUnitPriceType",
    "Name2",
};

// Field 0 or one past 42 gets an empty column name, which LineError::text() leaves out. FieldNames
// has a blank entry at 0 so that the 1-based field number is the index.
LineError fieldError(int field, QString reason)
{
    return { field,
             field > 0 && field <= StandardFieldCount ? QString::fromLatin1(FieldNames[field])
                                                      : QString(),
             std::move(reason) };
}

QString shown(QStringView field)
{
    constexpr int Max = 40;
    QString s = field.left(Max).toString();
    if (field.size() > Max)
        s += QStringLiteral("...");
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The leading integer of a field: blanks skipped, an optional sign, the digits up to the first
// other character; 0 when the field does not begin with a number. False when it does not fit.
bool leadingInt(QStringView f, int &value)
{
    // " 12kg" gives 12, "kg" and "-" give 0: having no digit is not an error here. `value` is left
    // alone when the result is false.
    qsizetype i = 0;
    while (i < f.size() && isBlank(f[i]))
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == QLatin1Char('-') || f[i] == QLatin1Char('+')))
        negative = f[i++] == QLatin1Char('-');
    qint64 v = 0;
    for (; i < f.size() && f[i] >= QLatin1Char('0') && f[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (f[i].unicode() - '0');
        // Tested after each digit, so v never passes 2147483648 before the next multiplication and
        // cannot overflow the 64 bits. One more than the largest int is let through for
        // "-2147483648"; the check after the sign refuses it when positive.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    value = int(v);
    return true;
}

// A decimal number: optional sign, digits with an optional point, optional exponent; blanks
// around it are allowed. Anything else is "not a number" (nullopt).
std::optional<double> decimalOf(QStringView f)
{
    f = f.trimmed();
    qsizetype i = 0;
    if (i < f.size() && (f[i] == QLatin1Char('-') || f[i] == QLatin1Char('+')))
        ++i;
    // Digits on both sides of the point are counted together, so ".5" and "5." pass this test and
    // "." or "-" alone does not.
    int digits = 0;
    while (i < f.size() && f[i].isDigit() && f[i].unicode() < 0x80)
        ++i, ++digits;
    if (i < f.size() && f[i] == QLatin1Char('.')) {
        ++i;
        while (i < f.size() && f[i].isDigit() && f[i].unicode() < 0x80)
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < f.size() && (f[i] == QLatin1Char('e') || f[i] == QLatin1Char('E'))) {
        ++i;
        if (i < f.size() && (f[i] == QLatin1Char('-') || f[i] == QLatin1Char('+')))
            ++i;
        int expDigits = 0;
        while (i < f.size() && f[i].isDigit() && f[i].unicode() < 0x80)
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    // The whole field must be used up: "12.5kg" is not a number here, while leadingInt would take
    // 12 from it.
    if (i != f.size())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(f, &ok);
    // An exponent beyond the range of a double still "reads as a number": report it apart.
    return ok ? v : std::numeric_limits<double>::infinity();
}

// Reads an unsigned run of 1..maxDigits digits at i.
bool digitsAt(QStringView s, qsizetype &i, int maxDigits, int &value)
{
    // At most maxDigits are taken and a further digit stays at i, where the caller's next check
    // meets it: "20245-1-1" reads 2024, finds "5" in place of a separator and fails. The callers
    // ask for nine digits at most, which fits an int.
    int n = 0;
    value = 0;
    while (i < s.size() && n < maxDigits && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
        value = value * 10 + (s[i].unicode() - '0');
        ++i, ++n;
    }
    return n > 0;
}

// Date-times as the database would take them from the programs that write these files:
// year-month-day with "-", "/" or "." (or eight digits yyyymmdd), then optionally a blank or
// "T" and hours:minutes with optional seconds and fraction (the fraction is dropped).
std::optional<QDateTime> dateTimeOf(QStringView f)
{
    f = f.trimmed();
    qsizetype i = 0;
    int y = 0, mo = 0, d = 0;
    // The short form is tried first, with the ninth character no digit. "20240305" gives 2024, 3,
    // 5 and i = 8; "2024-3-5" is also eight long but fails the digit test and leaves i at 0 for
    // the separated form.
    if (f.size() >= 8 && (f.size() == 8 || !f[8].isDigit())) {
        bool eight = true;
        for (int k = 0; k < 8; ++k)
            eight = eight && f[k] >= QLatin1Char('0') && f[k] <= QLatin1Char('9');
        if (eight) {
            y = f.left(4).toInt();
            mo = f.mid(4, 2).toInt();
            d = f.mid(6, 2).toInt();
            i = 8;
        }
    }
    if (i == 0) {
        // No century is added: "24-3-5" is the year 24.
        if (!digitsAt(f, i, 4, y) || i >= f.size())
            return std::nullopt;
        const QChar sep = f[i];
        if (sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QLatin1Char('.'))
            return std::nullopt;
        ++i;
        // The second separator must equal the first, so "2024-03/05" is refused.
        if (!digitsAt(f, i, 2, mo) || i >= f.size() || f[i] != sep)
            return std::nullopt;
        ++i;
        if (!digitsAt(f, i, 2, d))
            return std::nullopt;
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 1)
        return std::nullopt;
    int h = 0, mi = 0, s = 0;
    if (i < f.size()) {
        if (f[i] != QLatin1Char('T') && !isBlank(f[i]))
            return std::nullopt;
        while (i < f.size() && (isBlank(f[i]) || f[i] == QLatin1Char('T')))
            ++i;
        if (!digitsAt(f, i, 2, h) || i >= f.size() || f[i] != QLatin1Char(':'))
            return std::nullopt;
        ++i;
        if (!digitsAt(f, i, 2, mi))
            return std::nullopt;
        if (i < f.size() && f[i] == QLatin1Char(':')) {
            ++i;
            if (!digitsAt(f, i, 2, s))
                return std::nullopt;
            if (i < f.size() && f[i] == QLatin1Char('.')) {
                ++i;
                int frac = 0;
                if (!digitsAt(f, i, 9, frac))
                    return std::nullopt;
            }
        }
        if (i != f.size())
            return std::nullopt;
    }
    const QTime time(h, mi, s);
    if (!time.isValid())
        return std::nullopt;
    // Making a local date-time asks the C library for the zone each time, which costs more than
    // the rest of a line; the dates of a file repeat, so recent ones are kept.
    struct Slot
    {
        // No real key is negative, so -1 marks an unused slot.
        qint64 key = -1;
        QDateTime value;
    };
    // One cache for each thread, so no lock is needed. 512 slots go with the shift by 55 below,
    // which leaves 9 bits; the two must change together.
    thread_local std::array<Slot, 512> cache;
    // Each factor is larger than the highest value of the part added after it, so two different
    // date-times never get the same key. 2024-03-05 08:00:00 gives 72756172800, beyond 32 bits.
    const qint64 key = (((((qint64(y) * 13 + mo) * 32 + d) * 24 + h) * 60 + mi) * 60) + s;
    // Fibonacci hashing: dates whole days apart must not share a slot.
    Slot &slot = cache[std::size_t((quint64(key) * 0x9E3779B97F4A7C15ULL) >> 55)];
    if (slot.key != key) {
        slot.key = key;
        slot.value = QDateTime(date, time);
    }
    return slot.value;
}

} // namespace

std::optional<QDateTime> parseDateTimeText(QStringView text)
{
    return dateTimeOf(text);
}

QString formatDateTimeText(const QDateTime &d)
{
    // By hand: QDateTime::toString goes through the calendar and the zone for every value.
    const QDate date = d.date();
    const QTime time = d.time();
    const int y = date.year();
    if (y < 0 || y > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QChar buf[19];
    // Writes from the last digit backwards and pads with zeros: put(5, 3, 2) sets "3" at 6, then
    // "0" at 5.
    auto put = [&buf](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            buf[at + k] = QLatin1Char(char('0' + value % 10));
    };
    put(0, y, 4);
    buf[4] = QLatin1Char('-');
    put(5, date.month(), 2);
    buf[7] = QLatin1Char('-');
    put(8, date.day(), 2);
    buf[10] = QLatin1Char(' ');
    put(11, time.hour(), 2);
    buf[13] = QLatin1Char(':');
    put(14, time.minute(), 2);
    buf[16] = QLatin1Char(':');
    put(17, time.second(), 2);
    return QString(buf, 19);
}

namespace {

// A record without a date is written as 1899-12-30 00:00:00 and reads back as that date, not as an
// invalid one.
QString dateText(const QDateTime &d)
{
    return formatDateTimeText(d.isValid() ? d : ZeroDate);
}

// Everything but 1 becomes 0, including 2 and negative numbers.
QString oneFlag(int v)
{
    return v == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QString smallCode(int v)
{
    return QString::number(v >= 0 && v <= 3 ? v : 0);
}

} // namespace

QString LineError::text() const
{
    if (field <= 0)
        return reason;
    if (column.isEmpty())
        return QStringLiteral("field %1: %2").arg(field).arg(reason);
    return QStringLiteral("field %1 (%2): %3").arg(field).arg(column, reason);
}

// One pass over the text, and what was inserted is not looked at again. A text that already holds
// "[<br>]" goes through unchanged and will read back as a line break.
QString escapeField(const QString &text, bool commas, bool apostrophes)
{
    static const QString Br = QStringLiteral("[<br>]");
    static const QString Comma = QStringLiteral("[<2C>]");
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            // CR LF is one line break; a lone CR or LF would end the line in the file.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += Br;
        } else if (c == QLatin1Char('\n')) {
            out += Br;
        } else if (commas && c == QLatin1Char(',')) {
            out += Comma;
        } else if (apostrophes && c == QLatin1Char('\'')) {
            out += RightQuote;
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapeField(QStringView field, bool apostrophes)
{
    QString s = field.toString();
    // Both escapes begin with "[", so a field without one skips both searches. A lone CR or LF
    // that was escaped comes back as CR LF.
    if (s.contains(QLatin1Char('['))) {
        s.replace(QLatin1String("[<br>]"), QLatin1String("\r\n"), Qt::CaseInsensitive);
        s.replace(QLatin1String("[<2C>]"), QLatin1String(","), Qt::CaseInsensitive);
    }
    if (apostrophes)
        s.replace(QLatin1Char('\''), RightQuote);
    return s;
}

int gbkByteLength(QStringView text)
{
    int n = 0;
    // A character beyond U+FFFF is two QChars: the high surrogate counts 2 and the low one 0, so
    // the pair counts as one character.
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : (c.isLowSurrogate() ? 0 : 2);
    return n;
}

QString decimalText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString formatStandardLine(const PluRecord &r)
{
    const QChar sep = QLatin1Char(',');
    QString s;
    s.reserve(256);
    // Each helper ends its field with a comma, so the order of the calls below is the format of
    // the line and must match the field numbers in parseStandardFields. A call added or dropped
    // shifts every later field.
    auto num = [&](int v) {
        s += QString::number(v);
        s += sep;
    };
    // Trimming comes before escaping: line breaks at either end are white space and disappear,
    // where "[<br>]" would stay.
    auto txt = [&](const QString &t) {
        s += escapeField(t.trimmed());
        s += sep;
    };
    auto dec = [&](double v) {
        s += decimalText(v);
        s += sep;
    };
    auto dat = [&](const QDateTime &d) {
        s += dateText(d);
        s += sep;
    };
    auto flag = [&](int v) {
        s += oneFlag(v);
        s += sep;
    };

    num(r.PluNr);
    // Not escaped by the older writers; escaping keeps a stray comma from shifting the line.
    txt(r.EAN);
    num(r.DepartmentNr);
    num(r.GroupNr);
    txt(r.Name1);
    dec(r.UnitPrice1);
    dec(r.UnitPrice2);
    num(r.LabelNr1);
    num(r.LabelNr2);
    num(r.LabelNr3);
    num(r.Graphic1);
    num(r.Graphic2);
    num(r.Graphic3);
    num(r.PluType);
    num(r.FixWeight);
    num(r.BarcodeNr);
    num(r.TareNr);
    txt(r.CountUnit);
    flag(r.PrintPacketDateFlag);
    flag(r.PrintPacketDateType);
    num(r.PrintPacketDateOffset);
    dat(r.PrintPacketDate);
    flag(r.PrintSellByDateFlag);
    flag(r.PrintSellByDateType);
    num(r.PrintSellByDateOffset);
    dat(r.PrintSellByDate);
    flag(r.PrintUseByDateFlag);
    flag(r.PrintUseByDateType);
    num(r.PrintUseByDateOffset);
    dat(r.PrintUseByDate);
    num(r.ExtractTextNr);
    num(r.NFNr);
    dat(r.SpecialPriceStartdate);
    dat(r.SpecialPriceenddate);
    dec(r.SpecialPrice);
    flag(r.ChangePriceFlag);
    flag(r.DiscountFlag);
    flag(r.SpecialPriceFlag);
    flag(r.TraceablityPrintFlag);
    s += smallCode(r.WeightUnitFlag) + sep;
    // A record without a value is written 0 and reads back as 0, no longer as none.
    s += smallCode(r.ChangeUnitPriceType.value_or(0)) + sep;
    s += escapeField(r.Name2.trimmed());
    return s;
}

std::optional<LineError> parseStandardFields(QStringView line, PluRecord &r, EscapedTexts &texts,
                                             const QDate &today)
{
    const int bytes = gbkByteLength(line) + 2;
    if (bytes > MaxLineBytes)
        return LineError{
            0, {}, QStringLiteral("line of %1 bytes, at most %2").arg(bytes).arg(MaxLineBytes)
        };

    // Fewer fields than 42 read as empty (a lone "7" is PLU 7 with everything else zero or
    // empty); fields past the 42nd are not read.
    // Split in place: this runs for every line of files of a million lines.
    std::array<QStringView, StandardFieldCount> f;
    int count = 0;
    // Each pass stores one view. "7,,3" gives "7", "" and "3"; after a final comma `at` equals the
    // length and one more empty view is stored. An empty line still counts as one field.
    for (qsizetype at = 0; count < StandardFieldCount;) {
        const qsizetype comma = line.indexOf(QLatin1Char(','), at);
        f[std::size_t(count++)] = comma < 0 ? line.sliced(at) : line.sliced(at, comma - at);
        if (comma < 0)
            break;
        at = comma + 1;
    }
    // n counts from 1. A field the line does not have is an empty view, which is how a line of 41
    // fields gets an empty Name2.
    auto field = [&f, count](int n) { return n <= count ? f[std::size_t(n - 1)] : QStringView(); };

    // Holds the first problem. The integer, decimal and date helpers do nothing once it is set, so
    // the list of reads below needs no check after each; flags and texts are still read.
    std::optional<LineError> err;
    auto integer = [&](int n, int &target) {
        if (err)
            return;
        if (!leadingInt(field(n), target))
            err = fieldError(n, shown(field(n)) + QStringLiteral(" is out of range"));
    };
    auto decimal = [&](int n, double &target) {
        if (err)
            return;
        const std::optional<double> v = decimalOf(field(n));
        if (!v) {
            target = 0; // not a number: 0.00, as every reader of these files has it
        } else if (!std::isfinite(*v)) {
            err = fieldError(n, shown(field(n)) + QStringLiteral(" is out of range"));
        } else {
            target = *v;
        }
    };
    // Only the exact text "1" counts: "01", " 1" and "2" all give 0.
    auto flag = [&](int n, int &target) { target = field(n) == QLatin1String("1") ? 1 : 0; };
    auto text = [&](int n, StandardText which) { texts[std::size_t(which)] = field(n); };
    auto date = [&](int n, QDateTime &target) {
        if (err)
            return;
        if (field(n).trimmed().isEmpty()) {
            target = QDateTime(today, QTime(0, 0));
            return;
        }
        const std::optional<QDateTime> v = dateTimeOf(field(n));
        if (v)
            target = *v;
        else
            err = fieldError(n,
                             shown(field(n))
                                     + QStringLiteral(" is not a date-time (yyyy-MM-dd hh:mm:ss)"));
    };

    integer(1, r.PluNr);
    // A number too large for int has already set err, and its message must stay. An empty field or
    // one without a leading number reads as 0 and is refused here.
    if (!err && (r.PluNr < 1 || r.PluNr > MaxPluNr))
        err = fieldError(1,
                         shown(field(1))
                                 + QStringLiteral(" is not a PLU number (1 to %1)").arg(MaxPluNr));
    // The views point into `line`, so its characters must outlive `texts`.
    text(2, TextEAN);
    integer(3, r.DepartmentNr);
    integer(4, r.GroupNr);
    text(5, TextName1);
    decimal(6, r.UnitPrice1);
    decimal(7, r.UnitPrice2);
    integer(8, r.LabelNr1);
    integer(9, r.LabelNr2);
    integer(10, r.LabelNr3);
    integer(11, r.Graphic1);
    integer(12, r.Graphic2);
    integer(13, r.Graphic3);
    flag(14, r.PluType);
    integer(15, r.FixWeight);
    integer(16, r.BarcodeNr);
    integer(17, r.TareNr);
    text(18, TextCountUnit);
    integer(19, r.PrintPacketDateFlag);
    integer(20, r.PrintPacketDateType);
    integer(21, r.PrintPacketDateOffset);
    date(22, r.PrintPacketDate);
    integer(23, r.PrintSellByDateFlag);
    integer(24, r.PrintSellByDateType);
    integer(25, r.PrintSellByDateOffset);
    date(26, r.PrintSellByDate);
    integer(27, r.PrintUseByDateFlag);
    integer(28, r.PrintUseByDateType);
    integer(29, r.PrintUseByDateOffset);
    date(30, r.PrintUseByDate);
    integer(31, r.ExtractTextNr);
    integer(32, r.NFNr);
    date(33, r.SpecialPriceStartdate);
    date(34, r.SpecialPriceenddate);
    decimal(35, r.SpecialPrice);
    flag(36, r.ChangePriceFlag);
    flag(37, r.DiscountFlag);
    flag(38, r.SpecialPriceFlag);
    flag(39, r.TraceablityPrintFlag);
    integer(40, r.WeightUnitFlag);
    // The member is an optional, so the number goes through a plain int. It ends up with a value
    // in each case: 0 when the field is missing.
    int cut = 0;
    integer(41, cut);
    r.ChangeUnitPriceType = cut;
    text(42, TextName2);
    return err;
}

std::optional<LineError> parseStandardLine(QStringView line, PluRecord &out, const QDate &today)
{
    PluRecord r;
    r.FileNr = out.FileNr;
    r.ID = out.ID;
    EscapedTexts texts;
    if (auto err = parseStandardFields(line, r, texts, today))
        return err;
    r.EAN = unescapeField(texts[TextEAN]);
    r.Name1 = unescapeField(texts[TextName1]);
    r.CountUnit = unescapeField(texts[TextCountUnit]);
    r.Name2 = unescapeField(texts[TextName2]);
    out = std::move(r);
    return std::nullopt;
}

QString rawPluNumber(QStringView line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return (comma < 0 ? line : line.left(comma)).left(20).toString();
}

QString rawName1(QStringView line)
{
    qsizetype start = 0;
    // Steps over four commas to reach the fifth field: "7,690,1,2,Milk,3" leaves start at the "M".
    // A line with fewer commas has no name.
    for (int k = 0; k < 4; ++k) {
        start = line.indexOf(QLatin1Char(','), start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = line.indexOf(QLatin1Char(','), start);
    // Cut to 60 after unescaping, so an escape is not cut in half.
    return unescapeField(end < 0 ? line.mid(start) : line.mid(start, end - start)).left(60);
}

QString formatEtLine(const EtTextRecord &r)
{
    // All seven separators are written even when texts are empty: number 5 with "a" and "b" gives
    // "5,a[<pr>]b" and six more "[<pr>]".
    QString s = QString::number(r.Number) + QLatin1Char(',');
    for (std::size_t k = 0; k < r.Texts.size(); ++k) {
        if (k > 0)
            s += QLatin1String("[<pr>]");
        // Commas escaped too: the readers split the texts at commas once "[<pr>]" is undone.
        s += escapeField(r.Texts[k], true, false);
    }
    return s;
}

std::optional<LineError> parseEtLine(QStringView line, EtTextRecord &out, const EtReadRules &rules)
{
    const int bytes = gbkByteLength(line) + 2;
    if (bytes > MaxLineBytes)
        return LineError{
            0, {}, QStringLiteral("line of %1 bytes, at most %2").arg(bytes).arg(MaxLineBytes)
        };
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0 && !rules.numberZeroWhenNotNumber)
        return LineError{ 0, {}, QStringLiteral("no comma after the extra-text number") };
    const QStringView numberText = (comma < 0 ? line : line.left(comma)).trimmed();
    bool ok = false;
    int number = numberText.toInt(&ok);
    // With numberZeroWhenNotNumber set no number is refused: "12x" becomes 0, while "-5" is a
    // number and stays -5.
    if (!ok && rules.numberZeroWhenNotNumber)
        number = 0;
    else if (!ok || (number < 0 && !rules.numberZeroWhenNotNumber))
        return LineError{ 1, QStringLiteral("Number"),
                          shown(numberText) + QStringLiteral(" is not an extra-text number") };
    EtTextRecord r;
    r.Number = number;
    if (comma >= 0) {
        // A copy, because the replacement changes it. "[<pr>]" becomes a comma before the split
        // and "[<2C>]" only after it, so plain commas separate texts too and an escaped one does
        // not. "1,a[<2C>]b[<pr>]c" gives "a,b" and "c".
        QString rest = line.mid(comma + 1).toString();
        rest.replace(QLatin1String("[<pr>]"), QLatin1String(","), Qt::CaseInsensitive);
        const QList<QStringView> texts = QStringView(rest).split(QLatin1Char(','));
        // Texts past the eighth are dropped, missing ones stay empty. The views belong to `rest`;
        // unescapeField makes a string of its own.
        for (std::size_t k = 0; k < r.Texts.size() && qsizetype(k) < texts.size(); ++k)
            r.Texts[k] = unescapeField(texts[qsizetype(k)], rules.apostrophes);
    }
    out = std::move(r);
    return std::nullopt;
}

} // namespace exchange
