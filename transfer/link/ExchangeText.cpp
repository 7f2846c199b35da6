#include "transfer/link/ExchangeText.h"

#include "core/text/Gbk.h"
#include "transfer/data/DataFileWriters.h"
#include "transfer/data/RowSource.h"
#include "transfer/frame/Records.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace transfer {
namespace {

constexpr uint16_t ImageCode = 1999;

// The longest line, CR LF included, that each receiving parser reads as one line.
constexpr int PluLineLimit = 1299;
constexpr int MasterLineLimit = 1023; // operators, barcode formats, tares, extra texts
constexpr int RecognitionLineLimit = 1399;
constexpr int KeyLineLimit = 1023;
constexpr int LayoutLineLimit = 511;

QString num(int64_t v)
{
    return QString::number(v);
}

// A scaled price back to the plain decimal the texts carry: 1235 with 2 decimals is "12.35",
// 1250 is "12.5", 1200 is "12".
QString priceText(int32_t scaled, int decimals)
{
    if (decimals <= 0 || decimals > 5)
        return num(scaled);
    int64_t p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    const int64_t v = scaled;
    const int64_t a = v < 0 ? -v : v;
    QString s = (v < 0 ? QStringLiteral("-") : QString()) + num(a / p);
    int64_t frac = a % p;
    if (frac == 0)
        return s;
    QString f = QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
    while (f.endsWith(QLatin1Char('0')))
        f.chop(1);
    return s + QLatin1Char('.') + f;
}

QString dateText(const ScaleDateTime &d)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                             d.minute, d.second);
}

QString fromU16(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

QString escapeNoQuote(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("[<br>]"));
    text.replace(QLatin1Char('\r'), QLatin1String("[<br>]"));
    text.replace(QLatin1Char('\n'), QLatin1String("[<br>]"));
    text.replace(QLatin1Char(','), QLatin1String("[<2C>]"));
    return text;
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
    return transfer::trimText(fromU16(s));
}

// --- reading flag-0 texts ------------------------------------------------------------------

// The lines of a text file as a reader with a fixed buffer sees them: up to the line feed, at
// most maxBytes each (a longer line comes in pieces); CR LF pairs removed.
QStringList readLines(const QByteArray &bytes, int maxBytes, int skipUpTo)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        end = end < 0 ? bytes.size() : end + 1;
        if (end - pos > maxBytes)
            end = pos + maxBytes;
        const QByteArray raw = bytes.mid(pos, end - pos);
        pos = end;
        if (raw.size() <= skipUpTo)
            continue;
        const std::u16string u = text::gbkToUtf16(std::string_view(raw.constData(), std::size_t(raw.size())));
        lines << QString::fromStdU16String(u).remove(QLatin1String("\r\n"));
    }
    return lines;
}

QString field(const QStringList &fields, int n)
{
    return n >= 1 && n <= fields.size() ? fields.at(n - 1) : QString();
}

// The leading integer: blanks skipped, optional sign, digits; 0 when there are none.
int leadingInt(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        neg = s.at(i++) == QLatin1Char('-');
    int64_t v = 0;
    bool any = false;
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        v = v * 10 + (s.at(i++).unicode() - '0');
        any = true;
        if (v > int64_t(1) << 32)
            break;
    }
    if (!any)
        return 0;
    return static_cast<int>(static_cast<uint32_t>(neg ? -v : v));
}

