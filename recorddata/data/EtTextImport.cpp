/*
 * Reads an extra-text exchange file and writes its records to the rows of extracttext that carry
 * one file number, inside a single transaction. ImportEtText splits and decodes the bytes, parses
 * each line and hands the good ones to a Loader, which shares the caller's result object and
 * counts into it. The Loader must see begin() first, then add() for each record, then a last
 * flush(), since lines wait in a batch until then. In merge mode a map from number to row id
 * decides between update and insert, and it grows as new rows are stored.
 */
#include "recorddata/data/EtTextImport.h"

#include "core/base/PgCopy.h"
#include "core/base/PgHandle.h"
#include "core/exchange/PluText.h"
#include "recorddata/data/ReceivedText.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <vector>

namespace recorddata::data {

namespace {

constexpr int TextCount = 8;

// One parsed line waiting in the batch. updateId stays 0 until flush() looks the number up,
// because the row it refers to may only come into being with an earlier batch.
struct EtLine
{
    int number = 0;
    std::array<QString, TextCount> texts;
    int updateId = 0; // the record it replaces; 0: inserted
};

// Each row takes ten marks, in the order runInsert() binds them: file number, number, eight texts.
// Two rows give "(?,...), (?,...)". The returned id and etnr let runInsert() learn the new rows'
// ids.
QString insertSql(int rows)
{
    QString sql = QStringLiteral("insert into extracttext (filenr, etnr, ettext1, ettext2, "
                                 "ettext3, ettext4, ettext5, ettext6, ettext7, ettext8) values ");
    for (int r = 0; r < rows; ++r)
        sql += (r ? QStringLiteral(", ") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?)");
    return sql + QStringLiteral(" returning id, etnr");
}

// COPY ... FROM STDIN of rows; false when they were not stored.
bool copyIn(PGconn *pg, const QByteArray &rows)
{
    return pgcopy::copyIn(pg,
                          "copy extracttext (filenr, etnr, ettext1, ettext2, ettext3, "
                          "ettext4, ettext5, ettext6, ettext7, ettext8) from stdin",
                          rows.constData(), std::size_t(rows.size()));
}

// Prefers the server's own message. The driver's text serves when the server gave none.
QString sqlError(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

class Loader
{
public:
    Loader(QSqlDatabase db, qint64 fileNr, const EtImportOptions &options, EtImportResult &result)
        : m_db(db),
          m_fileNr(fileNr),
          m_options(options),
          m_result(result),
          m_sp(db)
    {
    }

    // Needs the open transaction, so that a delete is undone if the load is rolled back. With
    // clearFirst m_known stays empty and is not consulted later.
    bool begin()
    {
        QSqlQuery q(m_db);
        if (m_options.clearFirst) {
            q.prepare(QStringLiteral("delete from extracttext where filenr = ?"));
            q.addBindValue(m_fileNr);
            return q.exec() || fail(q);
        }
        // Merge: a number the file holds updates its first record (by id).
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select etnr, min(id) from extracttext where filenr = ? "
                                 "group by etnr"));
        q.addBindValue(m_fileNr);
        if (!q.exec())
            return fail(q);
        while (q.next())
            m_known.insert(q.value(0).toInt(), q.value(1).toInt());
        return true;
    }

    void add(EtLine line)
    {
        // A number inserted earlier in this batch is updated by a later line: its id first.
        if (!m_options.clearFirst && m_pending.contains(line.number))
            flush();
        m_batch.push_back(std::move(line));
        // The number is read from the batch because line has been moved from.
        if (!m_options.clearFirst)
            m_pending.insert(m_batch.back().number);
        // A batch size of 0 or less counts as 1, so every line is then stored at once.
        if (int(m_batch.size()) >= std::max(1, m_options.batchSize))
            flush();
    }

