#include "transfer/link/ExchangeText.h"

#include "core/exchange/PluRecord.h"
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace transfer::link {
namespace {

constexpr uint16_t ImageCode = 1999;

// The longest line, CR LF included, that each receiving parser reads as one line. The standard
// PLU text is not cut: its reader takes any line its writer makes (exchange::MaxLineBytes).
constexpr int MasterLineLimit = 1023; // operators, barcode formats, tares, extra texts
constexpr int RecognitionLineLimit = 1399;
constexpr int KeyLineLimit = 1023;
constexpr int LayoutLineLimit = 511;

QString num(int64_t v)
{
    return QString::number(v);
}

// A scaled price back to its value: 1235 with 2 decimals is 12.35. Decimals outside 1..5 leave
// the number as it is (the scale's own unit).
double unscaled(int32_t scaled, int decimals)
{
    if (decimals <= 0 || decimals > 5)
        return scaled;
    return scaled / std::pow(10.0, decimals);
}

// A scaled tenth: 123 is "12.3", 50 is "5".
QString tenthsText(int32_t v)
{
    return exchange::decimalText(v / 10.0);
}

// The wall-clock time of a scale record. Kept in UTC: the text carries the clock reading, and a
// local date-time would consult the time zone for every value.
QDateTime dateTimeOf(const ScaleDateTime &d)
{
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second), Qt::UTC);
}

QString fromU16(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

QString escapeNoQuote(const QString &text)
{
    return exchange::escapeField(text, true, false);
}

QByteArray gbkLine(const QString &line)
{
    const std::string g = text::utf16ToGbk(line.toStdU16String());
    QByteArray out(g.data(), qsizetype(g.size()));
    out += "\r\n";
    return out;
}

// One line of fields; when it would not fit the reader's line limit, the text at `shrink` is cut
// from its end until it does (the reader would otherwise split the record into two lines).
QByteArray fittedLine(QStringList fields, int shrink, QString raw,
                      const std::function<QString(const QString &)> &escape, int limit)
{
    for (;;) {
        if (shrink >= 0)
            fields[shrink] = escape(raw);
        const QByteArray line = gbkLine(fields.join(QLatin1Char(',')));
        if (line.size() <= limit || shrink < 0 || raw.isEmpty())
            return line;
        raw.chop(raw.size() > 64 ? 8 : 1);
    }
}

template <class Record>
bool decodeAll(std::span<const ScaleFrame> frames, std::vector<Record> &out, QString *error)
{
    if (DecodeRecords(frames, out))
        return true;
    if (error)
        *error = QStringLiteral("records of table %1 do not decode").arg(int(Record::Code));
    return false;
}

QString trimmed(const std::u16string &s)
{
    return data::trimText(fromU16(s));
}

// A PLU record of the scale as the record the standard PLU text writes.
PluRecord pluRecordOf(const PluDownloadRecord &p, int dotNum)
{
    PluRecord r;
    r.PluNr = p.pluNr;
    r.EAN = trimmed(p.ean);
    r.DepartmentNr = p.departmentNr;
    r.GroupNr = p.groupNr;
    r.Name1 = trimmed(p.name1);
    r.Name2 = trimmed(p.name2);
    r.UnitPrice1 = unscaled(p.unitPrice1, dotNum);
    r.UnitPrice2 = unscaled(p.unitPrice2, dotNum);
    r.LabelNr1 = p.labelNr[0];
    r.LabelNr2 = p.labelNr[1];
    r.LabelNr3 = p.labelNr[2];
    r.Graphic1 = p.graphic[0];
    r.Graphic2 = p.graphic[1];
    r.Graphic3 = p.graphic[2];
    r.PluType = p.pluType;
    r.FixWeight = p.fixWeight;
    r.BarcodeNr = p.barcodeNr;
    r.TareNr = p.tareNr;
    r.CountUnit = trimmed(p.countUnit);
    r.PrintPacketDateFlag = p.packetDate.flag;
    r.PrintPacketDateType = p.packetDate.type;
    r.PrintPacketDateOffset = p.packetDate.offsetDays;
    r.PrintPacketDate = dateTimeOf(p.packetDate.date);
    r.PrintSellByDateFlag = p.sellByDate.flag;
    r.PrintSellByDateType = p.sellByDate.type;
    r.PrintSellByDateOffset = p.sellByDate.offsetDays;
    r.PrintSellByDate = dateTimeOf(p.sellByDate.date);
    r.PrintUseByDateFlag = p.useByDate.flag;
    r.PrintUseByDateType = p.useByDate.type;
    r.PrintUseByDateOffset = p.useByDate.offsetDays;
    r.PrintUseByDate = dateTimeOf(p.useByDate.date);
    r.ExtractTextNr = p.extractTextNr;
    r.NFNr = p.nfNr;
    r.SpecialPriceStartdate = dateTimeOf(p.specialPriceStartDate);
    r.SpecialPriceenddate = dateTimeOf(p.specialPriceEndDate);
    r.SpecialPrice = unscaled(p.specialPrice, dotNum);
    r.ChangePriceFlag = p.changePriceFlag;
    r.DiscountFlag = p.discountFlag;
    r.SpecialPriceFlag = p.specialPriceFlag;
    r.TraceablityPrintFlag = p.traceabilityPrintFlag;
    r.WeightUnitFlag = p.weightUnitFlag;
    return r; // ChangeUnitPriceType is not kept by scales: written 0
}

// --- reading flag-0 texts ------------------------------------------------------------------

int fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return 3;
}