QString unescape(QString s)
{
    static const QRegularExpression br(QStringLiteral("\\[<br>\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comma(QStringLiteral("\\[<2c>\\]"),
                                          QRegularExpression::CaseInsensitiveOption);
    s.replace(br, QStringLiteral("\r\n"));
    s.replace(comma, QStringLiteral(","));
    s.replace(QChar(u'\''), QChar(u'\u2019'));
    return s;
}

// A price field as the text PriceToScaled takes; a field that is no decimal number is 0.
QString decimalField(const QString &s)
{
    static const QRegularExpression dec(
            QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!dec.match(s).hasMatch())
        return QStringLiteral("0");
    // Exponents are spelled out so the price conversion sees a plain decimal.
    if (s.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return QString::number(s.toDouble(), 'f', 6);
    return s;
}

std::optional<QDateTime> dateField(const QString &s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return QDateTime(QDate::currentDate(), QTime(0, 0));
    for (const char *fmt : { "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm",
                             "yyyy-MM-dd", "yyyy/M/d H:mm:ss", "yyyy/M/d" }) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

int fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return 3;
}

int blocksFromWriter(const std::function<int(const QString &, QString *)> &write,
                     std::vector<uint8_t> &blocks, QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(error, QStringLiteral("no temporary folder"));
    const QString path = dir.filePath(QStringLiteral("send.bin"));
    QString werr;
    const int r = write(path, &werr);
    if (r != 0)
        return fail(error, QStringLiteral("writer result %1 %2").arg(r).arg(werr));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, f.errorString());
    const QByteArray b = f.readAll();
    blocks.assign(b.begin(), b.end());
    return 0;
}

int pluTextToBlocks(const QByteArray &bytes, int dotNum, std::vector<uint8_t> &blocks, QString *error)
{
    // The columns the PLU writer reads, in the order of the text's fields 1..40 and 42.
    static const QStringList columns = {
        QStringLiteral("PluNr"), QStringLiteral("EAN"), QStringLiteral("DepartmentNr"),
        QStringLiteral("GroupNr"), QStringLiteral("Name1"), QStringLiteral("UnitPrice1"),
        QStringLiteral("UnitPrice2"), QStringLiteral("LabelNr1"), QStringLiteral("LabelNr2"),
        QStringLiteral("LabelNr3"), QStringLiteral("Graphic1"), QStringLiteral("Graphic2"),
        QStringLiteral("Graphic3"), QStringLiteral("PluType"), QStringLiteral("FixWeight"),
        QStringLiteral("BarcodeNr"), QStringLiteral("TareNr"), QStringLiteral("CountUnit"),
        QStringLiteral("PrintPacketDateFlag"), QStringLiteral("PrintPacketDateType"),
        QStringLiteral("PrintPacketDateOffset"), QStringLiteral("PrintPacketDate"),
        QStringLiteral("PrintSellByDateFlag"), QStringLiteral("PrintSellByDateType"),
        QStringLiteral("PrintSellByDateOffset"), QStringLiteral("PrintSellByDate"),
        QStringLiteral("PrintUseByDateFlag"), QStringLiteral("PrintUseByDateType"),
        QStringLiteral("PrintUseByDateOffset"), QStringLiteral("PrintUseByDate"),
        QStringLiteral("ExtractTextNr"), QStringLiteral("NFNr"),
        QStringLiteral("SpecialPriceStartdate"), QStringLiteral("SpecialPriceenddate"),
        QStringLiteral("SpecialPrice"), QStringLiteral("ChangePriceFlag"),
        QStringLiteral("DiscountFlag"), QStringLiteral("SpecialPriceFlag"),
        QStringLiteral("TraceablityPrintFlag"), QStringLiteral("WeightUnitFlag"),
        QStringLiteral("Name2"),
    };
    enum Kind { Int, Text, Dec, Flag, Date };
    static const Kind kinds[42] = { Int,  Text, Int,  Int,  Text, Dec,  Dec,  Int, Int,  Int, Int,
                                    Int,  Int,  Flag, Int,  Int,  Int,  Text, Int, Int,  Int, Date,
                                    Int,  Int,  Int,  Date, Int,  Int,  Int,  Date, Int, Int, Date,
                                    Date, Dec,  Flag, Flag, Flag, Flag, Int,  Int,  Text };
    RecordRowSource rows(columns, {});
    int lineNo = 0;
    for (const QString &line : readLines(bytes, PluLineLimit, 2)) {
        ++lineNo;
        const QStringList fields = line.split(QLatin1Char(','));
        QVariantList row;
        for (int n = 1; n <= 42; ++n) {
            if (n == 41)
                continue; // ChangeUnitPriceType does not travel to scales
            const QString f = field(fields, n);
            switch (kinds[n - 1]) {
            case Int: row << leadingInt(f); break;
            case Text: row << unescape(f); break;
            case Dec: row << decimalField(f); break;
            case Flag: row << (f == QLatin1String("1") ? 1 : 0); break;
            case Date: {
                const auto dt = dateField(f);
                if (!dt)
                    return fail(error, QStringLiteral("line %1: field %2 is no date").arg(lineNo).arg(n));
                row << *dt;
                break;
            }
            }
        }
        rows.append(row);
    }
    if (rows.rowCount() == 0)
        return fail(error, QStringLiteral("the PLU text holds no record"));
    return blocksFromWriter(
            [&](const QString &path, QString *err) {
                return WritePluFile(rows, {}, path, 1, dotNum, err);
            },
            blocks, error);
}

int extraTextToBlocks(const QByteArray &bytes, std::vector<uint8_t> &blocks, QString *error)
{
    QStringList columns { QStringLiteral("ETNr") };
    for (int i = 1; i <= 8; ++i)
        columns << QStringLiteral("ETText%1").arg(i);
    static const QRegularExpression pr(QStringLiteral("\\[<pr>\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    RecordRowSource rows(columns, {});
    for (const QString &line : readLines(bytes, MasterLineLimit, 2)) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        QVariantList row { leadingInt(comma < 0 ? line : line.left(comma)) };
        const QStringList segments = comma < 0 ? QStringList() : line.mid(comma + 1).split(pr);
        for (int i = 0; i < 8; ++i)
            row << (i < segments.size() ? unescape(segments.at(i)) : QString());
        rows.append(row);
    }
    if (rows.rowCount() == 0)
        return fail(error, QStringLiteral("the extra-text text holds no record"));
    return blocksFromWriter(
            [&](const QString &path, QString *err) { return WriteExtraTextFile(rows, path, 1, err); },
            blocks, error);
}

} // namespace

QString escapeField(QString text)
{
    return escapeNoQuote(std::move(text)).replace(QChar(u'\''), QChar(u'\u2019'));
}

std::optional<uint16_t> receivedRecordSize(uint16_t tableCode)
{
    switch (tableCode) {
    case 1204: return OperatorRecord::Size;
    case 1207: return PluDownloadRecord::Size;
    case 1208: return AiPluRecord::Size;
    case 1209: return ExtraTextRecord::Size;
    case 1214: return BarcodeFormatRecord::Size;
    case 1215: return TareRecord::Size;
    case 1216: return PresetKeyRecord::Size;
    case 1217: return LayoutGroupRecord::Size;
    case 1218: return LayoutKeyRecord::Size;
    case ImageCode: return 1;
    default: return std::nullopt;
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
            out.append(reinterpret_cast<const char *>(f.records.data()), qsizetype(f.records.size()));
        return true;
    case 1207: {
        std::vector<PluDownloadRecord> recs;
        if (!decodeAll(frames, recs, error))
            return false;
        for (const PluDownloadRecord &p : recs) {
            QStringList f;
            f << num(p.pluNr) << esc(trimmed(p.ean)) << num(p.departmentNr) << num(p.groupNr)
              << esc(trimmed(p.name1)) << priceText(p.unitPrice1, dotNum)
              << priceText(p.unitPrice2, dotNum);
            for (int32_t v : p.labelNr)
                f << num(v);
            for (int32_t v : p.graphic)
                f << num(v);
            f << num(p.pluType) << num(p.fixWeight) << num(p.barcodeNr) << num(p.tareNr)
              << esc(trimmed(p.countUnit));
            for (const PluDateField *d : { &p.packetDate, &p.sellByDate, &p.useByDate })
                f << num(d->flag) << num(d->type) << num(d->offsetDays) << dateText(d->date);
            f << num(p.extractTextNr) << num(p.nfNr) << dateText(p.specialPriceStartDate)
              << dateText(p.specialPriceEndDate) << priceText(p.specialPrice, dotNum)
              << num(p.changePriceFlag) << num(p.discountFlag) << num(p.specialPriceFlag)
              << num(p.traceabilityPrintFlag) << num(p.weightUnitFlag)
              << QStringLiteral("0") // ChangeUnitPriceType is not kept by scales
              << QString();
            out += fittedLine(f, 41, trimmed(p.name2), esc, PluLineLimit);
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
            QStringList f { num(r.pluNr), QString(), QString::number(r.unitPrice / scale, 'f', 2),
                            num(r.pluType), esc(fromU16(r.kvGroup)), esc(fromU16(r.category)) };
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
            const auto joinEscaped = [&](const QString &text) {
                const auto seg = ExtraTextRecord::splitSegments(text.toStdU16String());
                QStringList parts;
                for (const std::u16string &s : seg)
                    parts << esc(fromU16(s));
                return parts.join(QLatin1String("[<pr>]"));
            };
            out += fittedLine({ num(r.etNr), QString() }, 1, fromU16(r.text), joinEscaped,
                              MasterLineLimit);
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
            out += gbkLine(num(r.tareNr) + QLatin1Char(',') + priceText(r.tareValue, 1));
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

} // namespace transfer
