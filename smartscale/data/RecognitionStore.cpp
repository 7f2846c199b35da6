#include "smartscale/data/RecognitionStore.h"

#include "core/base/PgCopy.h"
#include "core/base/PgHandle.h"
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

namespace {

// The lines of a recognition text as the reader hands them on, a run at a time: each line's COPY
// row (in one buffer for the run), its PLU number and name for the progress lines, and whether
// its bytes were valid in the text's code. The runs are recycled, so their buffers are reused.
struct ParsedLine
{
    int pluNr = 0;
    QString name1;
    std::size_t at = 0, size = 0; // its row in ParsedRun::rows
    bool valid = true;
    RecognitionRecord record; // only for the line-by-line road
};

struct ParsedRun
{
    std::string rows;
    std::vector<ParsedLine> lines;
    std::size_t count = 0; // lines in use (the vector keeps its capacity)
};

constexpr std::size_t RunLines = 2000;
constexpr qint64 ReadBytes = 256 * 1024;
constexpr std::chrono::milliseconds StopEvery{ 20 };

template <typename T>
void appendNumber(std::string &out, T v)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// A record as a row of COPY's text form: the file number, then the columns in order (the same
// values the statements bind), line feed included.
void appendCopyRow(std::string &out, qint64 fileNr, const RecognitionRecord &r)
{
    appendNumber(out, fileNr);
    out += '\t';
    appendNumber(out, r.pluNr);
    out += '\t';
    pgcopy::appendText(out, r.name1);
    out += '\t';
    appendNumber(out, r.unitPrice);
    out += '\t';
    appendNumber(out, r.pluType);
    out += '\t';
    pgcopy::appendText(out, r.kvGroup);
    out += '\t';
    pgcopy::appendText(out, r.category);
    for (const RecognitionSlot &s : r.entries) {
        out += '\t';
        appendNumber(out, s.priority);
        out += '\t';
        appendNumber(out, s.key);
        out += '\t';
        pgcopy::appendText(out, s.keyName);
        out += '\t';
        appendNumber(out, s.frequency);
    }
    out += '\n';
}

// Reads a recognition text as a stream on its own thread and hands it on in runs of parsed
// lines; at most two runs wait, so the memory stays the same whatever the file's size. The
// pieces are cut as splitPieces cuts the whole text.
class RunReader
{
public:
    RunReader(QFile &file, qint64 skip, bool utf8, qint64 fileNr, bool keepRecords)
        : m_file(file),
          m_skip(skip),
          m_utf8(utf8),
          m_fileNr(fileNr),
          m_keep(keepRecords)
    {
        m_thread = std::thread([this] { read(); });
    }
    ~RunReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    RunReader(const RunReader &) = delete;
    RunReader &operator=(const RunReader &) = delete;

