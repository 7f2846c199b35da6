/*
 * Turns received table texts into database rows, driven by a small description of each table: its
 * name, a length threshold and its columns with the kind of value each holds. The bytes are split
 * into lines, each line is decoded from GBK, and its comma-separated fields are converted by kind.
 * DecodeReceivedFile then updates or inserts one row per line, with the first column of the
 * description as the key. All lines share one transaction, but each has its own savepoint, so a
 * bad line is counted and left out while the others are kept. The splitting and decoding steps
 * also serve the extra-text import.
 */
#include "recorddata/data/ReceivedText.h"

#include "core/base/SecretStore.h"
#include "core/base/Tokens.h"
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"

#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <limits>

namespace recorddata::data {

// Each entry holds the text without its line end and the length with it. "ab", CR LF, CR gives
// "ab" with length 4 and an empty text with length 1. A last line without an end is kept, and a
// closing line end adds no extra entry. The views point into data, which must outlive them.
std::vector<ReceivedLine> splitReceivedLines(std::string_view data)
{
    std::vector<ReceivedLine> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = start;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        std::size_t next = end;
        // CR LF is taken as one end of two bytes. The bounds test comes first, so a CR as the very
        // last byte reads nothing beyond the data.
        if (next < data.size())
            next += (data[next] == '\r' && next + 1 < data.size() && data[next + 1] == '\n') ? 2u
                                                                                             : 1u;
        lines.push_back({ data.substr(start, end - start), next - start });
        start = next;
    }
    return lines;
}

// Both limits compare the length including the line end. With threshold 2 a bare CR LF is skipped,
// while "1" and CR LF, 3 bytes, is decoded. Use text only when the state is Text.
LineState decodeReceivedLine(const ReceivedLine &line, std::size_t threshold, std::u16string &text)
{
    text.clear();
    if (line.length <= threshold)
        return LineState::Skip;
    if (line.length > MaxReceivedLineBytes)
        return LineState::Bad;
    bool valid = true;
    text = text::gbkToUtf16(line.bytes, &valid);
    return valid ? LineState::Text : LineState::Bad;
}

// Built once at the first call, so the reference stays valid. The first field listed is the key by
// which DecodeReceivedFile finds an existing row.
const ReceivedTable &TareTable()
{
    static const ReceivedTable t{
        "tareinfo", 2, { { "tarenr", FieldKind::Number }, { "tarevalue", FieldKind::RoundedUp } }
    };
    return t;
}

// The threshold of 4 drops a line of three empty fields: two commas and CR LF are 4 bytes.
const ReceivedTable &VendorTable()
{
    static const ReceivedTable t{ "vendorinfo",
                                  4,
                                  { { "vendornr", FieldKind::Number },
                                    { "vendorpwd", FieldKind::Pin },
                                    { "vendorname", FieldKind::Text } } };
    return t;
}

// The column order is the field order in the line. Eight empty fields make seven commas and CR LF,
// 9 bytes, and are skipped.
const ReceivedTable &BarcodeTable()
{
    static const ReceivedTable t{ "barcodeinfo",
                                  14,
                                  { { "nr", FieldKind::Number },
                                    { "type", FieldKind::Number },
                                    { "articleshift", FieldKind::Number },
                                    { "totalpriceshift", FieldKind::Number },
                                    { "qtyshift", FieldKind::Number },
                                    { "netshift", FieldKind::Number },
                                    { "priceshift", FieldKind::Number },
                                    { "barcodefmt", FieldKind::Text } } };
    return t;
}