    // Stores the waiting lines as a whole or, if that fails, one by one. Either way the batch and
    // the pending numbers end up empty.
    void flush()
    {
        if (m_batch.empty())
            return;
        if (!m_options.clearFirst) {
            for (EtLine &l : m_batch)
                l.updateId = m_known.value(l.number, 0);
        }
        // The statement is freed only after the savepoint is released or undone: freeing it
        // inside an aborted transaction fails.
        QSqlQuery q(m_db);
        bool done = exec(QStringLiteral("savepoint et_batch")) && storeBatch(q);
        if (done) {
            exec(QStringLiteral("release savepoint et_batch"));
            m_result.stored += int(m_batch.size());
            status(m_batch.back().number, true);
        } else {
            // After an error PostgreSQL refuses further statements until the transaction goes back
            // to a savepoint, so this has to come before the single-line attempts.
            exec(QStringLiteral("rollback to savepoint et_batch"));
            for (const EtLine &l : m_batch)
                storeOne(l);
        }
        m_batch.clear();
        m_pending.clear();
    }

    // Takes the number as text, since a line that could not be decoded has only its raw first
    // field. Such failures are reported at once, possibly ahead of earlier lines still waiting in
    // the batch.
    void failLine(const QString &number, const QString &message)
    {
        ++m_result.failed;
        m_result.errLines.prepend(number + QStringLiteral(" 号ET Err:") + message);
        m_result.status = number + QStringLiteral(" 号ET导入失败");
        if (m_options.progress)
            m_options.progress(m_result.status);
    }

    QString error() const { return m_error; }

private:
    bool fail(const QSqlQuery &q)
    {
        m_error = sqlError(q);
        return false;
    }

    // The savepoint statements share m_sp, apart from the data queries, so storeOne() can tell
    // which of the two failed.
    bool exec(const QString &sql) { return m_sp.exec(sql); }

    void bindTexts(QSqlQuery &q, const EtLine &l)
    {
        // A null QString would be bound as SQL NULL, so it is replaced by an empty text.
        for (const QString &t : l.texts)
            q.addBindValue(t.isNull() ? QStringLiteral("") : t);
    }

    bool runInsert(QSqlQuery &q, const std::vector<const EtLine *> &rows)
    {
        if (!q.prepare(insertSql(int(rows.size()))))
            return false;
        for (const EtLine *l : rows) {
            q.addBindValue(m_fileNr);
            q.addBindValue(l->number);
            bindTexts(q, *l);
        }
        if (!q.exec())
            return false;
        // Ids are paired by the returned number, not by row position. They are recorded only after
        // the insert succeeded, and a number already known keeps its earlier id.
        while (q.next()) {
            if (!m_options.clearFirst && !m_known.contains(q.value(1).toInt()))
                m_known.insert(q.value(1).toInt(), q.value(0).toInt());
        }
        return true;
    }

    // Addresses the row by id, so other rows with the same number keep their texts.
    bool runUpdate(QSqlQuery &q, const EtLine &l)
    {
        q.prepare(QStringLiteral("update extracttext set ettext1 = ?, ettext2 = ?, ettext3 = ?, "
                                 "ettext4 = ?, ettext5 = ?, ettext6 = ?, ettext7 = ?, "
                                 "ettext8 = ? where id = ?"));
        bindTexts(q, l);
        q.addBindValue(l.updateId);
        return q.exec();
    }

    // Updates run first and the inserts follow in one statement. That reordering is harmless in
    // merge mode because add() keeps numbers unique within a batch. The pointers in inserts stay
    // valid as m_batch is not changed until flush() clears it.
    bool storeBatch(QSqlQuery &q)
    {
        std::vector<const EtLine *> inserts;
        for (const EtLine &l : m_batch) {
            if (l.updateId == 0)
                inserts.push_back(&l);
            else if (!runUpdate(q, l))
                return false;
        }
        if (inserts.empty())
            return true;
        // A load that only inserts needs no ids back: one COPY.
        if (PGconn *pg = m_options.clearFirst ? PgHandle(m_db) : nullptr) {
            QByteArray rows;
            for (const EtLine *l : inserts) {
                // COPY's text format puts a tab between columns and a line feed after each row:
                // record 12 of file 3 starts "3", tab, "12". The texts go through appendText() so
                // their content is not written raw.
                rows += QByteArray::number(m_fileNr) + '\t' + QByteArray::number(l->number);
                for (const QString &t : l->texts) {
                    rows += '\t';
                    pgcopy::appendText(rows, t);
                }
                rows += '\n';
            }
            return copyIn(pg, rows);
        }
        return runInsert(q, inserts);
    }

