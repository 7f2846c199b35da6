#include "products/data/PluTextFile.h"
#include "core/base/SafeSave.h"

#include "core/base/PgCopy.h"
#include "core/base/PgHandle.h"
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace exchange;
using namespace products::data;

namespace {

QString fromGbk(std::string_view bytes, bool *valid)
{
    // Most lines are digits and Latin text: no code-page work for them.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
        *valid = true;
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    }
    const std::u16string u = text::gbkToUtf16(bytes, valid);
    return QString(reinterpret_cast<const QChar *>(u.data()), qsizetype(u.size()));
}

// One line of an imported file in the file's coding.
QString fromImportLine(std::string_view bytes, text::ImportCoding coding, bool *valid)
{
    if (coding == text::ImportCoding::Gbk)
        return fromGbk(bytes, valid);
    const std::u16string u = text::importLineToUtf16(bytes, coding, valid);
    return QString(reinterpret_cast<const QChar *>(u.data()), qsizetype(u.size()));
}

QString sqlError(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText().trimmed();
}

// ---- COPY text format of PostgreSQL ----

void copyText(std::string &out, const QString &s)
{
    pgcopy::appendText(out, s);
}

template <typename T>
void copyNumber(std::string &out, T v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void copyDate(std::string &out, const QDateTime &d)
{
    if (!d.isValid()) {
        out += "\\N";
        return;
    }
    out += formatDateTimeText(d).toLatin1().constData();
}

// One row of pluinfo in COPY's text form (columns in insert order).
void copyRow(std::string &out, const PluRecord &r)
{
    const char tab = '\t';
    copyNumber(out, r.FileNr), out += tab;
    copyNumber(out, r.PluNr), out += tab;
    copyText(out, r.EAN), out += tab;
    copyNumber(out, r.DepartmentNr), out += tab;
    copyNumber(out, r.GroupNr), out += tab;
    copyText(out, r.Name1), out += tab;
    copyText(out, r.Name2), out += tab;
    copyNumber(out, r.UnitPrice1), out += tab;
    copyNumber(out, r.UnitPrice2), out += tab;
    for (int v : { r.LabelNr1, r.LabelNr2, r.LabelNr3, r.Graphic1, r.Graphic2, r.Graphic3,
                   r.PluType, r.FixWeight, r.BarcodeNr, r.TareNr })
        copyNumber(out, v), out += tab;
    copyText(out, r.CountUnit), out += tab;
    copyNumber(out, r.PrintPacketDateFlag), out += tab;
    copyNumber(out, r.PrintPacketDateType), out += tab;
    copyNumber(out, r.PrintPacketDateOffset), out += tab;
    copyDate(out, r.PrintPacketDate), out += tab;
    copyNumber(out, r.PrintSellByDateFlag), out += tab;
    copyNumber(out, r.PrintSellByDateType), out += tab;
    copyNumber(out, r.PrintSellByDateOffset), out += tab;
    copyDate(out, r.PrintSellByDate), out += tab;
    copyNumber(out, r.PrintUseByDateFlag), out += tab;
    copyNumber(out, r.PrintUseByDateType), out += tab;
    copyNumber(out, r.PrintUseByDateOffset), out += tab;
    copyDate(out, r.PrintUseByDate), out += tab;
    copyNumber(out, r.ExtractTextNr), out += tab;
    copyNumber(out, r.NFNr), out += tab;
    copyDate(out, r.SpecialPriceStartdate), out += tab;
    copyDate(out, r.SpecialPriceenddate), out += tab;
    copyNumber(out, r.SpecialPrice), out += tab;
    for (int v : { r.ChangePriceFlag, r.DiscountFlag, r.SpecialPriceFlag, r.TraceablityPrintFlag,
                   r.WeightUnitFlag })
        copyNumber(out, v), out += tab;
    if (r.ChangeUnitPriceType)
        copyNumber(out, *r.ChangeUnitPriceType);
    else
        out += "\\N";
    out += '\n';
}

bool copyIn(PGconn *pg, const QByteArray &sql, const std::string &data)
{
    return pgcopy::copyIn(pg, sql.constData(), data.data(), data.size());
}

QString statusText(const QString &pluNr, const QString &name1, const QString &tail)
{
    return pluNr + QLatin1Char('\t') + name1 + QLatin1String("    ") + QLatin1Char('\t') + tail;
}

struct Entry
{
    int line = 0;
    PluRecord record; // FileNr already the target's
    std::string row; // the record in COPY's text form, line feed included
    bool update = false;
};

// The storing half of an import: lines go in batches; a batch is one COPY (and one UPDATE over
// a staging table for the records that already exist) under a savepoint. When a batch fails,
// it is undone and its lines are stored one by one, each under its own savepoint, so only the
// failing line is left out and the database's message names it.
class Storer
{
public:
    static constexpr int BatchSize = 2000;

    Storer(QSqlDatabase db, qint64 fileNr, PluImportResult &result, const PluImportOptions &options)
        : m_db(db),
          m_fileNr(fileNr),
          m_result(result),
          m_options(options),
          m_pg(PgHandle(db)),
          m_insert(db),
          m_update(db),
          m_sp(db)
    {
    }

    QString prepare()
    {
        if (!m_insert.prepare(insertSql(ColumnCount)))
            return sqlError(m_insert);
        if (!m_update.prepare(updateByKeySql(ColEAN, ColChangeUnitPriceType)))
            return sqlError(m_update);
        return {};
    }

    QSet<int> &known() { return m_known; }

    // Queues one record; returns false when the import is to stop (cancel or a lost connection).
    bool add(Entry e)
    {
        if (m_batchPlus.contains(e.record.PluNr) && !flush())
            return false;
        e.update = m_known.contains(e.record.PluNr);
        m_known.insert(e.record.PluNr);
        m_batchPlus.insert(e.record.PluNr);
        m_batch.push_back(std::move(e));
        return m_batch.size() < BatchSize || flush();
    }

    bool flush()
    {
        if (m_batch.empty())
            return true;
        bool done = false;
        const bool updates = std::any_of(m_batch.begin(), m_batch.end(),
                                         [](const Entry &e) { return e.update; });
        if (m_pg && updates && !m_stageReady) {
            // Dropped with the transaction; made outside the batch savepoint so that an undone
            // batch keeps it.
            m_stageReady = exec(QStringLiteral("create temp table plu_import_stage on commit drop "
                                               "as select * from pluinfo with no data"));
        }
        if (m_pg && exec(QStringLiteral("savepoint plu_batch"))) {
            done = copyBatch();
            exec(done ? QStringLiteral("release savepoint plu_batch")
                      : QStringLiteral("rollback to savepoint plu_batch"));
        }
        if (done) {
            for (const Entry &e : m_batch)
                stored(e);
        } else {
            for (const Entry &e : m_batch) {
                storeOne(e);
                if (lost() || cancelled())
                    return false;
            }
        }
        report();
        m_batch.clear();
        m_batchPlus.clear();
        return !cancelled();
    }

    QString fatal() const { return m_fatal; }

private:
    bool exec(const QString &sql)
    {
        if (m_sp.exec(sql))
            return true;
        m_lastError = sqlError(m_sp);
        return false;
    }

    bool copyBatch()
    {
        std::string inserts, updates;
        inserts.reserve(m_batch.size() * 400);
        for (const Entry &e : m_batch)
            (e.update ? updates : inserts) += e.row;
        static const QByteArray columns = [] {
            QByteArray s;
            for (int c = 0; c < ColumnCount; ++c)
                s += (c ? ", " : "") + QByteArray(ColumnNames[std::size_t(c)]);
            return s;
        }();
        if (!inserts.empty() && !copyIn(m_pg, "copy pluinfo (" + columns + ") from stdin", inserts))
            return false;
        if (!updates.empty()) {
            if (!m_stageReady)
                return false;
            if (!copyIn(m_pg, "copy plu_import_stage (" + columns + ") from stdin", updates))
                return false;
            QString set;
            for (int c = ColEAN; c < ColumnCount; ++c)
                set += QStringLiteral("%1%2 = s.%2")
                               .arg(c == ColEAN ? "" : ", ", ColumnNames[std::size_t(c)]);
            if (!exec(QStringLiteral("update pluinfo p set %1 from plu_import_stage s "
                                     "where p.filenr = s.filenr and p.plunr = s.plunr")
                              .arg(set))
                || !exec(QStringLiteral("truncate plu_import_stage")))
                return false;
        }
        return true;
    }

    void storeOne(const Entry &e)
    {
        PluRecord r = e.record;
        r.FileNr = m_fileNr;
        if (!exec(QStringLiteral("savepoint plu_line"))) {
            failed(e, m_lastError);
            return;
        }
        QSqlQuery &q = e.update ? m_update : m_insert;
        if (e.update) {
            bindColumns(q, r, ColEAN, ColChangeUnitPriceType);
            q.addBindValue(m_fileNr);
            q.addBindValue(r.PluNr);
        } else {
            bindColumns(q, r, ColFileNr, ColChangeUnitPriceType);
        }
        if (q.exec()) {
            exec(QStringLiteral("release savepoint plu_line"));
            stored(e);
        } else {
            const QString message = sqlError(q);
            exec(QStringLiteral("rollback to savepoint plu_line"));
            if (!e.update)
                m_known.remove(r.PluNr); // not in the data file after all
            failed(e, message);
        }
        if ((m_result.stored + m_result.failed) % 50 == 0)
            report();
    }

    // The last line handled; its status text is made only when it is shown.
    void stored(const Entry &e)
    {
        ++m_result.stored;
        m_last = { e.record.PluNr, e.record.Name1, m_result.stored, true };
    }

    void failed(const Entry &e, const QString &message)
    {
        ++m_result.failed;
        m_result.failures.append(
                { e.line, QString::number(e.record.PluNr), e.record.Name1, message });
        m_last = { e.record.PluNr, e.record.Name1, 0, true };
    }

    void report()
    {
        const QString status = !m_last.any
                ? QString()
                : statusText(
                        QString::number(m_last.pluNr), m_last.name1,
                        m_last.storedAt > 0
                                ? QStringLiteral("导入成功,已导入%1条商品！").arg(m_last.storedAt)
                                : QStringLiteral("导入失败"));
        m_result.status = status;
        if (m_options.progress)
            m_options.progress({ PluImportProgress::Storing, m_result.stored + m_result.failed,
                                 m_result.stored, m_result.failed, status });
    }

    bool cancelled() const { return m_options.cancel && *m_options.cancel; }

    bool lost()
    {
        if (m_pg && PQstatus(m_pg) != CONNECTION_OK) {
            m_fatal = QStringLiteral("connection to the database lost");
            return true;
        }
        return false;
    }

    QSqlDatabase m_db;
    qint64 m_fileNr;
    PluImportResult &m_result;
    const PluImportOptions &m_options;
    PGconn *m_pg;
    QSqlQuery m_insert, m_update, m_sp;
    QSet<int> m_known;
    QSet<int> m_batchPlus;
    std::vector<Entry> m_batch;
    bool m_stageReady = false;
    QString m_lastError;
    struct Last
    {
        int pluNr = 0;
        QString name1;
        int storedAt = 0; // the count of stored lines with it; 0: it failed
        bool any = false;
    } m_last;
    QString m_fatal;
};

// The lines of a file read in chunks, so that a file of any size takes the same memory. A line
// comes without its line feed, with its length in the file (line feed included). A line longer
// than any reader takes comes as its head only: enough to name it, or nothing when it holds only
// blanks.
class LineReader
{
public:
    static constexpr qint64 Chunk = 1 << 20;

    explicit LineReader(QFile &file) : m_file(file) { }

    bool next(std::string_view &line, qint64 &length)
    {
        for (;;) {
            const qsizetype nl = m_buf.indexOf('\n', m_at);
            if (nl >= 0) {
                line = std::string_view(m_buf.constData() + m_at, std::size_t(nl - m_at));
                length = nl + 1 - m_at;
                m_at = nl + 1;
                return true;
            }
            if (m_eof) {
                if (m_at >= m_buf.size())
                    return false;
                line = std::string_view(m_buf.constData() + m_at, std::size_t(m_buf.size() - m_at));
                length = m_buf.size() - m_at;
                m_at = m_buf.size();
                return true;
            }
            if (m_buf.size() - m_at > MaxLineBytes)
                return skipLong(line, length);
            m_buf.remove(0, m_at);
            m_at = 0;
            fill();
        }
    }

    QString error() const { return m_error; }

private:
    // Reads on; false at the end of the file (or a read error).
    bool fill()
    {
        const qsizetype had = m_buf.size();
        m_buf.resize(had + Chunk);
        const qint64 n = m_file.read(m_buf.data() + had, Chunk);
        m_buf.resize(had + std::max<qint64>(n, 0));
        if (n < 0)
            m_error = m_file.errorString();
        if (n <= 0)
            m_eof = true;
        return n > 0;
    }

    static bool blank(std::string_view s)
    {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == 0x1A; });
    }

    bool skipLong(std::string_view &line, qint64 &length)
    {
        m_head = m_buf.mid(m_at, 64);
        bool allBlank = true;
        length = 0;
        for (;;) {
            const qsizetype nl = m_buf.indexOf('\n', m_at);
            const qsizetype end = nl < 0 ? m_buf.size() : nl;
            allBlank = allBlank
                    && blank(std::string_view(m_buf.constData() + m_at, std::size_t(end - m_at)));
            length += end - m_at + (nl < 0 ? 0 : 1);
            m_at = nl < 0 ? end : nl + 1;
            if (nl >= 0)
                break;
            m_buf.clear();
            m_at = 0;
            if (!fill())
                break;
        }
        line = allBlank ? std::string_view()
                        : std::string_view(m_head.constData(), std::size_t(m_head.size()));
        return true;
    }

    QFile &m_file;
    QByteArray m_buf;
    QByteArray m_head;
    qsizetype m_at = 0;
    bool m_eof = false;
    QString m_error;
};