// Walks the lines of a text file as the import of the PLU data files screen reads them: CR LF or
// a lone line feed ends a line, blank lines are skipped, a line longer than the readers take or
// with bytes that are not GBK is refused. `take` gets each line and its number; returns 0, or 3
// with *error at the first line that cannot be used.
//
// The file is decoded as a whole, once: a line feed never lies inside a GBK character, so the
// whole text is sound exactly when each line is, and its lines are views of that one text. Only a
// file with bytes that are not GBK is decoded line by line, to name the line at fault.
template <class Take>
int forEachLine(const QByteArray &bytes, QString *error, Take take)
{
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    bool valid = true;
    const std::u16string whole = text::gbkToUtf16(all, &valid);
    std::size_t wholeAt = 0;
    std::u16string one;
    int lineNo = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype len = end - at;
        if (len > 0 && bytes[at + len - 1] == '\r')
            --len;
        const std::string_view raw(bytes.constData() + at, std::size_t(len));
        const qsizetype rawLength = next - at;
        at = next;
        ++lineNo;
        // The same line in the decoded text: up to its own line feed, its CR dropped likewise.
        std::u16string_view decoded;
        if (valid) {
            std::size_t stop = whole.find(u'\n', wholeAt);
            if (stop == std::u16string::npos)
                stop = whole.size();
            decoded = std::u16string_view(whole).substr(wholeAt, stop - wholeAt);
            wholeAt = stop + 1;
            if (!decoded.empty() && decoded.back() == u'\r')
                decoded.remove_suffix(1);
        }
        if (std::all_of(raw.begin(), raw.end(),
                        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == 0x1A; }))
            continue;
        if (rawLength > exchange::MaxLineBytes)
            return fail(error,
                        QStringLiteral("line %1: %2 bytes, at most %3")
                                .arg(lineNo)
                                .arg(rawLength)
                                .arg(exchange::MaxLineBytes));
        if (!valid) {
            bool lineValid = true;
            one = text::gbkToUtf16(raw, &lineValid);
            if (!lineValid)
                return fail(error,
                            QStringLiteral("line %1: bytes that are not GBK text").arg(lineNo));
            decoded = one;
        }
        const QStringView line(decoded.data(), qsizetype(decoded.size()));
        if (const std::optional<exchange::LineError> e = take(line))
            return fail(error, QStringLiteral("line %1: %2").arg(lineNo).arg(e->text()));
    }
    return 0;
}

// An escaped text field as the PLU writer reads its column: "[<br>]" (any case) a line break,
// "[<2C>]" a comma, an apostrophe "’", then trimmed of blanks and control characters. Into a
// string that keeps its buffer from line to line.
void unescapeTrimmed(QStringView field, std::u16string &out)
{
    static constexpr std::u16string_view Br = u"[<br>]";
    static constexpr std::u16string_view Comma = u"[<2c>]";
    const auto tokenAt = [&field](qsizetype i, std::u16string_view token) {
        if (field.size() - i < qsizetype(token.size()))
            return false;
        for (std::size_t k = 0; k < token.size(); ++k) {
            char16_t c = field[i + qsizetype(k)].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != token[k])
                return false;
        }
        return true;
    };
    // An escape is never shorter than what it stands for: the field's length is enough.
    out.resize(std::size_t(field.size()));
    char16_t *const first = out.data();
    char16_t *to = first;
    const char16_t *const from = reinterpret_cast<const char16_t *>(field.utf16());
    for (qsizetype i = 0; i < field.size();) {
        const char16_t c = from[i];
        if (c == u'[' && tokenAt(i, Br)) {
            *to++ = u'\r';
            *to++ = u'\n';
            i += qsizetype(Br.size());
        } else if (c == u'[' && tokenAt(i, Comma)) {
            *to++ = u',';
            i += qsizetype(Comma.size());
        } else {
            *to++ = c == u'\'' ? char16_t(0x2019) : c;
            ++i;
        }
    }
    const char16_t *begin = first;
    while (begin < to && *begin <= u' ')
        ++begin;
    while (to > begin && to[-1] <= u' ')
        --to;
    out.erase(std::size_t(to - first));
    out.erase(0, std::size_t(begin - first));
}

