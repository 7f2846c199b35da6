#include "layouts/data/PresetKeyText.h"
#include "layouts/data/BoundQuery.h"

#include "core/base/SafeSave.h"
#include "core/base/Tokens.h"
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <limits>

namespace layouts::data {

namespace {

// A number field: a whole number with blanks around it and an optional sign allowed; empty
// (or only blanks) reads as 0. Anything else (letters, a fraction, a number beyond int) is
// refused, so that a damaged file is not stored as zeros.
std::optional<int> numberField(QStringView field)
{
    field = field.trimmed();
    if (field.isEmpty())
        return 0;
    qsizetype i = 0;
    const bool negative = field[0] == u'-';
    if (negative || field[0] == u'+')
        ++i;
    if (i == field.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < field.size(); ++i) {
        const char16_t c = field[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c - u'0');
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

// An empty text, never NULL: the text columns hold no NULLs.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

KeyDefaults DefaultsFor(int keyType)
{
    switch (keyType) {
    case 2:
        return { 0, QStringLiteral("操作员"), QString(), 9 };
    case 3:
        return { 0, QStringLiteral("皮重"), QStringLiteral("g"), 9 };
    case 4:
        return { 1, QStringLiteral("折扣"), QStringLiteral("%"), 9 };
    default:
        return { 2, QString(), QString(), 9 };
    }
}

std::optional<KeyLine> ParseKeyLine(const QByteArray &line, int layerNum, bool *skip,
                                    QString *reason)
{
    *skip = false;
    *skip = false;
    bool valid = true;
    const std::u16string wide = text::gbkToUtf16(
            std::string_view(line.constData(), static_cast<std::size_t>(line.size())), &valid);
    if (!valid) {
        *reason = QStringLiteral("not GBK text");
        return std::nullopt;
    }
    return ParseKeyText(QString::fromStdU16String(wide), layerNum, skip, reason);
}

std::optional<KeyLine> ParseKeyText(const QString &s, int layerNum, bool *skip, QString *reason)
{
    *skip = false;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> n = numberField(GetCommaToken(s, i + 1));
        if (!n) {
            *reason = QStringLiteral("field %1 is not a whole number").arg(i + 1);
            return std::nullopt;
        }
        numbers[i] = *n;
    }
    KeyLine key;
    key.layer = numbers[0] + 1;
    key.row = numbers[1];
    key.col = numbers[2];
    key.keyType = numbers[3];
    key.value = exchange::unescapeField(GetCommaToken(s, 5));
    key.desc = exchange::unescapeField(GetCommaToken(s, 6));
    *skip = (numbers[0] != 0 && numbers[0] != 1) || (key.layer == 2 && layerNum == 1) || key.row < 1
            || key.row > TextRows || key.col < 1 || key.col > TextCols
            || (key.keyType == 0 && (key.value.isEmpty() || key.value == QLatin1String("0")));
    return key;
}

QByteArray FormatKeyLine(const KeyLine &key)
{
    // Apostrophes stay as they are: the stored texts already hold U+2019.
    const QString line = QStringLiteral("%1,%2,%3,%4,%5,%6\r\n")
                                 .arg(key.layer - 1)
                                 .arg(key.row)
                                 .arg(key.col)
                                 .arg(key.keyType)
                                 .arg(exchange::escapeField(key.value, true, false),
                                      exchange::escapeField(key.desc, true, false));
    const std::string bytes = text::utf16ToGbk(line.toStdU16String());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {

// The places a text can name: two layers of the largest keyboard.
constexpr int Places = 2 * TextRows * TextCols;

int placeOf(const KeyLine &key)
{
    return ((key.layer - 1) * TextRows + key.row - 1) * TextCols + key.col - 1;
}

// Walks the lines of a text read whole: counts skipped and refused lines into result (refused
// ones named) and hands every key line to onKey with its line number. False when stop said so.
template <class OnKey>
bool walkLines(const QByteArray &bytes, const text::ImportCodingChoice &coding, int layerNum,
               const std::function<bool()> &stop, DecodeResult &result, OnKey onKey)
{
    const bool utf8 = coding.coding == text::ImportCoding::Utf8;
    qsizetype start = qsizetype(coding.bomLength);
    for (int lineNo = 1; start < bytes.size(); ++lineNo) {
        if (stop && lineNo % StopCheckLines == 1 && stop())
            return false;
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        QByteArray line = bytes.mid(start, end - start);
        start = end;
        const auto refuse = [&](const QString &reason) {
            ++result.failed;
            result.errors << QStringLiteral("line %1: %2").arg(lineNo).arg(reason);
        };
        const qsizetype lineEnd = line.endsWith("\r\n") ? 2 : line.endsWith('\n') ? 1 : 0;
        // Another program's file: a line ended by LF alone is read like one ended by CR LF.
        line.chop(lineEnd);
        // The text of the line; its length is measured as the GBK bytes it stands for, so a
        // UTF-8 file is read as its GBK twin would be.
        QString decoded;
        qsizetype length = line.size() + lineEnd;
        if (utf8) {
            bool valid = true;
            decoded = QString::fromStdU16String(text::importLineToUtf16(
                    std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
                    coding.coding, &valid));
            if (!valid) {
                refuse(QStringLiteral("not UTF-8 text"));
                continue;
            }
            length = exchange::gbkByteLength(decoded) + lineEnd;
        }
        if (length > MaxLineBytes) {
            refuse(QStringLiteral("longer than %1 bytes").arg(MaxLineBytes));
            continue;
        }
        if (length - lineEnd + 2 <= 6) {
            ++result.skipped;
            continue;
        }
        bool skip = false;
        QString reason;
        std::optional<KeyLine> key = utf8 ? ParseKeyText(decoded, layerNum, &skip, &reason)
                                          : ParseKeyLine(line, layerNum, &skip, &reason);
        if (!key) {
            refuse(reason);
            continue;
        }
        if (skip) {
            ++result.skipped;
            continue;
        }
        onKey(lineNo, std::move(*key));
    }
    return true;
}

// The names of the PLU numbers, from any data file (the first row found); numbers without a
// row, and all of them after a failed read, are left out.
QHash<qlonglong, QString> pluNames(QSqlDatabase db, const QList<qlonglong> &numbers)
{
    QHash<qlonglong, QString> names;
    if (numbers.isEmpty())
        return names;
    QStringList list;
    for (const qlonglong n : numbers)
        list << QString::number(n);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select plunr, name1 from pluinfo where plunr = any (?::bigint[])"));
    q.addBindValue(QStringLiteral("{%1}").arg(list.join(u',')));
    if (!q.exec())
        return names;
    while (q.next()) {
        const qlonglong nr = q.value(0).toLongLong();
        if (!names.contains(nr))
            names.insert(nr, q.value(1).toString());
    }
    return names;
}

qlonglong pluNumberOf(const KeyLine &key)
{
    if (key.keyType != 0 || !key.desc.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong nr = key.value.toLongLong(&ok);
    return ok && nr > 0 ? nr : 0;
}

// The keys in one statement: added (insert-only), or in merge mode put over the key at their
// place where there is one and added where there is none.
bool storeKeys(QSqlDatabase db, DecodeMode mode, qint64 fileNr, const std::vector<KeyLine> &keys,
               QSqlError *error)
{
    QStringList rows;
    QVariantList values;
    const bool merge = mode == DecodeMode::Merge;
    for (const KeyLine &key : keys) {
        KeyDefaults d = DefaultsFor(key.keyType);
        if (merge) {
            rows << QStringLiteral("(?::integer, ?::integer, ?::integer, ?::integer, ?::text,"
                                   " ?::text, ?::integer, ?::text, ?::text, ?::integer)");
        } else {
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values << fileNr;
        }
        values << key.layer << key.row << key.col << key.keyType << text(key.value)
               << text(key.desc) << d.showType << text(d.prefix) << text(d.suffix) << d.fontSize;
    }
    const QString columns = QStringLiteral("layer, row, col, keytype, keyvalue, keydesc, showtype,"
                                           " prefixdesc, suffixdesc, fontsize");
    QString sql;
    if (merge) {
        sql = QStringLiteral("with v (%1) as (values %2),"
                             " u as (update presetkeyinfo t set keytype = v.keytype,"
                             " keyvalue = v.keyvalue, keydesc = v.keydesc, showtype = v.showtype,"
                             " prefixdesc = v.prefixdesc, suffixdesc = v.suffixdesc,"
                             " fontsize = v.fontsize from v where t.presetkeyfilenr = ?"
                             " and t.layer = v.layer and t.row = v.row and t.col = v.col"
                             " returning t.layer, t.row, t.col)"
                             " insert into presetkeyinfo (presetkeyfilenr, %1)"
                             " select ?, v.* from v where not exists (select 1 from u"
                             " where u.layer = v.layer and u.row = v.row and u.col = v.col)")
                      .arg(columns, rows.join(QStringLiteral(", ")));
        values << fileNr << fileNr;
    } else {
        sql = QStringLiteral("insert into presetkeyinfo (presetkeyfilenr, %1) values %2")
                      .arg(columns, rows.join(QStringLiteral(", ")));
    }
    return runBound(db, sql, values, error);
}

bool exec(QSqlDatabase db, const QString &sql, QSqlError *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError();
    return false;
}

} // namespace

DecodeResult DecodePresetKeyFile(QSqlDatabase db, const QString &path, DecodeMode mode,
                                 qint64 fileNr, int layerNum, bool clearFirst, TextOrigin origin,
                                 const std::function<bool()> &stop)
{
    DecodeResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Read whole before anything changes: a file that fails half-way changes nothing.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return result;
    file.close();
    result.opened = true;
    text::ImportCodingChoice coding;
    if (origin == TextOrigin::Imported)
        coding = text::chooseImportCoding(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));

    // The text first, without the database: the last key line of each place.
    std::array<std::optional<KeyLine>, Places> last;
    if (!walkLines(bytes, coding, layerNum, stop, result, [&](int, KeyLine key) {
            ++result.stored;
            const int place = placeOf(key);
            last[size_t(place)] = std::move(key);
        })) {
        result = DecodeResult();
        result.opened = true;
        result.stopped = true;
        return result;
    }
    if (result.stored == 0) {
        // Nothing to store: the old keys stay.
        result.ok = result.failed == 0;
        return result;
    }
    std::vector<KeyLine> keys;
    QList<qlonglong> numbers;
    for (std::optional<KeyLine> &key : last) {
        if (!key)
            continue;
        if (const qlonglong nr = pluNumberOf(*key))
            numbers << nr;
        keys.push_back(std::move(*key));
    }
    QHash<qlonglong, QString> names = pluNames(db, numbers);
    const auto name = [&names](KeyLine &key) {
        if (const qlonglong nr = pluNumberOf(key))
            key.desc = names.value(nr);
    };
    for (KeyLine &key : keys)
        name(key);

    QSqlError error;
    const auto fail = [&](const QSqlError &e) {
        db.rollback();
        result.errors << e.text();
        result.stored = 0;
        result.ok = false;
        return result;
    };
    if (!db.transaction()) {
        result.stored = 0;
        result.errors << db.lastError().text();
        return result;
    }
    if (clearFirst
        && !runBound(db, QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"),
                     { fileNr }, &error))
        return fail(error);
    if (!exec(db, QStringLiteral("savepoint keylines"), &error))
        return fail(error);
    if (storeKeys(db, mode, fileNr, keys, &error)) {
        if (!exec(db, QStringLiteral("release savepoint keylines"), &error))
            return fail(error);
    } else {
        if (!exec(db, QStringLiteral("rollback to savepoint keylines"), &error))
            return fail(error);
        const auto stopped = [&] {
            db.rollback();
            result = DecodeResult();
            result.opened = true;
            result.stopped = true;
            return result;
        };
        // The database refused a key. The different keys of the text are tried (added and
        // undone at once, a run at a time, alone only in a run that is refused) to learn which
        // lines it refuses and why; the keys of the last lines it takes at each place are then
        // stored together.
        const auto fieldsOf = [](const KeyLine &key) {
            return QStringList{ QString::number(placeOf(key)), QString::number(key.keyType),
                                key.value, key.desc }
                    .join(QChar(0));
        };
        QHash<QString, qsizetype> seen; // a key, its fields joined, to its place in tried
        std::vector<KeyLine> tried;
        result = DecodeResult();
        if (!walkLines(bytes, coding, layerNum, stop, result, [&](int, KeyLine key) {
                const QString fields = fieldsOf(key);
                if (seen.contains(fields))
                    return;
                seen.insert(fields, qsizetype(tried.size()));
                tried.push_back(std::move(key));
            }))
            return stopped();
        bool broken = false;
        const auto nameOf = [&](KeyLine &key) {
            if (const qlonglong nr = pluNumberOf(key)) {
                if (!names.contains(nr))
                    names.insert(nr, pluNames(db, { nr }).value(nr));
                key.desc = names.value(nr);
            }
        };
        // Why each tried key was refused; empty when it was taken.
        std::vector<QString> refusals(tried.size());
        const auto attempt = [&](qsizetype from, qsizetype count, QSqlError *why) {
            if (!exec(db, QStringLiteral("savepoint keyline"), &error))
                return broken = true, false;
            std::vector<KeyLine> run(tried.begin() + from, tried.begin() + from + count);
            for (KeyLine &key : run)
                nameOf(key);
            const bool ok = storeKeys(db, DecodeMode::InsertOnly, fileNr, run, why);
            if (!exec(db, QStringLiteral("rollback to savepoint keyline"), &error))
                return broken = true, false;
            return ok;
        };
        // A refused run is halved until the keys it refuses are found alone.
        const std::function<void(qsizetype, qsizetype)> tryRun = [&](qsizetype from,
                                                                     qsizetype count) {
            QSqlError why;
            if (broken || attempt(from, count, &why) || broken)
                return;
            if (count == 1) {
                refusals[size_t(from)] = why.text();
                return;
            }
            tryRun(from, count / 2);
            tryRun(from + count / 2, count - count / 2);
        };
        constexpr qsizetype Run = 64;
        for (qsizetype from = 0; !broken && from < qsizetype(tried.size()); from += Run) {
            if (stop && stop())
                return stopped();
            tryRun(from, std::min(Run, qsizetype(tried.size()) - from));
        }
        if (broken)
            return fail(error);
        result = DecodeResult();
        result.opened = true;
        std::array<std::optional<KeyLine>, Places> taken;
        const bool read =
                walkLines(bytes, coding, layerNum, stop, result, [&](int lineNo, KeyLine key) {
                    const QString &why = refusals[size_t(seen.value(fieldsOf(key)))];
                    if (!why.isEmpty()) {
                        ++result.failed;
                        result.errors << QStringLiteral("line %1: %2").arg(lineNo).arg(why);
                        return;
                    }
                    nameOf(key);
                    ++result.stored;
                    const int place = placeOf(key);
                    taken[size_t(place)] = std::move(key);
                });
        if (broken)
            return fail(error);
        if (!read)
            return stopped();
        if (result.stored == 0) {
            // Nothing stored: the old keys stay (a clear is undone with the rest).
            db.rollback();
            return result;
        }
        keys.clear();
        for (std::optional<KeyLine> &key : taken)
            if (key)
                keys.push_back(std::move(*key));
        if (!exec(db, QStringLiteral("savepoint keylines"), &error))
            return fail(error);
        if (storeKeys(db, mode, fileNr, keys, &error)) {
            if (!exec(db, QStringLiteral("release savepoint keylines"), &error))
                return fail(error);
        } else {
            // Refused as a whole although each key was taken alone (a rule on changing a key
            // rather than adding one): every line in turn, each undone alone when refused.
            if (!exec(db, QStringLiteral("rollback to savepoint keylines"), &error))
                return fail(error);
            result = DecodeResult();
            result.opened = true;
            const bool again =
                    walkLines(bytes, coding, layerNum, stop, result, [&](int lineNo, KeyLine key) {
                        if (broken)
                            return;
                        QSqlError lineError;
                        if (!exec(db, QStringLiteral("savepoint keyline"), &error)) {
                            broken = true;
                            return;
                        }
                        nameOf(key);
                        if (storeKeys(db, DecodeMode::Merge, fileNr, { key }, &lineError)) {
                            broken = !exec(db, QStringLiteral("release savepoint keyline"), &error);
                            ++result.stored;
                            return;
                        }
                        broken = !exec(db, QStringLiteral("rollback to savepoint keyline"), &error);
                        ++result.failed;
                        result.errors
                                << QStringLiteral("line %1: %2").arg(lineNo).arg(lineError.text());
                    });
            if (broken)
                return fail(error);
            if (!again)
                return stopped();
            if (result.stored == 0) {
                db.rollback();
                return result;
            }
        }
    }
    if (!db.commit())
        return fail(db.lastError());
    result.ok = result.failed == 0;
    return result;
}

bool ExportPresetKeyText(QSqlDatabase db, const QString &path, qint64 fileNr, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select layer, row, col, keytype, keyvalue, keydesc from presetkeyinfo"
                             " where presetkeyfilenr = ? order by layer, row, col, id"));
    q.addBindValue(fileNr);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    QByteArray bytes;
    while (q.next()) {
        KeyLine key;
        key.layer = q.value(0).toInt();
        key.row = q.value(1).toInt();
        key.col = q.value(2).toInt();
        key.keyType = q.value(3).toInt();
        key.value = q.value(4).toString();
        key.desc = q.value(5).toString();
        if (!key.value.isEmpty())
            bytes += FormatKeyLine(key);
    }
    return safesave::replaceFile(path, bytes, error);
}

} // namespace layouts::data