// The reading half of an import, on a thread of its own: lines are read, decoded, checked and
// parsed (and their COPY rows made) while the calling thread stores the batches before them, so
// the database and the parsing work side by side. The database is only ever used by the calling
// thread. Lines come in pieces that end where the progress is due (every 50 lines), with the
// lines that failed to parse; at most a few batches wait, so memory stays flat.
class LineParser
{
public:
    static constexpr int ProgressEvery = 50;
    static constexpr std::size_t MaxWaiting = 80; // pieces of 50 lines: two batches ahead

    struct Piece
    {
        int progressAt = 0; // the line before which the progress is due, or 0
        std::vector<Entry> entries;
        QList<PluImportFailure> failures;
    };

    LineParser(QFile &file, text::ImportCodingChoice coding, QDate today, qint64 fileNr)
        : m_file(file),
          m_coding(coding),
          m_today(today),
          m_fileNr(fileNr)
    {
        m_thread = std::thread([this] { run(); });
    }

    ~LineParser()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    LineParser(const LineParser &) = delete;
    LineParser &operator=(const LineParser &) = delete;

    // The next piece; false once every line has been handed out (error() tells whether the
    // file could not be read to its end).
    bool next(Piece &out)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pieces.empty() || m_done; });
        if (m_pieces.empty())
            return false;
        out = std::move(m_pieces.front());
        m_pieces.pop_front();
        if (m_pieces.size() + 1 == MaxWaiting)
            m_changed.notify_all();
        return true;
    }

    QString error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    void run()
    {
        QString error;
        try {
            error = parseAll();
        } catch (const std::bad_alloc &) {
            error = QStringLiteral("out of memory");
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done = true;
        m_changed.notify_all();
    }

    // False when the reader of the pieces has gone.
    bool hand(Piece &piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pieces.size() < MaxWaiting || m_stop; });
        if (m_stop)
            return false;
        m_pieces.push_back(std::move(piece));
        piece = Piece();
        m_changed.notify_all();
        return true;
    }

    QString parseAll()
    {
        LineReader reader(m_file);
        std::string_view raw;
        qint64 rawLength = 0;
        int lineNo = 0;
        Piece piece;
        while (reader.next(raw, rawLength)) {
            if (lineNo == 0 && m_coding.bomLength > 0 && raw.size() >= m_coding.bomLength)
                raw.remove_prefix(m_coding.bomLength);
            // CR LF or a line feed alone ends a line.
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            ++lineNo;
            if (lineNo % ProgressEvery == 0) {
                if (!hand(piece))
                    return {};
                piece.progressAt = lineNo;
            }
            parseLine(raw, rawLength, lineNo, piece);
        }
        if (!piece.entries.empty() || !piece.failures.isEmpty() || piece.progressAt)
            hand(piece);
        return reader.error();
    }

    void parseLine(std::string_view raw, qint64 rawLength, int lineNo, Piece &piece)
    {
        if (std::all_of(raw.begin(), raw.end(),
                        [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == 0x1A; }))
            return; // blank lines (and an old end-of-file mark) are no records
        if (rawLength > MaxLineBytes) {
            piece.failures.append(
                    { lineNo,
                      QString::fromLatin1(raw.substr(0, std::min<std::size_t>(raw.find(','), 20))),
                      {},
                      QStringLiteral("line of %1 bytes, at most %2")
                              .arg(rawLength)
                              .arg(MaxLineBytes) });
            return;
        }
        bool valid = true;
        const QString line = fromImportLine(raw, m_coding.coding, &valid);
        if (!valid) {
            const qsizetype bad = line.indexOf(QChar(0xFFFD));
            const int field = int(QStringView(line).left(bad).count(QLatin1Char(','))) + 1;
            piece.failures.append({ lineNo, rawPluNumber(line), rawName1(line),
                                    QStringLiteral("field %1: bytes that are not %2 text")
                                            .arg(field)
                                            .arg(m_coding.coding == text::ImportCoding::Utf8
                                                         ? QStringLiteral("UTF-8")
                                                         : QStringLiteral("GBK")) });
            return;
        }
        Entry e;
        e.line = lineNo;
        if (const std::optional<LineError> err = parseStandardLine(line, e.record, m_today)) {
            piece.failures.append({ lineNo, rawPluNumber(line), rawName1(line), err->text() });
            return;
        }
        e.record.FileNr = m_fileNr;
        copyRow(e.row, e.record);
        piece.entries.push_back(std::move(e));
    }

    QFile &m_file;
    const text::ImportCodingChoice m_coding;
    const QDate m_today;
    const qint64 m_fileNr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Piece> m_pieces;
    bool m_done = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread; // last: started once the rest is made
};

