#include "smartscale/data/RecognitionStore.h"

#include "core/base/PgCopy.h"
#include "core/base/PgHandle.h"
#include "core/text/Gbk.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>

namespace smartscale::data {

namespace {

void setError(QSqlError *error, const QSqlError &e)
{
    if (error)
        *error = e;
}

// One transaction that is rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db) : m_db(db) { m_open = m_db.transaction(); }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    bool isOpen() const { return m_open; }
    bool commit()
    {
        m_open = false;
        if (m_db.commit())
            return true;
        m_db.rollback();
        return false;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// A text as a statement value: QPSQL binds a null QString as NULL, and the columns take "".
QVariant textParam(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString insertSql()
{
    const QStringList &c = recordColumns();
    QStringList marks(c.size() + 1, QStringLiteral("?"));
    return QStringLiteral("insert into aipluinfo (filenr, %1) values (%2)")
            .arg(c.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString updateSql()
{
    QStringList sets;
    const QStringList &c = recordColumns();
    for (qsizetype i = 1; i < c.size(); ++i)
        sets << c[i] + QStringLiteral(" = ?");
    return QStringLiteral("update aipluinfo set %1 where filenr = ? and plunr = ?")
            .arg(sets.join(QStringLiteral(", ")));
}

// The values of a record after the PLU number, in column order.
QVariantList valuesAfterPluNr(const RecognitionRecord &r)
{
    QVariantList v{ textParam(r.name1), r.unitPrice, r.pluType, textParam(r.kvGroup),
                    textParam(r.category) };
    for (const RecognitionSlot &s : r.entries)
        v << s.priority << s.key << textParam(s.keyName) << s.frequency;
    return v;
}

// A record as a row of COPY's text form: the file number, the PLU number and the values after
// it in column order (the same values the statements bind), line feed included.
void appendCopyRow(std::string &out, qint64 fileNr, const RecognitionRecord &r)
{
    auto number = [&out](auto v) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        out.append(buf, end);
    };
    number(fileNr);
    out += '\t';
    number(r.pluNr);
    for (const QVariant &v : valuesAfterPluNr(r)) {
        out += '\t';
        switch (v.typeId()) {
        case QMetaType::Int:
            number(v.toInt());
            break;
        case QMetaType::Double:
            number(v.toDouble());
            break;
        default:
            pgcopy::appendText(out, v.toString());
        }
    }
    out += '\n';
}

QByteArray copyColumns()
{
    return QStringLiteral("filenr, %1").arg(recordColumns().join(QStringLiteral(", "))).toUtf8();
}

bool blank(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

} // namespace

QString importedLine(int pluNr, const QString &name, int count)
{
    return QString::number(pluNr) + u'\t' + name + QStringLiteral("    \t")
            + QStringLiteral("AI数据导入成功,已导入") + QString::number(count)
            + QStringLiteral("条商品！");
}

QString failedLine(int pluNr, const QString &name, const QString &message)
{
    return QString::number(pluNr) + u'\t' + name + QStringLiteral("    \t")
            + QStringLiteral("AI数据导入失败！Err:") + message;
}

ImportResult ImportRecognitionText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                   const ImportOptions &options)
{
    ImportResult result;
    // The text first: a file that cannot be read changes nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    file.close();
    result.opened = true;
    const bool utf8 = options.detectUtf8 && looksUtf8(data, &data);

    Transaction tx(db);
    if (!tx.isOpen()) {
        result.error = db.lastError().text();
        return result;
    }
    QSqlQuery q(db);
    if (options.clearFirst) {
        q.prepare(QStringLiteral("delete from aipluinfo where filenr = ?"));
        q.addBindValue(fileNr);
        if (!q.exec()) {
            result.error = q.lastError().text();
            return result;
        }
    }
    // The file's PLU numbers, read once: a look-up per line would cost a round trip each and,
    // on a file that grows inside this transaction, a scan the planner did not foresee.
    QSet<int> known;
    if (!options.clearFirst) {
        q.prepare(QStringLiteral("select distinct plunr from aipluinfo where filenr = ?"));
        q.addBindValue(fileNr);
        if (!q.exec()) {
            result.error = q.lastError().text();
            return result;
        }
        while (q.next())
            known.insert(q.value(0).toInt());
        q.finish();
    }
    QSqlQuery insert(db), update(db), mark(db);
    insert.prepare(insertSql());
    update.prepare(updateSql());

    const auto fail = [&](int pluNr, const QString &name, const QString &message) {
        ++result.failed;
        result.status = failedLine(pluNr, name, message);
        if (options.progress)
            options.progress(result.status, false);
    };
    const auto stored = [&](const RecognitionRecord &r) {
        ++result.stored;
        result.status = importedLine(r.pluNr, r.name1, result.stored);
        if (options.progress)
            options.progress(result.status, true);
    };
    // One statement: without the cleared flag a PLU number the file holds (also from an
    // earlier line) updates its rows, any other is inserted. Empty on success, else the error.
    const auto store = [&](const RecognitionRecord &r) {
        const bool exists = !options.clearFirst && known.contains(r.pluNr);
        QSqlQuery &statement = exists ? update : insert;
        if (!exists) {
            statement.addBindValue(fileNr);
            statement.addBindValue(r.pluNr);
        }
        for (const QVariant &v : valuesAfterPluNr(r))
            statement.addBindValue(v);
        if (exists) {
            statement.addBindValue(fileNr);
            statement.addBindValue(r.pluNr);
        }
        if (!statement.exec())
            return statement.lastError().text();
        known.insert(r.pluNr);
        return QString();
    };

    struct Line
    {
        RecognitionRecord record;
        bool valid = true;
    };
    QList<Line> lines;
    for (const QByteArray &piece : splitPieces(data)) {
        QString text;
        const bool valid = pieceText(piece, utf8, text);
        lines.append({ parseLine(text), valid });
    }
    const QString badText = utf8 ? QStringLiteral("the line is not UTF-8 text")
                                 : QStringLiteral("the line is not GBK text");

    // Lines go in runs under one savepoint: the new records of a run in one COPY, the known
    // ones in one update from a staging table. Without the cleared flag the lines of one PLU
    // number in a run come down to the last of them (its values are what the later lines leave
    // anyway), so a row is written once per run however often its number repeats, and the
    // import stays linear in the lines whatever they hold. A run that the database refuses is
    // undone and halved until each failing line stands alone, so only those are left out.
    constexpr qsizetype RunLines = 2000;
    PGconn *const pg = PgHandle(db);
    bool stageReady = false;
    const QByteArray columns = copyColumns();
    const QString updateFromStage = [] {
        QStringList sets;
        for (qsizetype c = 1; c < recordColumns().size(); ++c)
            sets << QStringLiteral("%1 = s.%1").arg(recordColumns()[c]);
        return QStringLiteral("update aipluinfo a set %1 from recognition_stage s "
                              "where a.filenr = s.filenr and a.plunr = s.plunr")
                .arg(sets.join(QStringLiteral(", ")));
    }();
    if (pg && !options.clearFirst) {
        // Dropped with the transaction; made outside the runs' savepoints so that an undone
        // run keeps it.
        stageReady = mark.exec(QStringLiteral("create temp table recognition_stage on commit "
                                              "drop as select * from aipluinfo with no data"));
    }
    QString runError;
    // The valid lines of [first, last) under one savepoint; false, undone, when refused.
    const auto storeRun = [&](qsizetype first, qsizetype last) {
        std::string inserts, updates;
        QList<int> added; // numbers the file holds once the run is stored
        if (options.clearFirst) {
            for (qsizetype i = first; i < last; ++i)
                if (lines[i].valid)
                    appendCopyRow(inserts, fileNr, lines[i].record);
        } else {
            QHash<int, qsizetype> lastOf;
            QList<int> order;
            for (qsizetype i = first; i < last; ++i) {
                if (!lines[i].valid)
                    continue;
                const int plu = lines[i].record.pluNr;
                const auto it = lastOf.find(plu);
                if (it == lastOf.end()) {
                    lastOf.insert(plu, i);
                    order << plu;
                } else {
                    *it = i;
                }
            }
            for (const int plu : std::as_const(order)) {
                const bool exists = known.contains(plu);
                appendCopyRow(exists ? updates : inserts, fileNr, lines[lastOf.value(plu)].record);
                if (!exists)
                    added << plu;
            }
        }
        if (inserts.empty() && updates.empty())
            return true;
        if (!mark.exec(QStringLiteral("savepoint recognition_run"))) {
            runError = mark.lastError().text();
            return false;
        }
        runError.clear();
        bool ran = inserts.empty()
                || pgcopy::copyIn(pg, "copy aipluinfo (" + columns + ") from stdin", inserts.data(),
                                  inserts.size(), &runError);
        if (ran && !updates.empty()) {
            if (!stageReady) {
                runError = QStringLiteral("no staging table");
                ran = false;
            } else {
                ran = pgcopy::copyIn(pg, "copy recognition_stage (" + columns + ") from stdin",
                                     updates.data(), updates.size(), &runError);
            }
            if (ran
                && (!mark.exec(updateFromStage)
                    || !mark.exec(QStringLiteral("truncate recognition_stage")))) {
                runError = mark.lastError().text();
                ran = false;
            }
        }
        if (!ran) {
            mark.exec(QStringLiteral("rollback to savepoint recognition_run"));
            mark.exec(QStringLiteral("release savepoint recognition_run"));
            return false;
        }
        mark.exec(QStringLiteral("release savepoint recognition_run"));
        for (const int plu : std::as_const(added))
            known.insert(plu);
        return true;
    };
    const auto report = [&](qsizetype first, qsizetype last) {
        for (qsizetype i = first; i < last; ++i) {
            const RecognitionRecord &r = lines[i].record;
            if (lines[i].valid)
                stored(r);
            else
                fail(r.pluNr, r.name1, badText);
        }
    };
    std::function<void(qsizetype, qsizetype)> storeLines = [&](qsizetype first, qsizetype last) {
        if (storeRun(first, last)) {
            report(first, last);
            return;
        }
        if (last - first == 1) {
            fail(lines[first].record.pluNr, lines[first].record.name1, runError);
            return;
        }
        const qsizetype middle = first + (last - first) / 2;
        storeLines(first, middle);
        storeLines(middle, last);
    };
    // Without the bulk path (no libpq handle): line by line, each under its own savepoint.
    const auto storeEach = [&](qsizetype first, qsizetype last) {
        for (qsizetype i = first; i < last; ++i) {
            const RecognitionRecord &r = lines[i].record;
            if (!lines[i].valid) {
                fail(r.pluNr, r.name1, badText);
                continue;
            }
            if (!mark.exec(QStringLiteral("savepoint recognition_line"))) {
                fail(r.pluNr, r.name1, mark.lastError().text());
                continue;
            }
            const QString error = store(r);
            if (!error.isEmpty()) {
                mark.exec(QStringLiteral("rollback to savepoint recognition_line"));
                fail(r.pluNr, r.name1, error);
                continue;
            }
            mark.exec(QStringLiteral("release savepoint recognition_line"));
            stored(r);
        }
    };
    for (qsizetype first = 0; first < lines.size(); first += RunLines) {
        // A stop undoes the whole import: the file keeps its old records.
        if (options.stop && options.stop()) {
            result.stopped = true;
            result.stored = 0;
            return result;
        }
        const qsizetype last = std::min(lines.size(), first + RunLines);
        if (pg)
            storeLines(first, last);
        else
            storeEach(first, last);
    }
    if (options.stop && options.stop()) {
        result.stopped = true;
        result.stored = 0;
        return result;
    }
    if (result.stored == 0) {
        // Nothing stored: the old records stay, and an empty text is no failure.
        result.ok = result.failed == 0;
        return result;
    }
    if (!tx.commit()) {
        result.error = db.lastError().text();
        result.stored = 0;
        return result;
    }
    result.ok = result.failed == 0;
    return result;
}

std::array<int, SlotCount - 1> bindingSlots(int j)
{
    std::array<int, SlotCount - 1> entries{};
    size_t k = 0;
    for (int x = 0; x < SlotCount; ++x) {
        if (x != j && k < entries.size())
            entries[k++] = x;
    }
    return entries;
}

QString recognitionName(const QString &name1)
{
    // Blanks and control characters go at both ends only; inner blanks stay.
    qsizetype b = 0, e = name1.size();
    while (b < e && name1[b].unicode() <= 0x20)
        ++b;
    while (e > b && name1[e - 1].unicode() <= 0x20)
        --e;
    if (b == e)
        return QString();
    return name1.mid(b, e - b) + QStringLiteral("_AI");
}

namespace {

QString slotSetList()
{
    QStringList sets;
    for (int k = 2; k <= SlotCount; ++k)
        sets << QStringLiteral("ai_key_keyname%1 = ?, ai_key_keyfrq%1 = ?").arg(k);
    return sets.join(QStringLiteral(", "));
}

QString clearedSlots()
{
    QStringList sets;
    for (int k = 2; k <= SlotCount; ++k)
        sets << QStringLiteral("ai_key_keyname%1 = '', ai_key_keyfrq%1 = 0").arg(k);
    return sets.join(QStringLiteral(", "));
}

} // namespace

bool BindLookAlikes(QSqlDatabase db, qint64 fileNr, const QList<BindMember> &members,
                    QSqlError *error)
{
    const qsizetype n = members.size();
    if (n < 2 || n > MaxBindMembers) {
        setError(error,
                 QSqlError(QString(), QStringLiteral("a binding group holds 2 to 10 records"),
                           QSqlError::UnknownError));
        return false;
    }
    std::array<QString, SlotCount> names;
    std::array<int, SlotCount> frequencies{};
    for (qsizetype i = 0; i < n; ++i) {
        names[size_t(i)] = recognitionName(members[i].name1);
        frequencies[size_t(i)] = names[size_t(i)].isEmpty() ? 0 : ShelfOnLevel;
    }
    Transaction tx(db);
    if (!tx.isOpen()) {
        setError(error, db.lastError());
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update aipluinfo set ai_key_keyname1 = ?, %1 "
                             "where filenr = ? and plunr = ?")
                      .arg(slotSetList()));
    for (qsizetype j = 0; j < n; ++j) {
        q.addBindValue(textParam(names[size_t(j)]));
        for (int x : bindingSlots(int(j))) {
            q.addBindValue(textParam(names[size_t(x)]));
            q.addBindValue(frequencies[size_t(x)]);
        }
        q.addBindValue(fileNr);
        q.addBindValue(members[j].pluNr);
        if (!q.exec()) {
            setError(error, q.lastError());
            return false;
        }
    }
    if (!tx.commit()) {
        setError(error, db.lastError());
        return false;
    }
    return true;
}

bool ClearBindings(QSqlDatabase db, qint64 fileNr, const QList<int> &pluNrs, QSqlError *error)
{
    Transaction tx(db);
    if (!tx.isOpen()) {
        setError(error, db.lastError());
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update aipluinfo set %1 where filenr = ? and plunr = ?")
                      .arg(clearedSlots()));
    for (int pluNr : pluNrs) {
        q.addBindValue(fileNr);
        q.addBindValue(pluNr);
        if (!q.exec()) {
            setError(error, q.lastError());
            return false;
        }
    }
    if (!tx.commit()) {
        setError(error, db.lastError());
        return false;
    }
    return true;
}

bool ClearAllBindings(QSqlDatabase db, qint64 fileNr, QSqlError *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update aipluinfo set %1 where filenr = ?").arg(clearedSlots()));
    q.addBindValue(fileNr);
    if (!q.exec()) {
        setError(error, q.lastError());
        return false;
    }
    return true;
}

int shelfFrequency(int frequency, bool firstSlot, bool blankName, bool on)
{
    if (!firstSlot && blankName)
        return 0;
    if (on)
        return frequency < ShelfOnLevel ? ShelfOnLevel : frequency;
    return frequency > ShelfOffLevel ? ShelfOffLevel : frequency;
}

QString shelfLine(int pluNr, int done, int total)
{
    return QStringLiteral("正在处理:") + QString::number(pluNr) + QStringLiteral("\t(")
            + QString::number(done) + u'/' + QString::number(total) + u')';
}

bool SetShelf(QSqlDatabase db, const QList<int> &ids, bool on,
              const std::function<void(int pluNr, int done, int total)> &progress, QSqlError *error)
{
    if (ids.isEmpty())
        return true;
    Transaction tx(db);
    if (!tx.isOpen()) {
        setError(error, db.lastError());
        return false;
    }
    QStringList columns{ QStringLiteral("plunr") };
    QStringList sets;
    for (int k = 1; k <= SlotCount; ++k) {
        columns << QStringLiteral("ai_key_keyname%1").arg(k)
                << QStringLiteral("ai_key_keyfrq%1").arg(k);
        sets << QStringLiteral("ai_key_keyfrq%1 = ?").arg(k);
    }
    QSqlQuery read(db), write(db);
    read.prepare(QStringLiteral("select %1 from aipluinfo where id = ?")
                         .arg(columns.join(QStringLiteral(", "))));
    write.prepare(QStringLiteral("update aipluinfo set %1 where id = ?")
                          .arg(sets.join(QStringLiteral(", "))));
    const int total = int(ids.size());
    for (int i = 0; i < total; ++i) {
        read.addBindValue(ids[i]);
        if (!read.exec()) {
            setError(error, read.lastError());
            return false;
        }
        if (!read.next()) {
            read.finish();
            continue; // deleted meanwhile
        }
        const int pluNr = read.value(0).toInt();
        for (int k = 0; k < SlotCount; ++k) {
            const bool blankName = blank(read.value(1 + 2 * k).toString());
            const int frequency = read.value(2 + 2 * k).toInt();
            write.addBindValue(shelfFrequency(frequency, k == 0, blankName, on));
        }
        read.finish();
        write.addBindValue(ids[i]);
        if (!write.exec()) {
            setError(error, write.lastError());
            return false;
        }
        if (progress)
            progress(pluNr, i + 1, total);
    }
    if (!tx.commit()) {
        setError(error, db.lastError());
        return false;
    }
    return true;
}

bool UpdateSlotNames(QSqlDatabase db, qint64 fileNr, int pluNr,
                     const std::array<QString, SlotCount> &names,
                     const std::array<int, SlotCount> &frequencies, QSqlError *error)
{
    QStringList sets;
    for (int k = 1; k <= SlotCount; ++k)
        sets << QStringLiteral("ai_key_keyname%1 = ?").arg(k);
    for (int k = 1; k <= SlotCount; ++k)
        sets << QStringLiteral("ai_key_keyfrq%1 = ?").arg(k);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update aipluinfo set %1 where filenr = ? and plunr = ?")
                      .arg(sets.join(QStringLiteral(", "))));
    for (const QString &name : names)
        q.addBindValue(textParam(name));
    for (int f : frequencies)
        q.addBindValue(f);
    q.addBindValue(fileNr);
    q.addBindValue(pluNr);
    if (!q.exec()) {
        setError(error, q.lastError());
        return false;
    }
    return true;
}

QByteArray exportText(const QList<RecognitionRecord> &records)
{
    QString run;
    QByteArray out;
    for (qsizetype i = 0; i < records.size(); ++i) {
        run += formatLine(records[i]);
        run += QLatin1String("\r\n");
        // One code-page conversion for many lines.
        if (i % 512 == 511 || i + 1 == records.size()) {
            const std::string g = text::utf16ToGbk(run.toStdU16String());
            out.append(g.data(), qsizetype(g.size()));
            run.clear();
        }
    }
    return out;
}

} // namespace smartscale::data
