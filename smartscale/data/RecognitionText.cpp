/*
 * Turns recognition text into records and records back into text. On the way in, looksUtf8 settles
 * the encoding of a whole text, splitPieces cuts its bytes, pieceText decodes one piece and
 * parseLine splits the result at its commas into a RecognitionRecord. On the way out, formatLine
 * writes the fields in the same order. recordFromValues fills the same record from a database row,
 * relying on the order of recordColumns. Bad numbers and absent fields become 0 or empty, so
 * parsing a line never fails; only pieceText reports undecodable bytes.
 */
#include "smartscale/data/RecognitionText.h"

#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace smartscale::data {

// The order is a contract: recordFromValues picks columns by position, six leading ones and then
// four for each slot, so a column moved here must move there too. The list is built once, on the
// first call.
const QStringList &recordColumns()
{
    static const QStringList columns = [] {
        QStringList c{ QStringLiteral("plunr"),     QStringLiteral("name1"),
                       QStringLiteral("unitprice"), QStringLiteral("plutype"),
                       QStringLiteral("kvgroup"),   QStringLiteral("category") };
        for (int n = 1; n <= SlotCount; ++n) {
            c << QStringLiteral("ai_key_prio%1").arg(n) << QStringLiteral("ai_key_key%1").arg(n)
              << QStringLiteral("ai_key_keyname%1").arg(n)
              << QStringLiteral("ai_key_keyfrq%1").arg(n);
        }
        return c;
    }();
    return columns;
}

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isBlankOrControl(QChar c)
{
    // Only code units up to U+0020 count, so a full-width space (U+3000) at the end of a name
    // survives trimming.
    return c.unicode() <= 0x20;
}