// ---- the standard text export, straight from the server's COPY rows ----

// How a column is written in a standard line.
enum class OutKind { Number, Text, Price, Date, Flag, SmallCode };

struct OutColumn
{
    const char *name;
    OutKind kind;
};

// The 42 fields of a standard line in their order.
constexpr OutColumn LineColumns[StandardFieldCount] = {
    { "plunr", OutKind::Number },
    { "ean", OutKind::Text },
    { "departmentnr", OutKind::Number },
    { "groupnr", OutKind::Number },
    { "name1", OutKind::Text },
    { "unitprice1", OutKind::Price },
    { "unitprice2", OutKind::Price },
    { "labelnr1", OutKind::Number },
    { "labelnr2", OutKind::Number },
    { "labelnr3", OutKind::Number },
    { "graphic1", OutKind::Number },
    { "graphic2", OutKind::Number },
    { "graphic3", OutKind::Number },
    { "plutype", OutKind::Number },
    { "fixweight", OutKind::Number },
    { "barcodenr", OutKind::Number },
    { "tarenr", OutKind::Number },
    { "countunit", OutKind::Text },
    { "printpacketdateflag", OutKind::Flag },
    { "printpacketdatetype", OutKind::Flag },
    { "printpacketdateoffset", OutKind::Number },
    { "printpacketdate", OutKind::Date },
    { "printsellbydateflag", OutKind::Flag },
    { "printsellbydatetype", OutKind::Flag },
    { "printsellbydateoffset", OutKind::Number },
    { "printsellbydate", OutKind::Date },
    { "printusebydateflag", OutKind::Flag },
    { "printusebydatetype", OutKind::Flag },
    { "printusebydateoffset", OutKind::Number },
    { "printusebydate", OutKind::Date },
    { "extracttextnr", OutKind::Number },
    { "nfnr", OutKind::Number },
    { "specialpricestartdate", OutKind::Date },
    { "specialpriceenddate", OutKind::Date },
    { "specialprice", OutKind::Price },
    { "changepriceflag", OutKind::Flag },
    { "discountflag", OutKind::Flag },
    { "specialpriceflag", OutKind::Flag },
    { "traceablityprintflag", OutKind::Flag },
    { "weightunitflag", OutKind::SmallCode },
    { "changeunitpricetype", OutKind::SmallCode },
    { "name2", OutKind::Text },
};