namespace {

// " 7 " gives 7; "3.5", "12a", an empty field or a number beyond int gives 0. A key that cannot be
// read thus becomes record 0.
int wholeNumber(const QString &field)
{
    bool ok = false;
    const int n = field.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Rounds towards positive infinity: 12.1 becomes 13 and -1.5 becomes -1. The C number format is
// tried first, then the default locale's.
int roundedUp(const QString &field)
{
    const QString t = field.trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return 0;
    const double up = std::ceil(v);
    // Checked before the cast, because converting a double outside int's range is undefined
    // behaviour.
    if (up > double(std::numeric_limits<int>::max())
        || up < double(std::numeric_limits<int>::min()))
        return 0;
    return int(up);
}

// A text never goes to a statement as NULL: a field that is empty or missing is an empty text.
QString textOf(QString text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The value of one field, or an invalid value when it cannot be stored. Field n is the n-th
// comma-separated piece, empty when the line has fewer (a last field left empty included).
QVariant fieldValue(const QString &line, int n, FieldKind kind, QString *error)
{
    const QString field = GetCommaToken(line, n);
    switch (kind) {
    case FieldKind::Number:
        return wholeNumber(field);
    case FieldKind::RoundedUp:
        return roundedUp(field);
    case FieldKind::Text:
        return textOf(exchange::unescapeField(field, true));
    case FieldKind::Pin: {
        const QString pin = exchange::unescapeField(field, false);
        // An empty PIN is stored as an empty text and is not passed to the secret store.
        if (pin.isEmpty())
            return textOf(pin);
        const QString sealed = SecretStore::protect(pin);
        if (sealed.isEmpty()) {
            *error = QStringLiteral("the PIN could not be protected");
            // The caller sees the error and drops the line, so the PIN is never stored in plain
            // form.
            return {};
        }
        return sealed;
    }
    }
    return {};
}

} // namespace

// A file that cannot be opened returns before the transaction starts, so the table is not cleared
// even with clearFirst.
DecodeResult DecodeReceivedFile(QSqlDatabase db, const QString &path, const ReceivedTable &table,
                                bool clearFirst)
{
    DecodeResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray data = file.readAll();
    file.close();
    // Counts every failure but keeps only the first message.
    const auto fail = [&result](const QString &why) {
        ++result.failed;
        if (result.error.isEmpty())
            result.error = why;
    };

    // Table and column names cannot be bound as parameters, so they are written into the SQL. They
    // come from the table description, never from the received file.
    const QString name = QLatin1String(table.table);
    const QString key = QLatin1String(table.fields.front().column);
    QStringList columns, marks, sets;
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        columns << QLatin1String(table.fields[i].column);
        marks << QStringLiteral("?");
        if (i > 0)
            sets << QLatin1String(table.fields[i].column) + QStringLiteral(" = ?");
    }
    const QString insertSql = QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(name, columns.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", ")));
    // For tareinfo this is "update tareinfo set tarevalue = ? where tarenr = ?". The description
    // needs at least one column besides the key, or the set list would be empty.
    const QString updateSql = QStringLiteral("update %1 set %2 where %3 = ?")
                                      .arg(name, sets.join(QStringLiteral(", ")), key);
    const QString findSql = QStringLiteral("select 1 from %1 where %2 = ?").arg(name, key);

    if (!db.transaction()) {
        fail(db.lastError().text());
        return result;
    }
    QSqlQuery q(db);
    if (clearFirst && !q.exec(QStringLiteral("delete from %1").arg(name))) {
        fail(q.lastError().text());
        db.rollback();
        return result;
    }
    const std::string_view bytes(data.constData(), std::size_t(data.size()));
    std::u16string text;
    for (const ReceivedLine &line : splitReceivedLines(bytes)) {
        const LineState state = decodeReceivedLine(line, table.threshold, text);
        if (state == LineState::Skip)
            continue;
        if (state == LineState::Bad) {
            fail(QStringLiteral("a line is too long or not GBK"));
            continue;
        }
        const QString lineText = QString::fromStdU16String(text);
        QVariantList values;
        QString error;
        // Fields are numbered from 1. The loop stops at the first field that cannot be stored, and
        // the line is then dropped before a savepoint is opened.
        for (std::size_t i = 0; i < table.fields.size() && error.isEmpty(); ++i)
            values << fieldValue(lineText, int(i) + 1, table.fields[i].kind, &error);
        if (!error.isEmpty()) {
            fail(error);
            continue;
        }
        bool exists = false;
        if (!q.exec(QStringLiteral("savepoint received_line"))) {
            fail(q.lastError().text());
            continue;
        }
        bool done = true;
        // The lookup sees rows written earlier in this transaction, so a key that comes twice in
        // the file updates its own row. After clearing there is no lookup and each line is
        // inserted.
        if (!clearFirst) {
            q.prepare(findSql);
            q.addBindValue(values.front());
            done = q.exec();
            exists = done && q.next();
        }
        if (done) {
            if (exists) {
                q.prepare(updateSql);
                // The marks of updateSql stand in this order: the other columns first, the key
                // last.
                for (qsizetype i = 1; i < values.size(); ++i)
                    q.addBindValue(values[i]);
                q.addBindValue(values.front());
            } else {
                q.prepare(insertSql);
                for (const QVariant &v : std::as_const(values))
                    q.addBindValue(v);
            }
            done = q.exec();
        }
        if (!done) {
            // The message is taken before the rollback, which runs on the same query and replaces
            // its error.
            fail(q.lastError().text());
            q.exec(QStringLiteral("rollback to savepoint received_line"));
            continue;
        }
        q.exec(QStringLiteral("release savepoint received_line"));
        ++result.stored;
    }
    // Commits even when some lines failed; the rows of the good ones stay.
    if (!db.commit()) {
        fail(db.lastError().text());
        db.rollback();
        result.stored = 0;
    }
    return result;
}

bool DecodeTareFile(QSqlDatabase db, const QString &path, bool clearFirst)
{
    return DecodeReceivedFile(db, path, TareTable(), clearFirst).ok();
}

bool DecodeVendorFile(QSqlDatabase db, const QString &path, bool clearFirst)
{
    return DecodeReceivedFile(db, path, VendorTable(), clearFirst).ok();
}

bool DecodeBarcodeFile(QSqlDatabase db, const QString &path, bool clearFirst)
{
    return DecodeReceivedFile(db, path, BarcodeTable(), clearFirst).ok();
}

} // namespace recorddata::data