// The record of a line the codec read, its prices still to be scaled.
void fillRecord(const PluRecord &r, const exchange::EscapedTexts &texts, PluDownloadRecord &p)
{
    p.pluNr = r.PluNr;
    unescapeTrimmed(texts[exchange::TextEAN], p.ean);
    p.departmentNr = r.DepartmentNr;
    p.groupNr = r.GroupNr;
    unescapeTrimmed(texts[exchange::TextName1], p.name1);
    unescapeTrimmed(texts[exchange::TextName2], p.name2);
    p.labelNr = { r.LabelNr1, r.LabelNr2, r.LabelNr3 };
    p.graphic = { r.Graphic1, r.Graphic2, r.Graphic3 };
    p.pluType = r.PluType;
    p.fixWeight = r.FixWeight;
    p.barcodeNr = r.BarcodeNr;
    p.tareNr = r.TareNr;
    unescapeTrimmed(texts[exchange::TextCountUnit], p.countUnit);
    p.packetDate = { r.PrintPacketDateFlag, r.PrintPacketDateType, r.PrintPacketDateOffset,
                     data::toScaleDateTime(r.PrintPacketDate) };
    p.sellByDate = { r.PrintSellByDateFlag, r.PrintSellByDateType, r.PrintSellByDateOffset,
                     data::toScaleDateTime(r.PrintSellByDate) };
    p.useByDate = { r.PrintUseByDateFlag, r.PrintUseByDateType, r.PrintUseByDateOffset,
                    data::toScaleDateTime(r.PrintUseByDate) };
    p.extractTextNr = r.ExtractTextNr;
    p.nfNr = r.NFNr;
    p.specialPriceStartDate = data::toScaleDateTime(r.SpecialPriceStartdate);
    p.specialPriceEndDate = data::toScaleDateTime(r.SpecialPriceenddate);
    p.changePriceFlag = r.ChangePriceFlag;
    p.discountFlag = r.DiscountFlag;
    p.specialPriceFlag = r.SpecialPriceFlag;
    p.traceabilityPrintFlag = r.TraceablityPrintFlag;
    p.weightUnitFlag = r.WeightUnitFlag;
}

// GBK by table, for readers that decode only some fields of many lines. The table is filled
// once from the suite's converter, so a byte sequence decodes, or is refused, exactly as the
// converter has it.
class GbkTable
{
public:
    static constexpr char16_t Bad = 0xFFFF; // a noncharacter: never the decode of GBK

    static const GbkTable &get()
    {
        static const GbkTable table;
        return table;
    }

    // False when the converter does not map ASCII to itself: callers then decode as before.
    bool usable() const { return m_usable; }
    // The character of a byte alone; Bad for a lead byte or a byte that is not GBK.
    char16_t single(uint8_t b) const { return m_single[b]; }
    static bool isLead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }
    // The character of a lead byte and its trail; Bad when the pair is not GBK.
    char16_t pair(uint8_t lead, uint8_t trail) const
    {
        return m_pair[std::size_t(lead - 0x81) * 256 + trail];
    }