// `isoDates`: the session writes date-times in ISO form, which the server makes far faster than
// to_char and which reads the same once a " BC" is dropped.
std::string exportCopySql(qint64 fileNr, bool isoDates)
{
    std::string cols;
    for (const OutColumn &c : LineColumns) {
        if (!cols.empty())
            cols += ", ";
        if (c.kind == OutKind::Date && !isoDates) {
            cols += "to_char(";
            cols += c.name;
            cols += ", 'YYYY-MM-DD HH24:MI:SS')";
        } else {
            cols += c.name;
        }
    }
    return "copy (select " + cols + " from pluinfo where filenr = " + std::to_string(fileNr)
            + " order by plunr) to stdout";
}

using pgcopy::utf8At;
using pgcopy::utf8Length;

// A text field as formatStandardLine writes it (trimmed like QString::trimmed, then escaped),
// in UTF-8.
void appendLineText(std::string &out, std::string_view t)
{
    std::size_t begin = 0, end = t.size();
    while (begin < end) {
        const std::size_t len =
                std::min(utf8Length(static_cast<unsigned char>(t[begin])), end - begin);
        if (!QChar::isSpace(utf8At(t, begin, len)))
            break;
        begin += len;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80)
            --start;
        if (!QChar::isSpace(utf8At(t, start, end - start)))
            break;
        end = start;
    }
    for (std::size_t i = begin; i < end; ++i) {
        const char c = t[i];
        if (c == '\r') {
            if (i + 1 < end && t[i + 1] == '\n')
                ++i;
            out += "[<br>]";
        } else if (c == '\n') {
            out += "[<br>]";
        } else if (c == ',') {
            out += "[<2C>]";
        } else if (c == '\'') {
            out += "\xE2\x80\x99"; // U+2019
        } else {
            out += c;
        }
    }
}

