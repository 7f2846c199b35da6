#include "layouts/data/PresetKeyText.h"
#include "layouts/data/BoundQuery.h"

#include "core/base/SafeSave.h"
#include "core/base/Tokens.h"
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace layouts::data {

namespace {

// A number field: digits with an optional minus; empty reads as 0. Anything else (blanks,
// letters) is refused, so that a damaged file is not stored as zeros.
std::optional<int> numberField(const QString &field)
{
    if (field.isEmpty())
        return 0;
    bool ok = false;
    const int n = field.toInt(&ok);
    if (!ok || field.trimmed() != field || field.startsWith(u'+'))
        return std::nullopt;
    return n;
}

QString pluName(QSqlDatabase db, const QString &value)
{
    bool ok = false;
    const qlonglong nr = value.toLongLong(&ok);
    if (!ok || nr <= 0)
        return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select name1 from pluinfo where plunr = ? limit 1"));
    q.addBindValue(nr);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

// An empty text, never NULL: the text columns hold no NULLs.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// False with *error when the database refused the key.
bool storeKey(QSqlDatabase db, DecodeMode mode, qint64 fileNr, const KeyLine &in, QSqlError *error)
{
    KeyLine key = in;
    key.value = text(key.value);
    key.desc = text(key.desc);
    KeyDefaults d = DefaultsFor(key.keyType);
    d.prefix = text(d.prefix);
    d.suffix = text(d.suffix);
    if (mode == DecodeMode::Merge) {
        QSqlQuery q(db);
        q.prepare(
                QStringLiteral("update presetkeyinfo set keytype = ?, keyvalue = ?, keydesc = ?,"
                               " showtype = ?, prefixdesc = ?, suffixdesc = ?, fontsize = ?"
                               " where presetkeyfilenr = ? and layer = ? and row = ? and col = ?"));
        for (const QVariant &v :
             { QVariant(key.keyType), QVariant(key.value), QVariant(key.desc), QVariant(d.showType),
               QVariant(d.prefix), QVariant(d.suffix), QVariant(d.fontSize), QVariant(fileNr),
               QVariant(key.layer), QVariant(key.row), QVariant(key.col) })
            q.addBindValue(v);
        if (!q.exec())
            return data::failWith(error, q.lastError());
        if (q.numRowsAffected() > 0)
            return true;
    }
    return runBound(db,
                    QStringLiteral("insert into presetkeyinfo (presetkeyfilenr, layer, row, col,"
                                   " keytype, keyvalue, keydesc, showtype, prefixdesc, suffixdesc,"
                                   " fontsize) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { fileNr, key.layer, key.row, key.col, key.keyType, key.value, key.desc,
                      d.showType, d.prefix, d.suffix, d.fontSize },
                    error);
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

DecodeResult DecodePresetKeyFile(QSqlDatabase db, const QString &path, DecodeMode mode,
                                 qint64 fileNr, int layerNum, bool clearFirst, TextOrigin origin)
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
    const bool utf8 = coding.coding == text::ImportCoding::Utf8;

    if (!db.transaction()) {
        result.errors << db.lastError().text();
        return result;
    }
    if (clearFirst) {
        QSqlError error;
        if (!runBound(db, QStringLiteral("delete from presetkeyinfo where presetkeyfilenr = ?"),
                      { fileNr }, &error)) {
            db.rollback();
            result.errors << error.text();
            return result;
        }
    }
    bool ok = true;
    qsizetype start = qsizetype(coding.bomLength);
    for (int lineNo = 1; start < bytes.size(); ++lineNo) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        QByteArray line = bytes.mid(start, end - start);
        start = end;
        const auto refuse = [&](const QString &reason) {
            ok = false;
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
        if (key->keyType == 0 && key->desc.isEmpty())
            key->desc = pluName(db, key->value);
        QSqlQuery(db).exec(QStringLiteral("savepoint keyline"));
        QSqlError error;
        if (!storeKey(db, mode, fileNr, *key, &error)) {
            QSqlQuery(db).exec(QStringLiteral("rollback to savepoint keyline"));
            refuse(error.text());
            continue;
        }
        QSqlQuery(db).exec(QStringLiteral("release savepoint keyline"));
        ++result.stored;
    }
    if (result.stored == 0) {
        // Nothing stored: the old keys stay (a clear is undone with the rest).
        db.rollback();
        result.ok = ok;
        return result;
    }
    if (!db.commit()) {
        result.errors << db.lastError().text();
        db.rollback();
        result.stored = 0;
        return result;
    }
    result.ok = ok;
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
