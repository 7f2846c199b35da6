/*
 * Writes the picture index of a folder and reads the two texts received for a layout. Received
 * bytes are cut into lines by ReceivedLines, decoded from GBK and split at commas by fields, and
 * turned into records by LayoutGroupText and LayoutKeyText. ParseReceivedLayout runs that chain
 * for both files and stores the records in one transaction, with a savepoint around each line.
 */
#include "layouts/data/LayoutFiles.h"
#include "layouts/data/BoundQuery.h"

#include "core/text/Gbk.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace layouts::data {

namespace {

constexpr int LineBuffer = 511;

QString fromGbk(const QByteArray &bytes)
{
    const std::u16string text = text::gbkToUtf16(
            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return QString::fromStdU16String(text);
}

// The leading whole number of a field: spaces, an optional sign, decimal digits; 0 without.
int number(const QString &field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == u' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        negative = field[i++] == u'-';
    qint64 value = 0;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i) {
        value = value * 10 + (field[i].unicode() - u'0');
        // Capping after each digit keeps a long run of digits from overflowing. The cap is one
        // above INT32_MAX so that -2147483648 can still be reached; the clamp below brings the
        // positive case down. "99999999999" gives 2147483647 and "12ab" gives 12.
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
}

QString caption(QString text)
{
    // The marks stand for characters that would break the line format, so they may be replaced
    // only after the line was split at its commas. An apostrophe becomes the typographic one,
    // U+2019.
    text.replace(QStringLiteral("[<br>]"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[<2C>]"), QStringLiteral(","), Qt::CaseInsensitive);
    text.replace(u'\'', QChar(0x2019));
    return text;
}

QStringList fields(const QByteArray &line)
{
    QString text = fromGbk(line);
    // Only the pair CR LF is removed; a lone LF stays in the last field. An empty line still gives
    // one empty field.
    text.remove(QStringLiteral("\r\n"));
    return text.split(u',');
}

// Field n of a line; a field that is missing counts as empty (never a null text).
QString field(const QStringList &f, int n)
{
    // Fields count from 1, so field(f, 1) is f[0]. The literal "" is empty but not null; a null
    // QString would be bound as SQL NULL.
    return n <= f.size() && !f[n - 1].isNull() ? f[n - 1] : QStringLiteral("");
}

// The widths of the caption columns (layout_group.groupname, layout_subgroup_plu's caption).
constexpr qsizetype GroupCaptionColumn = 16;
// Both widths count UTF-16 units, the unit of QString::size.
constexpr qsizetype KeyCaptionColumn = 28;

// A caption cut to its column at a whole character, as a send cuts a text to its field: never
// half a surrogate pair.
QString fitted(QString text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    // If the last unit that fits opens a surrogate pair, the cut moves one back: with a width of
    // 16 and a high surrogate at index 15, 15 units remain.
    qsizetype n = width;
    if (text[n - 1].isHighSurrogate())
        --n;
    text.truncate(n);
    return text;
}

} // namespace

QStringList ListPictures(const QString &folder, const QStringList &masks)
{
    QStringList names;
    // QDir's filters follow the platform's case rule; the scale's names do not.
    QStringList lowerMasks;
    for (const QString &m : masks)
        lowerMasks << m.toLower();
    QDir all(folder);
    all.setFilter(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : all.entryList()) {
        for (const QString &m : lowerMasks)
            if (QDir::match(m, name.toLower())) {
                names << name;
                // Without the break a name that matches two masks would be listed twice.
                break;
            }
    }
    // Names that differ only in case compare equal at first; the exact comparison then settles
    // their order, so the index does not depend on the order of the folder listing.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QByteArray PicListBytes(const QStringList &names)
{
    // The last name gets its CR LF too, and an empty list gives an empty index.
    QByteArray out;
    for (const QString &name : names) {
        const std::string b = text::utf16ToGbk(name.toStdU16String());
        out.append(b.data(), static_cast<qsizetype>(b.size()));
        out.append("\r\n");
    }
    return out;
}

bool WritePicList(const QString &folder, const QStringList &names)
{
    QSaveFile file(QDir(folder).filePath(QStringLiteral("pic.lst")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of the write needs no check here: QSaveFile remembers a write error and commit
    // then returns false, leaving an older pic.lst in place.
    file.write(PicListBytes(names));
    return file.commit();
}

QList<QByteArray> ReceivedLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        // The end lies just past the LF, or at the end of the text when the last line has none. A
        // line of 600 bytes with its LF comes out as pieces of 511 and 89, and the second piece is
        // then read as a line of its own.
        end = end < 0 ? text.size() : end + 1;
        end = std::min(end, start + LineBuffer);
        lines << text.mid(start, end - start);
        start = end;
    }
    return lines;
}

std::optional<ReceivedGroup> LayoutGroupText(const QByteArray &line)
{
    // The size is in bytes and includes the line end: "\r\n" alone is skipped, while "1,1\r\n"
    // with its 5 bytes passes and gets an empty caption.
    if (line.size() <= 4)
        return std::nullopt;
    const QStringList f = fields(line);
    // The order follows the struct: the first field is the group number, the second its place.
    ReceivedGroup g{ number(field(f, 1)), number(field(f, 2)),
                     fitted(caption(field(f, 3)), GroupCaptionColumn) };
    if (g.position < 1)
        return std::nullopt;
    return g;
}

std::optional<ReceivedKey> LayoutKeyText(const QByteArray &line)
{
    if (line.size() <= 12)
        return std::nullopt;
    // Field 1 of a key line is not read. A plain comma in the caption ends it, since only field 7
    // is taken.
    const QStringList f = fields(line);
    ReceivedKey k;
    k.groupNo = number(field(f, 2));
    k.subgroupNo = number(field(f, 3));
    k.position = number(field(f, 4));
    // Only 2 gives type 2; any other number, or a missing field, gives 1.
    k.recType = number(field(f, 5)) == 2 ? 2 : 1;
    k.pluNr = number(field(f, 6));
    k.name = fitted(caption(field(f, 7)), KeyCaptionColumn);
    return k;
}

bool ParseReceivedLayout(QSqlDatabase db, const QString &groupPath, const QString &keyPath,
                         qint64 fileNr, QSqlError *error, int *failedLines)
{
    if (failedLines)
        *failedLines = 0;
    QFile groupFile(groupPath);
    QFile keyFile(keyPath);
    if (!groupFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QSqlError();
        return false;
    }
    const QList<QByteArray> groupLines = ReceivedLines(groupFile.readAll());
    const QList<QByteArray> keyLines = ReceivedLines(keyFile.readAll());

    QSqlError e;
    bool ok = true;
    // Keeps the error and clears ok, which ends the loops and leads to the rollback at the bottom.
    // Lines that are merely refused do not come here.
    const auto fail = [&e, &ok](const QSqlError &failure) {
        e = failure;
        ok = false;
    };
    // One line's statement under its own savepoint: a line the database refuses is left out
    // alone (and named in the log); the rest of the layout is stored.
    const auto storeLine = [&db, &fail, failedLines](const char *what, int n, const QString &sql,
                                                     const QVariantList &values) {
        QSqlQuery q(db);
        // A database such as PostgreSQL accepts no further statements in a transaction after one
        // has failed; going back to the savepoint makes it usable for the next line.
        if (!q.exec(QStringLiteral("savepoint layout_line"))) {
            fail(q.lastError());
            return;
        }
        QSqlError lineError;
        if (runBound(db, sql, values, &lineError)) {
            if (!q.exec(QStringLiteral("release savepoint layout_line")))
                fail(q.lastError());
            return;
        }
        qWarning().noquote() << "received layout:" << what << "line" << n
                             << "not stored:" << lineError.text();
        if (failedLines)
            ++*failedLines;
        // This undoes the line but leaves the savepoint itself standing; the next line sets a new
        // one of the same name over it.
        if (!q.exec(QStringLiteral("rollback to savepoint layout_line")))
            fail(q.lastError());
    };
    if (!db.transaction())
        fail(db.lastError());
    // When the transaction could not be started, ok is already false and the short circuit keeps
    // both deletes from running outside one.
    ok = ok
            && runBound(db, QStringLiteral("delete from layout_group where filenr = ?"), { fileNr },
                        &e)
            && runBound(db, QStringLiteral("delete from layout_subgroup_plu where filenr = ?"),
                        { fileNr }, &e);
    // Each place gets a row first, unused and with its own number as group number, because the
    // group lines below only update. Places the text does not name keep this row.
    for (int i = 1; ok && i <= 18; ++i)
        ok = runBound(db,
                      QStringLiteral("insert into layout_group (filenr, position, groupno,"
                                     " groupname, useflag) values (?, ?, ?, ?, 0)"),
                      { fileNr, i, i, QStringLiteral("未命名") }, &e);
    // If two lines name the same place, the later one wins; a place above 18 matches no row and
    // changes nothing.
    for (qsizetype n = 0; n < groupLines.size() && ok; ++n) {
        if (const auto g = LayoutGroupText(groupLines[n]))
            storeLine("group", int(n + 1),
                      QStringLiteral("update layout_group set groupno = ?, groupname = ?,"
                                     " useflag = 1 where filenr = ? and position = ?"),
                      { g->groupNo, g->name, fileNr, g->position });
    }
    // Keys are inserted, not updated, so their order in the text is the order of insertion, and a
    // repeated line makes a second row unless the database refuses it.
    for (qsizetype n = 0; n < keyLines.size() && ok; ++n) {
        if (const auto k = LayoutKeyText(keyLines[n]))
            storeLine("key", int(n + 1),
                      QStringLiteral("insert into layout_subgroup_plu (filenr, position, groupno,"
                                     " subgroupno, rectype, plunr, plunameorsubgroupname)"
                                     " values (?, ?, ?, ?, ?, ?, ?)"),
                      { fileNr, k->position, k->groupNo, k->subgroupNo, k->recType, k->pluNr,
                        k->name });
    }
    if (ok && !db.commit())
        fail(db.lastError());
    if (!ok) {
        db.rollback();
        // Nothing of the new layout is stored after the rollback, so the count of refused lines
        // goes back to zero.
        if (failedLines)
            *failedLines = 0;
        if (error)
            *error = e;
        return false;
    }
    return true;
}

} // namespace layouts::data