void appendQString(std::string &out, const QString &s)
{
    const QByteArray u = s.toUtf8();
    out.append(u.constData(), std::size_t(u.size()));
}

void appendPrice(std::string &out, std::string_view f)
{
    double v = 0;
    if (f != "\\N") {
        // The forms the driver reads besides plain numbers.
        if (f == "Infinity" || f == "-Infinity" || f == "NaN") {
            v = f == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                           : (f[0] == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
        } else {
            std::from_chars(f.data(), f.data() + f.size(), v);
        }
    }
    const double a = std::fabs(v);
    if (v == 0) {
        out += '0';
    } else if (a >= 1e-4 && a < 1e15) {
        // Shortest round-trip digits, no exponent: as QString::number(v, 'f', shortest).
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        out.append(buf, r.ptr);
    } else {
        appendQString(out, decimalText(v));
    }
}

// Date-times of a file repeat: their formatted text is kept by the text the server sent.
class DateTexts
{
public:
    void append(std::string &out, std::string_view f)
    {
        if (f == "\\N") {
            out += zero();
            return;
        }
        if (f.ends_with(" BC"))
            f.remove_suffix(3); // as to_char's YYYY has it
        std::size_t h = std::hash<std::string_view>()(f);
        Slot &slot = m_slots[h % m_slots.size()];
        if (slot.key != f) {
            slot.key.assign(f);
            const std::optional<QDateTime> d =
                    parseDateTimeText(QString::fromLatin1(f.data(), qsizetype(f.size())));
            slot.value.clear();
            if (d && d->isValid())
                appendQString(slot.value, formatDateTimeText(*d));
            else
                slot.value = zero();
        }
        out += slot.value;
    }

private:
    const std::string &zero()
    {
        if (m_zero.empty())
            appendQString(m_zero, formatDateTimeText(QDateTime(QDate(1899, 12, 30), QTime(0, 0))));
        return m_zero;
    }
    struct Slot
    {
        std::string key;
        std::string value;
    };
    std::array<Slot, 256> m_slots;
    std::string m_zero;
};

// One COPY text row (its newline included) to one standard line, CR LF included, in UTF-8.
// False when the row does not hold the 42 fields.
bool appendStandardLine(std::string &out, std::string_view row, DateTexts &dates,
                        std::string &scratch)
{
    if (!row.empty() && row.back() == '\n')
        row.remove_suffix(1);
    std::size_t at = 0;
    for (int k = 0; k < StandardFieldCount; ++k) {
        if (at > row.size())
            return false;
        const std::size_t tab = std::min(row.find('\t', at), row.size());
        const std::string_view f = row.substr(at, tab - at);
        at = tab + 1;
        const bool null = f == "\\N";
        switch (LineColumns[k].kind) {
        case OutKind::Number:
            if (null)
                out += '0';
            else
                out += f;
            break;
        case OutKind::Flag:
            out += f == "1" ? '1' : '0';
            break;
        case OutKind::SmallCode:
            out += f.size() == 1 && f[0] >= '0' && f[0] <= '3' ? f[0] : '0';
            break;
        case OutKind::Price:
            appendPrice(out, f);
            break;
        case OutKind::Date:
            dates.append(out, f);
            break;
        case OutKind::Text:
            if (!null) {
                if (f.find('\\') == std::string_view::npos) {
                    appendLineText(out, f);
                } else {
                    pgcopy::unescape(f, scratch);
                    appendLineText(out, scratch);
                }
            }
            break;
        }
        out += k + 1 < StandardFieldCount ? ',' : '\r';
    }
    out += '\n';
    return at == row.size() + 1;
}

} // namespace