private:
    GbkTable() : m_pair(std::size_t(126) * 256, Bad)
    {
        m_single.fill(Bad);
        for (int b = 0; b < 256; ++b) {
            if (isLead(uint8_t(b)))
                continue;
            const char c = char(b);
            bool valid = false;
            const std::u16string u = text::gbkToUtf16(std::string_view(&c, 1), &valid);
            if (valid && u.size() == 1)
                m_single[std::size_t(b)] = u[0];
        }
        m_usable = true;
        for (int b = 0; b < 0x80; ++b)
            m_usable = m_usable && m_single[std::size_t(b)] == char16_t(b);
        // Every pair with a trail byte from 0x40 on, each followed by a separator, in one call:
        // a pair that is not GBK comes out as a replacement (and its trail byte) instead of one
        // character. Trail bytes below 0x40 are never part of a GBK character.
        std::string all;
        all.reserve(std::size_t(126) * 192 * 3);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFF; ++trail) {
                all += char(lead);
                all += char(trail);
                all += '\x01';
            }
        const std::u16string decoded = text::gbkToUtf16(all);
        std::size_t at = 0;
        for (int lead = 0x81; lead <= 0xFE && m_usable; ++lead)
            for (int trail = 0x40; trail <= 0xFF; ++trail) {
                const std::size_t stop = decoded.find(u'\x01', at);
                if (stop == std::u16string::npos) {
                    m_usable = false;
                    break;
                }
                if (stop == at + 1 && decoded[at] != u'\xFFFD')
                    m_pair[std::size_t(lead - 0x81) * 256 + std::size_t(trail)] = decoded[at];
                at = stop + 1;
            }
    }

    std::array<char16_t, 256> m_single{};
    std::vector<char16_t> m_pair;
    bool m_usable = false;
};

// The bytes of one field as text: ASCII as it is, the rest through the table (the line was
// found sound before).
void decodeField(std::string_view bytes, const GbkTable &gbk, std::u16string &out)
{
    out.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = uint8_t(bytes[i]);
        if (b < 0x80)
            out += char16_t(b);
        else if (GbkTable::isLead(b))
            out += gbk.pair(b, uint8_t(bytes[++i]));
        else
            out += gbk.single(b);
    }
}