QStringView trimControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b]))
        ++b;
    while (e > b && isBlankOrControl(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

int valInteger(QStringView field)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    bool negative = false;
    // Blanks are skipped only before the sign, so "- 5" finds no digit and reads as 0.
    if (i < n && (field[i] == u'+' || field[i] == u'-')) {
        negative = field[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && field[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && field[i] == u'0' && (field[i + 1] == u'x' || field[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    const int base = hex ? 16 : 10;
    // Hexadecimal runs to 32 bits and wraps into the sign ($FFFFFFFF is -1), as Val does.
    const quint64 limit = hex ? 0xFFFFFFFFull : quint64(std::numeric_limits<int>::max()) + 1;
    quint64 value = 0;
    int digits = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(field[i]);
        // hexDigit also accepts letters in a decimal number; the base check ends the number there,
        // so "12A" reads as 12.
        if (d < 0 || d >= base)
            break;
        value = value * quint64(base) + quint64(d);
        // Checked after every digit, so value never exceeds 32 bits before the next multiplication
        // and the 64-bit product cannot overflow.
        if (value > limit)
            return 0;
        ++digits;
    }
    if (digits == 0)
        return 0;
    if (hex) {
        const auto v = qint32(quint32(value));
        // Negated in 64 bits because the lowest int has no positive counterpart. "-$FFFFFFFF"
        // gives 1.
        return negative ? int(-qint64(v)) : v;
    }
    // The limit lets 2147483648 through for the sake of "-2147483648"; without the minus sign it
    // is out of range and gives 0.
    if (!negative && value > quint64(std::numeric_limits<int>::max()))
        return 0;
    return negative ? int(-qint64(value)) : int(value);
}

double priceValue(QStringView field)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(trimControls(field), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString textValue(QStringView field)
{
    // Unescaping comes first, so an escaped line break at either end of the text is trimmed away
    // as well.
    const QString s = exchange::unescapeField(field, true);
    return trimControls(s).toString();
}

QList<QByteArray> splitPieces(const QByteArray &data)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    const qsizetype size = data.size();
    while (start < size) {
        qsizetype end = start;
        const qsizetype stop = std::min(size, start + MaxPieceBytes);
        while (end < stop && data[end] != '\n')
            ++end;
        // Stopping short of the limit means a line feed was found. After exactly 1399 bytes
        // without one, the line feed starts the next piece and, if alone there, is dropped as too
        // short.
        if (end < stop)
            ++end; // the line feed belongs to the piece
        QByteArray piece = data.mid(start, end - start);
        // Advanced before the cut at a NUL, so the bytes behind the NUL are skipped rather than
        // read as another piece.
        start = end;
        const qsizetype nul = piece.indexOf('\0');
        if (nul >= 0)
            piece.truncate(nul);
        // Measured after the NUL cut; an empty line of CR LF is 2 bytes and drops out here.
        if (piece.size() > 2)
            pieces.append(piece);
    }
    return pieces;
}

// text is filled in even when the result is false.
bool pieceText(const QByteArray &piece, bool utf8, QString &text)
{
    bool valid = true;
    if (utf8) {
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(piece);
        valid = !decode.hasError();
    } else {
        const std::u16string t =
                text::gbkToUtf16(std::string_view(piece.constData(), size_t(piece.size())), &valid);
        text = QString::fromStdU16String(t);
    }
    text.remove(QStringLiteral("\r\n"));
    return valid;
}

bool looksUtf8(const QByteArray &data, QByteArray *body)
{
    if (data.startsWith("\xEF\xBB\xBF")) {
        if (body)
            *body = data.mid(3);
        return true;
    }
    // The body is set whatever the answer, so it can be used for GBK text too.
    if (body)
        *body = data;
    bool ascii = true;
    for (char c : data) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII reads the same in both codes, so it does not count as UTF-8.
    if (ascii)
        return false;
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString ignored = decode(data);
    Q_UNUSED(ignored);
    return !decode.hasError();
}

RecognitionRecord parseLine(QStringView line)
{
    // Splitting at every comma is right only because commas inside texts are still escaped here;
    // textValue restores them afterwards.
    const QList<QStringView> f = line.split(u',');
    const auto field = [&f](int n) { return n <= f.size() ? f[n - 1] : QStringView(); };
    RecognitionRecord r;
    r.pluNr = valInteger(field(1));
    r.name1 = textValue(field(2));
    r.unitPrice = priceValue(field(3));
    r.pluType = valInteger(field(4));
    r.kvGroup = textValue(field(5));
    r.category = textValue(field(6));
    for (int k = 0; k < SlotCount; ++k) {
        RecognitionSlot &s = r.entries[size_t(k)];
        // Field numbers count from 1: slot 0 takes fields 7 to 10, slot 9 fields 43 to 46.
        const int first = 7 + 4 * k;
        s.priority = valInteger(field(first));
        s.key = valInteger(field(first + 1));
        s.keyName = textValue(field(first + 2));
        s.frequency = valInteger(field(first + 3));
    }
    return r;
}

QString formatLine(const RecognitionRecord &r)
{
    QString s;
    s.reserve(256);
    const auto num = [&s](int v) {
        s += QString::number(v);
        s += u',';
    };
    const auto txt = [&s](const QString &t) {
        // Escaping keeps a comma in a name from shifting all later fields when the line is read
        // back.
        s += exchange::escapeField(t);
        s += u',';
    };
    num(r.pluNr);
    txt(r.name1);
    // Two decimals with a point whatever the computer's number format.
    s += QString::number(r.unitPrice, 'f', 2);
    s += u',';
    num(r.pluType);
    txt(r.kvGroup);
    txt(r.category);
    for (const RecognitionSlot &slot : r.entries) {
        num(slot.priority);
        num(slot.key);
        txt(slot.keyName);
        num(slot.frequency);
    }
    return s;
}

RecognitionRecord recordFromValues(const std::function<QVariant(const QString &column)> &value)
{
    const QStringList &c = recordColumns();
    RecognitionRecord r;
    r.pluNr = value(c[0]).toInt();
    r.name1 = value(c[1]).toString();
    r.unitPrice = value(c[2]).toDouble();
    r.pluType = value(c[3]).toInt();
    r.kvGroup = value(c[4]).toString();
    r.category = value(c[5]).toString();
    for (int k = 0; k < SlotCount; ++k) {
        RecognitionSlot &s = r.entries[size_t(k)];
        // Counts from 0, unlike the field numbers in parseLine: slot 0 starts at column 6, slot 9
        // at 42.
        const int first = 6 + 4 * k;
        s.priority = value(c[first]).toInt();
        s.key = value(c[first + 1]).toInt();
        s.keyName = value(c[first + 2]).toString();
        s.frequency = value(c[first + 3]).toInt();
    }
    return r;
}

} // namespace smartscale::data