QString PluImportFailure::logLine() const
{
    return pluNr + QLatin1Char('\t') + name1 + QLatin1String("  ") + QLatin1Char('\t')
            + QLatin1String(" Err:") + message;
}

bool ExportStandardText(QSqlDatabase db, const QString &path, qint64 fileNr, QString *error)
{
    auto fail = [error](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    PGconn *pg = PgHandle(db);
    if (!pg)
        return fail(QStringLiteral("no PostgreSQL connection"));
    // The rows come as COPY text and are written without a record in between: on files of a
    // million lines the per-value work of a query result costs several times the server's.
    // The file is written as the rows come, into a file beside it that replaces it at the end,
    // so memory stays the same at any size and a failed export leaves the old file.
    safesave::FileWriter out(path);
    if (QString e; !out.open(&e))
        return fail(e);
    const char *dateStyle = PQparameterStatus(pg, "DateStyle");
    const bool isoDates = dateStyle && std::string_view(dateStyle).starts_with("ISO");
    // The rows are read on this thread and formatted, converted and written on a second one.
    std::string lines; // a run's lines in UTF-8
    std::string piece; // the same in GBK
    std::string scratch;
    DateTexts dates;
    pgcopy::GbkWriter gbk;
    bool rowsOk = true;
    const auto take = [&](std::string_view rows) {
        std::size_t at = 0;
        while (at < rows.size()) {
            const std::size_t end = std::min(rows.find('\n', at), rows.size() - 1);
            if (!appendStandardLine(lines, rows.substr(at, end + 1 - at), dates, scratch))
                rowsOk = false;
            at = end + 1;
        }
        gbk.append(piece, lines);
        lines.clear();
        const bool written = out.write(QByteArrayView(piece.data(), qsizetype(piece.size())));
        piece.clear();
        return written; // a failed write is kept and reported by commit()
    };
    QString copyError;
    if (!pgcopy::copyOut(pg, exportCopySql(fileNr, isoDates).c_str(), take, &copyError))
        return fail(copyError);
    if (!rowsOk)
        return fail(QStringLiteral("unexpected row from the server"));
    QString saveError;
    if (!out.commit(&saveError))
        return fail(saveError);
    return true;
}

PluImportResult ImportStandardText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                   const PluImportOptions &options)
{
    PluImportResult result;
    auto finish = [&result]() {
        std::sort(result.failures.begin(), result.failures.end(),
                  [](const PluImportFailure &a, const PluImportFailure &b) {
                      return a.line < b.line;
                  });
        result.failed = int(result.failures.size());
        for (const PluImportFailure &f : std::as_const(result.failures))
            result.memLog.prepend(f.logLine());
        result.ok =
                result.opened && !result.cancelled && result.error.isEmpty() && result.failed == 0;
        return result;
    };
    auto cancelled = [&options]() { return options.cancel && *options.cancel; };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return finish();
    }
    result.opened = true;
    // The coding is decided over the whole file first (read in pieces, so memory stays flat):
    // a file that is valid UTF-8 with non-ASCII text, or starts with the byte-order mark, is UTF-8.
    const text::ImportCodingChoice coding =
            text::chooseImportCodingOfFile(QFile::encodeName(path).toStdString());

    // Lines are read, checked and stored as they come, in the Storer's batches, inside the one
    // transaction: the file is never held whole, so memory stays the same at any size. The
    // transaction starts with the first usable line; the old records of a replace go then, and
    // a failed, cancelled or empty import rolls it back, so they stay.
    std::optional<Storer> storer;
    bool inTransaction = false;
    auto abandon = [&](const QString &why) {
        if (inTransaction)
            db.rollback();
        result.error = why;
        result.stored = 0;
        return finish();
    };
    auto begin = [&]() -> QString {
        if (!db.transaction())
            return db.lastError().text();
        inTransaction = true;
        storer.emplace(db, fileNr, result, options);
        if (QString e = storer->prepare(); !e.isEmpty())
            return e;
        QSqlQuery q(db);
        if (options.emptyFirst) {
            q.prepare(QStringLiteral("delete from pluinfo where filenr = ?"));
            q.addBindValue(fileNr);
            if (!q.exec())
                return sqlError(q);
        } else {
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("select plunr from pluinfo where filenr = ?"));
            q.addBindValue(fileNr);
            if (!q.exec())
                return sqlError(q);
            while (q.next())
                storer->known().insert(q.value(0).toInt());
        }
        return {};
    };

    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    LineParser parser(file, coding, today, fileNr);
    LineParser::Piece piece;
    bool going = true;
    while (going && parser.next(piece)) {
        if (piece.progressAt) {
            if (options.progress)
                options.progress({ PluImportProgress::Reading,
                                   piece.progressAt,
                                   0,
                                   int(result.failures.size()),
                                   {} });
            if (cancelled()) {
                result.cancelled = true;
                return abandon(QStringLiteral("cancelled"));
            }
        }
        result.failures.append(std::move(piece.failures));
        for (Entry &e : piece.entries) {
            if (!storer) {
                if (const QString why = begin(); !why.isEmpty())
                    return abandon(why);
            }
            going = storer->add(std::move(e));
            if (!going)
                break;
        }
    }
    if (going && !parser.error().isEmpty())
        return abandon(parser.error());
    if (!storer) {
        // Not one line to store: the database was not touched.
        result.status.clear();
        return finish();
    }
    if (going)
        going = storer->flush();
    if (!going) {
        if (cancelled()) {
            result.cancelled = true;
            return abandon(QStringLiteral("cancelled"));
        }
        return abandon(storer->fatal());
    }
    if (result.stored == 0) {
        db.rollback();
        return finish();
    }
    if (!db.commit())
        return abandon(db.lastError().text());
    result.emptied = options.emptyFirst;
    return finish();
}

QString PluImportLog::formatLine(const QString &text, const QDateTime &now)
{
    return now.toString(QStringLiteral("MM-dd hh:mm:ss")) + QLatin1String("   ") + text;
}

void PluImportLog::AppendImportLog(const QString &text, const QDateTime &now)
{
    if (m_lines.size() > MaxLines)
        m_lines.clear();
    m_lines.append(formatLine(text, now));
}