bool asciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view asciiTrimmed(std::string_view s)
{
    while (!s.empty() && asciiBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && asciiBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The fields of a standard line read straight from its bytes, for the lines that need nothing
// more than plain ASCII numbers and dates: false sends the line to the line codec, which then
// reads it (or names its fault) as it reads every line. So a line read here gives the very
// values the codec gives, and any other line is the codec's alone.
class FastPluLine
{
public:
    FastPluLine(const GbkTable &gbk, const QDate &today)
        : m_gbk(gbk),
          m_today(data::toScaleDateTime(QDateTime(today, QTime(0, 0))))
    {
    }

    bool read(std::string_view line, PluDownloadRecord &p, double &price1, double &price2,
              double &special)
    {
        if (!m_gbk.usable() || !split(line))
            return false;
        bool ok = integer(1, p.pluNr) && p.pluNr >= 1 && p.pluNr <= exchange::MaxPluNr
                && integer(3, p.departmentNr) && integer(4, p.groupNr) && decimal(6, price1)
                && decimal(7, price2) && integer(8, p.labelNr[0]) && integer(9, p.labelNr[1])
                && integer(10, p.labelNr[2]) && integer(11, p.graphic[0])
                && integer(12, p.graphic[1]) && integer(13, p.graphic[2])
                && integer(15, p.fixWeight) && integer(16, p.barcodeNr) && integer(17, p.tareNr)
                && integer(19, p.packetDate.flag) && integer(20, p.packetDate.type)
                && integer(21, p.packetDate.offsetDays) && date(22, p.packetDate.date)
                && integer(23, p.sellByDate.flag) && integer(24, p.sellByDate.type)
                && integer(25, p.sellByDate.offsetDays) && date(26, p.sellByDate.date)
                && integer(27, p.useByDate.flag) && integer(28, p.useByDate.type)
                && integer(29, p.useByDate.offsetDays) && date(30, p.useByDate.date)
                && integer(31, p.extractTextNr) && integer(32, p.nfNr)
                && date(33, p.specialPriceStartDate) && date(34, p.specialPriceEndDate)
                && decimal(35, special) && integer(40, p.weightUnitFlag);
        int cut = 0;
        if (!ok || !integer(41, cut))
            return false;
        p.pluType = flag(14);
        p.changePriceFlag = flag(36);
        p.discountFlag = flag(37);
        p.specialPriceFlag = flag(38);
        p.traceabilityPrintFlag = flag(39);
        text(2, p.ean);
        text(5, p.name1);
        text(18, p.countUnit);
        text(42, p.name2);
        return true;
    }

private:
    static constexpr int Text = (1 << 2) | (1 << 5) | (1 << 18);

    static bool isText(int n) { return n == 42 || (n < 31 && ((Text >> n) & 1)); }

    // The fields at the commas, as the codec splits them; false when the line is not sound GBK,
    // is too long for the codec, or has a byte other than ASCII outside the text fields. A comma
    // is never part of a GBK character, so the line splits at its commas before decoding.
    bool split(std::string_view line)
    {
        m_count = 0;
        m_wide = 0;
        int decodedBytes = int(line.size()) + 2; // the line end
        const char *const end = line.data() + line.size();
        const char *begin = line.data();
        unsigned char any = 0; // the bytes of the field or-ed: 0x80 set when one is not ASCII
        for (const char *at = begin;; ++at) {
            if (at != end && *at != ',') {
                any |= static_cast<unsigned char>(*at);
                continue;
            }
            const int n = m_count + 1;
            const std::string_view f(begin, std::size_t(at - begin));
            m_fields[std::size_t(m_count++)] = f;
            if (any >= 0x80) {
                if (!isText(n) || !soundGbk(f, decodedBytes))
                    return false;
                m_wide |= uint64_t(1) << n;
            }
            if (at == end)
                break;
            begin = at + 1;
            any = 0;
            // The fields past the last that is read are only checked.
            if (m_count == exchange::StandardFieldCount)
                return soundGbk(std::string_view(begin, std::size_t(end - begin)), decodedBytes)
                        && decodedBytes <= exchange::MaxLineBytes;
        }
        return decodedBytes <= exchange::MaxLineBytes;
    }

    // Whether the bytes are characters of GBK; `decodedBytes` counted as the codec counts the
    // decoded text (two for a character other than ASCII).
    bool soundGbk(std::string_view f, int &decodedBytes) const
    {
        for (std::size_t i = 0; i < f.size();) {
            const auto b = uint8_t(f[i]);
            if (b < 0x80) {
                ++i;
                continue;
            }
            char16_t c = GbkTable::Bad;
            if (GbkTable::isLead(b)) {
                if (i + 1 < f.size())
                    c = m_gbk.pair(b, uint8_t(f[i + 1]));
                i += 2;
                decodedBytes -= 2;
            } else {
                c = m_gbk.single(b);
                ++i;
                decodedBytes -= 1;
            }
            if (c == GbkTable::Bad)
                return false;
            decodedBytes += c < 0x80 ? 1 : 2;
        }
        return true;
    }

    std::string_view field(int n) const
    {
        return n <= m_count ? m_fields[std::size_t(n - 1)] : std::string_view();
    }

    // As the codec: blanks, a sign, the digits up to the first other character.
    bool integer(int n, int32_t &target) const
    {
        const std::string_view f = field(n);
        std::size_t i = 0;
        while (i < f.size() && (f[i] == ' ' || f[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < f.size() && (f[i] == '-' || f[i] == '+'))
            negative = f[i++] == '-';
        int64_t v = 0;
        for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
            v = v * 10 + (f[i] - '0');
            if (v > int64_t(std::numeric_limits<int32_t>::max()))
                return false;
        }
        target = int32_t(negative ? -v : v);
        return true;
    }

    int32_t flag(int n) const { return field(n) == "1" ? 1 : 0; }

    // Plain decimals ("12.5", "-3", " 7 ") and what is no number at all (0); exponents, a bare
    // point, a plus sign and long digit runs are left to the codec.
    bool decimal(int n, double &target) const
    {
        const std::string_view f = asciiTrimmed(field(n));
        std::size_t i = 0;
        if (i < f.size() && f[i] == '+')
            return false;
        if (i < f.size() && f[i] == '-')
            ++i;
        const auto digits = [&f, &i] {
            const std::size_t from = i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
            return i - from;
        };
        const std::size_t whole = digits();
        std::size_t fraction = 0;
        bool point = false;
        if (i < f.size() && f[i] == '.') {
            point = true;
            ++i;
            fraction = digits();
        }
        if (whole + fraction == 0) {
            target = 0;
            return true;
        }
        if (whole == 0 || (point && fraction == 0) || f.size() > 17)
            return false;
        if (i < f.size()) {
            if (f[i] == 'e' || f[i] == 'E')
                return false;
            target = 0;
            return true;
        }
        const auto r =
                std::from_chars(f.data(), f.data() + f.size(), target, std::chars_format::fixed);
        return r.ec == std::errc() && r.ptr == f.data() + f.size();
    }

    // An empty field is today; "yyyy-MM-dd hh:mm:ss" and "yyyy-MM-dd" are read here.
    bool date(int n, ScaleDateTime &target)
    {
        const std::string_view f = asciiTrimmed(field(n));
        if (f.empty()) {
            target = m_today;
            return true;
        }
        if (f.size() != 19 && f.size() != 10)
            return false;
        const auto at = [&f](std::size_t i, std::size_t digits, int &v) {
            v = 0;
            for (std::size_t k = i; k < i + digits; ++k) {
                if (f[k] < '0' || f[k] > '9')
                    return false;
                v = v * 10 + (f[k] - '0');
            }
            return true;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!at(0, 4, y) || f[4] != '-' || !at(5, 2, mo) || f[7] != '-' || !at(8, 2, d))
            return false;
        if (f.size() == 19
            && (f[10] != ' ' || !at(11, 2, h) || f[13] != ':' || !at(14, 2, mi) || f[16] != ':'
                || !at(17, 2, s)))
            return false;
        const int64_t key = (((((int64_t(y) * 13 + mo) * 32 + d) * 24 + h) * 60 + mi) * 60) + s;
        Slot &slot = m_dates[std::size_t((uint64_t(key) * 0x9E3779B97F4A7C15ULL) >> 56)];
        if (slot.key != key) {
            const QDate day(y, mo, d);
            const QTime time(h, mi, s);
            if (y < 1 || !day.isValid() || !time.isValid())
                return false;
            // The codec's date-time of the same reading, local time included.
            slot.key = key;
            slot.value = data::toScaleDateTime(QDateTime(day, time));
        }
        target = slot.value;
        return true;
    }

    void text(int n, std::u16string &target)
    {
        const std::string_view f = field(n);
        if ((m_wide >> n) & 1) {
            decodeField(f, m_gbk, m_decoded);
        } else {
            m_decoded.resize(f.size());
            std::copy(f.begin(), f.end(), m_decoded.begin());
        }
        unescapeTrimmed(QStringView(m_decoded.data(), qsizetype(m_decoded.size())), target);
    }

    struct Slot
    {
        int64_t key = -1;
        ScaleDateTime value;
    };

    const GbkTable &m_gbk;
    const ScaleDateTime m_today;
    std::array<std::string_view, exchange::StandardFieldCount> m_fields;
    int m_count = 0;
    uint64_t m_wide = 0; // the fields with characters other than ASCII
    std::u16string m_decoded;
    std::array<Slot, 256> m_dates;
};

// The PLU text's lines as records of the PLU data file the send command would write from the
// same rows (every row, no clearing block), packed into the blocks as they are read. Lines are
// split as the import of the PLU data files screen splits them (see forEachLine); most are read
// from their bytes, the others by the line codec.
int pluTextToBlocks(const QByteArray &bytes, int dotNum, std::vector<uint8_t> &blocks,
                    QString *error)
{
    const GbkTable &gbk = GbkTable::get();
    blocks.clear();
    // Two records a block, at most one record a line.
    const auto lines = std::size_t(std::count(bytes.cbegin(), bytes.cend(), '\n')) + 1;
    blocks.reserve((lines + 1) / 2 * DataBlockSize);
    DataBlockFile out;
    out.openBuffer(&blocks);
    BlockPacker packer(out, tableCodeValue(PluDownloadRecord::Code), PluDownloadRecord::Size,
                       PluDownloadRecord::PerBlock);
    const QDate today = QDate::currentDate();
    FastPluLine fast(gbk, today);
    PluRecord r;
    exchange::EscapedTexts texts;
    PluDownloadRecord p;
    std::u16string decoded;
    // A price that does not fit the record's field refuses the whole file, as the writer does;
    // a line that cannot be read anywhere in the file still comes first.
    QString refused;
    const auto scaled = [&](double price) {
        const std::optional<int32_t> v = ScaledPriceIfFits(price, dotNum);
        if (v)
            return *v;
        if (refused.isEmpty())
            refused = QStringLiteral("商品 %1 的价格 %2 超出秤的价格范围（%3 位小数），未下发！")
                              .arg(p.pluNr)
                              .arg(QString::fromStdString(data::priceText(price)))
                              .arg(dotNum);
        return 0;
    };
    int count = 0;
    int lineNo = 0;
    const char *const data = bytes.constData();
    const std::size_t size = std::size_t(bytes.size());
    std::size_t at = 0;
    while (at < size) {
        const void *const lf = std::memchr(data + at, '\n', size - at);
        const std::size_t end = lf ? std::size_t(static_cast<const char *>(lf) - data) : size;
        const std::size_t next = lf ? end + 1 : size;
        std::size_t len = end - at;
        if (len > 0 && data[at + len - 1] == '\r')
            --len;
        const std::string_view raw(data + at, len);
        const std::size_t rawLength = next - at;
        at = next;
        ++lineNo;
        if (std::all_of(raw.begin(), raw.end(),
                        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == 0x1A; }))
            continue;
        if (rawLength > std::size_t(exchange::MaxLineBytes))
            return fail(error,
                        QStringLiteral("line %1: %2 bytes, at most %3")
                                .arg(lineNo)
                                .arg(rawLength)
                                .arg(exchange::MaxLineBytes));
        double price1 = 0, price2 = 0, special = 0;
        if (!fast.read(raw, p, price1, price2, special)) {
            bool valid = true;
            decoded = text::gbkToUtf16(raw, &valid);
            if (!valid)
                return fail(error,
                            QStringLiteral("line %1: bytes that are not GBK text").arg(lineNo));
            const QStringView line(decoded.data(), qsizetype(decoded.size()));
            if (const auto e = exchange::parseStandardFields(line, r, texts, today))
                return fail(error, QStringLiteral("line %1: %2").arg(lineNo).arg(e->text()));
            if (!refused.isEmpty())
                continue;
            fillRecord(r, texts, p);
            price1 = r.UnitPrice1;
            price2 = r.UnitPrice2;
            special = r.SpecialPrice;
        }
        if (!refused.isEmpty())
            continue;
        p.unitPrice1 = scaled(price1);
        p.unitPrice2 = scaled(price2);
        p.specialPrice = scaled(special);
        if (refused.isEmpty())
            p.encode(packer.nextRecord());
        ++count;
    }
    if (count == 0)
        return fail(error, QStringLiteral("the PLU text holds no record"));
    if (!refused.isEmpty())
        return fail(error, QStringLiteral("writer result -4 ") + refused);
    if (!packer.flush() || !out.close())
        return fail(error, QStringLiteral("the data blocks could not be built"));
    return 0;
}

int extraTextToBlocks(const QByteArray &bytes, std::vector<uint8_t> &blocks, QString *error)
{
    blocks.clear();
    DataBlockFile out;
    out.openBuffer(&blocks);
    BlockPacker packer(out, tableCodeValue(ExtraTextRecord::Code), ExtraTextRecord::Size, 1);
    exchange::EtTextRecord et;
    std::array<std::u16string, 8> segments;
    int count = 0;
    const int r = forEachLine(bytes, error, [&](QStringView line) {
        auto e = exchange::parseEtLine(line, et);
        if (!e) {
            for (std::size_t k = 0; k < segments.size(); ++k)
                segments[k] = data::trimText(et.Texts[k]).toStdU16String();
            ExtraTextRecord{ et.Number, ExtraTextRecord::joinSegments(segments) }.encode(
                    packer.nextRecord());
            ++count;
        }
        return e;
    });
    if (r != 0)
        return r;
    if (count == 0)
        return fail(error, QStringLiteral("the extra-text text holds no record"));
    if (!packer.flush() || !out.close())
        return fail(error, QStringLiteral("the data blocks could not be built"));
    return 0;
}

} // namespace

QString escapeField(QString text)
{
    return exchange::escapeField(text);
}

std::optional<uint16_t> receivedRecordSize(uint16_t tableCode)
{
    switch (tableCode) {
    case 1204:
        return OperatorRecord::Size;
    case 1207:
        return PluDownloadRecord::Size;
    case 1208:
        return AiPluRecord::Size;
    case 1209:
        return ExtraTextRecord::Size;
    case 1214:
        return BarcodeFormatRecord::Size;
    case 1215:
        return TareRecord::Size;
    case 1216:
        return PresetKeyRecord::Size;
    case 1217:
        return LayoutGroupRecord::Size;
    case 1218:
        return LayoutKeyRecord::Size;
    case ImageCode:
        return 1;
    default:
        return std::nullopt;
    }
}

bool FramesToText(uint16_t tableCode, std::span<const ScaleFrame> frames, int dotNum,
                  QByteArray &out, QString *error)
{
    out.clear();
    const auto esc = [](const QString &s) { return escapeField(s); };
    switch (tableCode) {
    case ImageCode:
        for (const ScaleFrame &f : frames)
            out.append(reinterpret_cast<const char *>(f.records.data()),
                       qsizetype(f.records.size()));
        return true;
    case 1207: {
        std::vector<PluDownloadRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        // The standard PLU text as the import of the PLU data files screen reads it, in runs:
        // one code-page conversion for many lines.
        QString run;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            run += exchange::formatStandardLine(pluRecordOf(recs[i], dotNum));
            run += QLatin1String("\r\n");
            if (i % 512 == 511 || i + 1 == recs.size()) {
                const std::string g = text::utf16ToGbk(run.toStdU16String());
                out.append(g.data(), qsizetype(g.size()));
                run.clear();
            }
        }
        return true;
    }
    case 1204: {
        std::vector<OperatorRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const OperatorRecord &r : recs)
            out += fittedLine({ num(r.vendorNr), escapeNoQuote(fromU16(r.password)), QString() }, 2,
                              fromU16(r.name), esc, MasterLineLimit);
        return true;
    }
    case 1208: {
        std::vector<AiPluRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        const double scale = std::pow(10.0, dotNum >= 0 && dotNum <= 5 ? dotNum : 0);
        for (const AiPluRecord &r : recs) {
            QStringList f{ num(r.pluNr),
                           QString(),
                           QString::number(r.unitPrice / scale, 'f', 2),
                           num(r.pluType),
                           esc(fromU16(r.kvGroup)),
                           esc(fromU16(r.category)) };
            for (const AiPluRecord::Entry &e : r.entries)
                f << num(e.priority) << num(e.key) << esc(fromU16(e.keyName)) << num(e.frequency);
            f << QString(); // writers end the line with a comma
            out += fittedLine(f, 1, fromU16(r.name1), esc, RecognitionLineLimit);
        }
        return true;
    }
    case 1209: {
        std::vector<ExtraTextRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const ExtraTextRecord &r : recs) {
            // The extra-text text's own line, cut from the end of the texts when it would not
            // fit the loader's line.
            const auto line = [&](const QString &text) {
                exchange::EtTextRecord et;
                et.Number = r.etNr;
                const auto seg = ExtraTextRecord::splitSegments(text.toStdU16String());
                for (std::size_t k = 0; k < seg.size(); ++k)
                    et.Texts[k] = fromU16(seg[k]);
                return exchange::formatEtLine(et);
            };
            out += fittedLine({ QString() }, 0, fromU16(r.text), line, MasterLineLimit);
        }
        return true;
    }
    case 1214: {
        std::vector<BarcodeFormatRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const BarcodeFormatRecord &r : recs)
            out += fittedLine({ num(r.nr), num(r.type), num(r.articleShift), num(r.totalPriceShift),
                                num(r.qtyShift), num(r.netShift), num(r.priceShift), QString() },
                              7, fromU16(r.format), esc, MasterLineLimit);
        return true;
    }
    case 1215: {
        std::vector<TareRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        // The scale holds grams times ten; the text carries grams.
        for (const TareRecord &r : recs)
            out += gbkLine(num(r.tareNr) + QLatin1Char(',') + tenthsText(r.tareValue));
        return true;
    }
    case 1216: {
        std::vector<PresetKeyRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const PresetKeyRecord &r : recs) {
            const QString value = fromU16(r.keyValue);
            if (value.isEmpty())
                continue; // as the export: a key without a value is no key
            out += fittedLine({ num(r.layer), num(r.row), num(r.col), num(r.keyType),
                                escapeNoQuote(value), QString() },
                              5, fromU16(r.keyText), escapeNoQuote, KeyLineLimit);
        }
        return true;
    }
    case 1217: {
        std::vector<LayoutGroupRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const LayoutGroupRecord &r : recs)
            out += fittedLine({ num(r.groupNo), num(r.position), QString() }, 2, fromU16(r.name),
                              esc, LayoutLineLimit);
        return true;
    }
    case 1218: {
        std::vector<LayoutKeyRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const LayoutKeyRecord &r : recs)
            out += fittedLine({ num(r.runningNr), num(r.groupNo), num(r.subgroupNo),
                                num(r.position), num(r.keyKind), num(r.pluNr), QString() },
                              6, fromU16(r.text), esc, LayoutLineLimit);
        return true;
    }
    default:
        if (error)
            *error = QStringLiteral("table %1 is not received as text").arg(tableCode);
        return false;
    }
}

int TextFileToBlocks(uint16_t tableCode, const QString &file, int unitPriceDotNum,
                     std::vector<uint8_t> &blocks, QString *error)
{
    if (tableCode != 1207 && tableCode != 1209) {
        if (error)
            *error = QStringLiteral("table %1 has no exchange text").arg(tableCode);
        return 1;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1: %2").arg(file, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("%1: %2").arg(file, f.errorString()));
    return tableCode == 1207 ? pluTextToBlocks(bytes, unitPriceDotNum, blocks, error)
                             : extraTextToBlocks(bytes, blocks, error);
}

} // namespace transfer::link