    // Expects updateId as flush() set it. A failure here costs only this line.
    void storeOne(const EtLine &l)
    {
        QSqlQuery q(m_db);
        bool ok = exec(QStringLiteral("savepoint et_line"));
        if (ok)
            ok = l.updateId ? runUpdate(q, l) : runInsert(q, { &l });
        // Read before the rollback below, which runs on m_sp and would replace its error. If q has
        // no error, the savepoint itself was what failed.
        const QString message =
                ok ? QString() : (q.lastError().isValid() ? sqlError(q) : sqlError(m_sp));
        if (ok) {
            exec(QStringLiteral("release savepoint et_line"));
            ++m_result.stored;
            status(l.number, true);
        } else {
            exec(QStringLiteral("rollback to savepoint et_line"));
            failLine(QString::number(l.number), message);
        }
    }

    // The count is the running total of the load, not the size of the batch: two full batches of
    // 500 report 500, then 1000.
    void status(int number, bool stored)
    {
        m_result.status = stored ? QStringLiteral("%1 号ET导入成功,已导入%2条商品！")
                                           .arg(number)
                                           .arg(m_result.stored)
                                 : QStringLiteral("%1 号ET导入失败").arg(number);
        if (m_options.progress)
            m_options.progress(m_result.status);
    }

    QSqlDatabase m_db;
    qint64 m_fileNr;
    // References to the caller's objects, which must outlive the Loader.
    const EtImportOptions &m_options;
    EtImportResult &m_result;
    QSqlQuery m_sp;
    QHash<int, int> m_known; // number -> id of the record a line with it replaces
    // Numbers waiting in m_batch; filled in merge mode only.
    QSet<int> m_pending;
    std::vector<EtLine> m_batch;
    QString m_error;
};

// The first field as it stands in a line that could not be read, for the log.
QString rawNumber(std::string_view bytes)
{
    // Without a comma find() gives npos, and the minimum then cuts at 20 bytes. Latin-1 maps every
    // byte to a character, so bytes that are not valid GBK can still be shown.
    const std::size_t comma = bytes.find(',');
    return QString::fromLatin1(bytes.substr(0, std::min<std::size_t>(comma, 20)));
}

} // namespace

EtImportResult ImportEtText(QSqlDatabase db, const QString &path, qint64 fileNr,
                            const EtImportOptions &options)
{
    EtImportResult result;
    QByteArray bytes;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    Loader loader(db, fileNr, options, result);
    if (!loader.begin()) {
        db.rollback();
        result.error = loader.error();
        return result;
    }
    // The lines are views into bytes, which therefore has to stay unchanged during the loop.
    const std::string_view data(bytes.constData(), std::size_t(bytes.size()));
    std::u16string text;
    for (const ReceivedLine &line : splitReceivedLines(data)) {
        switch (decodeReceivedLine(line, 2, text)) {
        case LineState::Skip:
            continue;
        case LineState::Bad:
            loader.failLine(rawNumber(line.bytes),
                            line.length > MaxReceivedLineBytes
                                    ? QStringLiteral("line of %1 bytes, at most %2")
                                              .arg(line.length)
                                              .arg(MaxReceivedLineBytes)
                                    : QStringLiteral("bytes that are not GBK text"));
            continue;
        case LineState::Text:
            break;
        }
        exchange::EtTextRecord r;
        const QString lineText = QString::fromStdU16String(text);
        if (const auto err = exchange::parseEtLine(lineText, r, { true, true })) {
            loader.failLine(rawNumber(line.bytes), err->text());
            continue;
        }
        EtLine l;
        l.number = r.Number;
        l.texts = std::move(r.Texts);
        loader.add(std::move(l));
    }
    // Stores the last, partly filled batch: 1200 records in batches of 500 leave 200 here. It must
    // come before the stored count is tested.
    loader.flush();
    // The clearing stands on its own: a text without records still empties the file.
    if (result.stored == 0 && !options.clearFirst) {
        db.rollback();
    } else if (!db.commit()) {
        result.error = db.lastError().text();
        db.rollback();
        // Nothing counted so far survived the failed commit; ok keeps its initial false.
        result.stored = 0;
        return result;
    }
    result.ok = result.failed == 0;
    return result;
}

} // namespace recorddata::data