    enum class Next { Run, End, Waiting };
    // The next run within `wait`: Run with *run set, End at the end of the text (or a read
    // error, then in error()), Waiting when none came in time.
    Next next(std::unique_ptr<ParsedRun> *run, std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, wait, [this] { return !m_ready.empty() || m_done; }))
            return Next::Waiting;
        if (m_ready.empty())
            return Next::End;
        *run = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return Next::Run;
    }
    // A run handed back for reuse.
    void recycle(std::unique_ptr<ParsedRun> run)
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(run));
    }
    QString error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    std::unique_ptr<ParsedRun> freeRun()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<ParsedRun>();
        std::unique_ptr<ParsedRun> run = std::move(m_free.back());
        m_free.pop_back();
        return run;
    }

    // False when the import no longer wants runs.
    bool hand(std::unique_ptr<ParsedRun> run)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_quit || m_ready.size() < 2; });
        if (m_quit)
            return false;
        m_ready.push_back(std::move(run));
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    void finish(const QString &error)
    {
        {
            std::lock_guard lock(m_mutex);
            m_error = error;
            m_done = true;
        }
        m_changed.notify_all();
    }

    void add(ParsedRun &run, const char *bytes, qsizetype size)
    {
        if (run.lines.size() <= run.count)
            run.lines.resize(run.count + 1);
        ParsedLine &line = run.lines[run.count++];
        QString text;
        line.valid = pieceText(QByteArray::fromRawData(bytes, size), m_utf8, text);
        RecognitionRecord record = parseLine(text);
        line.pluNr = record.pluNr;
        line.name1 = record.name1;
        line.at = run.rows.size();
        if (line.valid)
            appendCopyRow(run.rows, m_fileNr, record);
        line.size = run.rows.size() - line.at;
        if (m_keep)
            line.record = std::move(record);
    }

    void read()
    {
        std::string buffer;
        std::size_t at = 0;
        bool eof = false;
        qint64 skip = m_skip;
        std::unique_ptr<ParsedRun> run = freeRun();
        run->rows.clear();
        run->count = 0;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_quit)
                    return;
            }
            // Cut every whole piece the buffer holds.
            for (;;) {
                const std::size_t left = buffer.size() - at;
                const std::size_t limit = std::min<std::size_t>(left, MaxPieceBytes);
                const void *lf = std::memchr(buffer.data() + at, '\n', limit);
                std::size_t len = 0;
                if (lf)
                    len = std::size_t(static_cast<const char *>(lf) - (buffer.data() + at)) + 1;
                else if (left >= std::size_t(MaxPieceBytes) || (eof && left > 0))
                    len = limit;
                else
                    break;
                const char *piece = buffer.data() + at;
                at += len;
                const void *nul = std::memchr(piece, '\0', len);
                if (nul)
                    len = std::size_t(static_cast<const char *>(nul) - piece);
                if (len <= 2)
                    continue;
                add(*run, piece, qsizetype(len));
                if (run->count == RunLines) {
                    if (!hand(std::move(run)))
                        return;
                    run = freeRun();
                    run->rows.clear();
                    run->count = 0;
                }
            }
            if (eof)
                break;
            buffer.erase(0, at);
            at = 0;
            const std::size_t old = buffer.size();
            buffer.resize(old + std::size_t(ReadBytes));
            const qint64 n = m_file.read(buffer.data() + old, ReadBytes);
            if (n < 0) {
                finish(m_file.errorString());
                return;
            }
            buffer.resize(old + std::size_t(n));
            if (skip > 0) {
                const std::size_t cut = std::min<std::size_t>(std::size_t(skip), buffer.size());
                buffer.erase(0, cut);
                skip -= qint64(cut);
            }
            eof = n == 0;
        }
        if (run->count > 0 && !hand(std::move(run)))
            return;
        finish(QString());
    }

    QFile &m_file;
    const qint64 m_skip;
    const bool m_utf8;
    const qint64 m_fileNr;
    const bool m_keep;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<ParsedRun>> m_ready;
    std::vector<std::unique_ptr<ParsedRun>> m_free;
    bool m_done = false;
    bool m_quit = false;
    QString m_error;
    std::thread m_thread;
};

// The code of a file a person brings in, read in pieces; stop is asked between them. Nothing when
// stopped.
std::optional<text::ImportCodingChoice> probeCoding(QFile &file, const std::function<bool()> &stop,
                                                    QString *error)
{
    text::ImportCodingProbe probe;
    std::string chunk(std::size_t(1) << 20, '\0');
    for (;;) {
        if (stop && stop())
            return std::nullopt;
        const qint64 n = file.read(chunk.data(), qint64(chunk.size()));
        if (n < 0) {
            *error = file.errorString();
            return text::ImportCodingChoice{};
        }
        if (n == 0)
            break;
        probe.feed(std::string_view(chunk.data(), std::size_t(n)));
    }
    if (!file.seek(0))
        *error = file.errorString();
    return probe.choice();
}

} // namespace

ImportResult ImportRecognitionText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                   const ImportOptions &options)
{
    ImportResult result;
    const auto stopped = [&result] {
        result.stopped = true;
        result.stored = 0;
        return result;
    };
    // A file that cannot be read changes nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    bool utf8 = false;
    qint64 skip = 0;
    if (options.detectUtf8) {
        const auto choice = probeCoding(file, options.stop, &result.error);
        if (!choice)
            return stopped();
        if (!result.error.isEmpty())
            return result;
        utf8 = choice->coding == text::ImportCoding::Utf8;
        skip = qint64(choice->bomLength);
    }
    result.opened = true;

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
    // The progress line of a stored line; made only for someone who reads it, or for the last.
    const auto stored = [&](const ParsedLine &line, bool last) {
        ++result.stored;
        if (options.progress || last)
            result.status = importedLine(line.pluNr, line.name1, result.stored);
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
    const QString badText = utf8 ? QStringLiteral("the line is not UTF-8 text")
                                 : QStringLiteral("the line is not GBK text");

    // Lines go in runs under one savepoint: the new records of a run in one COPY, the known
    // ones in one update from a staging table. Without the cleared flag the lines of one PLU
    // number in a run come down to the last of them (its values are what the later lines leave
    // anyway), so a row is written once per run however often its number repeats, and the
    // import stays linear in the lines whatever they hold. A run that the database refuses is
    // undone and halved until each failing line stands alone, so only those are left out.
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
    const ParsedRun *lines = nullptr; // the run being stored
    const auto lineAt = [&lines](std::size_t i) -> const ParsedLine & { return lines->lines[i]; };
    const auto rowOf = [&lines](const ParsedLine &l) {
        return std::string_view(lines->rows).substr(l.at, l.size);
    };
    QString runError;
    std::string inserts, updates; // reused from run to run
    QHash<int, std::size_t> lastOf;
    QList<int> order, added;
    // The valid lines of [first, last) under one savepoint; false, undone, when refused.
    // The rows of lines [first, last) as they lie in the run's buffer (an invalid line has none).
    const auto span = [&](std::size_t first, std::size_t last) {
        const std::size_t from = lineAt(first).at;
        return std::string_view(lines->rows)
                .substr(from, lineAt(last - 1).at + lineAt(last - 1).size - from);
    };
    const auto storeRun = [&](std::size_t first, std::size_t last) {
        std::string_view newRows; // what goes in by COPY
        updates.clear();
        added.clear(); // numbers the file holds once the run is stored
        if (options.clearFirst) {
            newRows = span(first, last);
        } else {
            lastOf.clear();
            order.clear();
            std::size_t valid = 0;
            for (std::size_t i = first; i < last; ++i) {
                if (!lineAt(i).valid)
                    continue;
                ++valid;
                const int plu = lineAt(i).pluNr;
                const auto it = lastOf.find(plu);
                if (it == lastOf.end()) {
                    lastOf.insert(plu, i);
                    order << plu;
                } else {
                    *it = i;
                }
            }
            inserts.clear();
            for (const int plu : std::as_const(order)) {
                const bool exists = known.contains(plu);
                if (!exists)
                    added << plu;
                if (exists)
                    updates += rowOf(lineAt(lastOf.value(plu)));
            }
            // Distinct new numbers only (the usual text): the buffer as it stands.
            if (updates.empty() && std::size_t(order.size()) == valid) {
                newRows = span(first, last);
            } else {
                for (const int plu : std::as_const(order))
                    if (!known.contains(plu))
                        inserts += rowOf(lineAt(lastOf.value(plu)));
                newRows = inserts;
            }
        }
        if (newRows.empty() && updates.empty())
            return true;
        if (!mark.exec(QStringLiteral("savepoint recognition_run"))) {
            runError = mark.lastError().text();
            return false;
        }
        runError.clear();
        bool ran = newRows.empty()
                || pgcopy::copyIn(pg, "copy aipluinfo (" + columns + ") from stdin", newRows.data(),
                                  newRows.size(), &runError);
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
    const auto report = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const ParsedLine &l = lineAt(i);
            if (l.valid)
                stored(l, i + 1 == lines->count);
            else
                fail(l.pluNr, l.name1, badText);
        }
    };
    std::function<void(std::size_t, std::size_t)> storeLines = [&](std::size_t first,
                                                                   std::size_t last) {
        if (storeRun(first, last)) {
            report(first, last);
            return;
        }
        if (last - first == 1) {
            fail(lineAt(first).pluNr, lineAt(first).name1, runError);
            return;
        }
        const std::size_t middle = first + (last - first) / 2;
        storeLines(first, middle);
        storeLines(middle, last);
    };
    // Without the bulk path (no libpq handle): line by line, each under its own savepoint.
    const auto storeEach = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const ParsedLine &l = lineAt(i);
            if (!l.valid) {
                fail(l.pluNr, l.name1, badText);
                continue;
            }
            if (!mark.exec(QStringLiteral("savepoint recognition_line"))) {
                fail(l.pluNr, l.name1, mark.lastError().text());
                continue;
            }
            const QString error = store(l.record);
            if (!error.isEmpty()) {
                mark.exec(QStringLiteral("rollback to savepoint recognition_line"));
                fail(l.pluNr, l.name1, error);
                continue;
            }
            mark.exec(QStringLiteral("release savepoint recognition_line"));
            stored(l, i + 1 == last);
        }
    };
    {
        // The text is read and parsed on a thread of its own while the runs are stored here;
        // a stop is asked between runs and while a run is awaited.
        RunReader reader(file, skip, utf8, fileNr, !pg);
        for (;;) {
            std::unique_ptr<ParsedRun> run;
            RunReader::Next next = RunReader::Next::Waiting;
            while ((next = reader.next(&run, StopEvery)) == RunReader::Next::Waiting)
                if (options.stop && options.stop())
                    return stopped();
            if (next == RunReader::Next::End)
                break;
            // A stop undoes the whole import: the file keeps its old records.
            if (options.stop && options.stop())
                return stopped();
            lines = run.get();
            if (pg)
                storeLines(0, run->count);
            else
                storeEach(0, run->count);
            lines = nullptr;
            reader.recycle(std::move(run));
        }
        if (!reader.error().isEmpty()) {
            // A text that could not be read to its end changes nothing.
            result.error = reader.error();
            result.stored = 0;
            result.failed = 0;
            return result;
        }
    }
    if (options.stop && options.stop())
        return stopped();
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
