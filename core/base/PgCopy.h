#pragma once
// COPY through libpq, for the imports that store many rows at once and the exports that write
// them: the text form of a value and the run of COPY ... FROM STDIN; the run of COPY ... TO STDOUT
// with its rows handed to a second thread, the undoing of the text form, and UTF-8 to GBK for the
// files the exports write. Header only, like PgHandle.h; its users link libpq and core_text.

#include "core/text/Gbk.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pgcopy {

// Appends a text in COPY's text form (UTF-8, backslash escapes) to `out` (a std::string or a
// QByteArray), encoded straight from UTF-16 (a lone surrogate becomes U+FFFD, as QString::toUtf8
// makes it).
template <typename Out>
void appendText(Out &out, const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += char(c);
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
}

// Runs `sql`, a COPY, and checks that the server now waits in the `expected` state. Otherwise
// it drains whatever else the command produced and gives the server's message.
inline bool startCopy(PGconn *pg, const char *sql, ExecStatusType expected, QString *refused)
{
    PGresult *res = PQexec(pg, sql);
    const bool started = PQresultStatus(res) == expected;
    if (!started) {
        const QString e = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        *refused = e.isEmpty() ? QStringLiteral("COPY refused") : e;
    }
    PQclear(res);
    if (!started)
        while ((res = PQgetResult(pg)))
            PQclear(res);
    return started;
}

// Runs `sql` (a COPY ... FROM STDIN) with `data` sent in pieces of 1 MB. False with the
// server's message in *error when the rows were not stored.
[[nodiscard]] inline bool copyIn(PGconn *pg, const char *sql, const char *data, std::size_t size,
                                 QString *error = nullptr)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QString refused;
    if (!startCopy(pg, sql, PGRES_COPY_IN, &refused))
        return fail(refused);
    bool sent = true;
    constexpr std::size_t Chunk = 1 << 20;
    for (std::size_t at = 0; at < size && sent; at += Chunk)
        sent = PQputCopyData(pg, data + at, int(std::min(Chunk, size - at))) == 1;
    PQputCopyEnd(pg, sent ? nullptr : "client stopped");
    QString message;
    bool stored = sent;
    while (PGresult *res = PQgetResult(pg)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            if (message.isEmpty())
                message = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            stored = false;
        }
        PQclear(res);
    }
    if (!sent && message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return stored || fail(message);
}

// Runs `sql` (a COPY ... TO STDOUT) and hands its rows to `take` on a second thread, in order,
// in runs of whole rows (each with its line feed) of about 256 KB: the rows are read from the
// server while the runs before them are formatted and written, and at most a few runs wait, so
// memory stays the same at any size. When `take` returns false it is given nothing more (the
// rows left are read and dropped). False with the server's or the connection's message in
// *error when the rows did not all come; a `take` that stopped is no error here, its caller
// knows why it stopped.
[[nodiscard]] inline bool copyOut(PGconn *pg, const char *sql,
                                  const std::function<bool(std::string_view rows)> &take,
                                  QString *error = nullptr)
{
    constexpr std::size_t Run = 256 << 10;
    constexpr std::size_t MaxWaiting = 4;
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QString refused;
    if (!startCopy(pg, sql, PGRES_COPY_OUT, &refused))
        return fail(refused);

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> waiting;
    std::vector<std::string> spare; // emptied runs, for their memory
    bool done = false;
    bool stopped = false;
    std::thread writer([&] {
        for (;;) {
            std::string run;
            bool skip = false;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !waiting.empty() || done; });
                if (waiting.empty())
                    return;
                run = std::move(waiting.front());
                waiting.pop_front();
                skip = stopped;
            }
            changed.notify_all();
            bool more = !skip;
            if (!skip) {
                try {
                    more = take(run);
                } catch (...) {
                    more = false; // out of memory: the caller sees its output unfinished
                }
            }
            run.clear();
            {
                std::lock_guard lock(mutex);
                stopped = stopped || !more;
                spare.push_back(std::move(run));
            }
            changed.notify_all();
        }
    });
    const auto hand = [&](std::string &run) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting.size() < MaxWaiting || stopped; });
        if (!stopped)
            waiting.push_back(std::move(run));
        run.clear();
        if (!spare.empty()) {
            run = std::move(spare.back());
            spare.pop_back();
        }
        lock.unlock();
        changed.notify_all();
    };

    std::string run;
    run.reserve(Run + (64 << 10));
    int got = 0;
    char *row = nullptr;
    while ((got = PQgetCopyData(pg, &row, 0)) > 0) {
        run.append(row, std::size_t(got));
        PQfreemem(row);
        if (run.size() >= Run)
            hand(run);
    }
    if (!run.empty())
        hand(run);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    writer.join();

    QString message;
    if (got == -2)
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    while (PGresult *res = PQgetResult(pg)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK && message.isEmpty())
            message = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    }
    if (message.isEmpty() && PQstatus(pg) != CONNECTION_OK)
        message = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return message.isEmpty() || fail(message);
}

// Undoes the text form's escapes of one field into `out`.
inline void unescape(std::string_view f, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '\\' && i + 1 < f.size()) {
            c = f[++i];
            switch (c) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'v':
                c = '\v';
                break;
            default:
                break; // "\\" and any other character stand for themselves
            }
        }
        out += c;
    }
}

// Length of the UTF-8 sequence led by `c`.
inline std::size_t utf8Length(unsigned char c)
{
    return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// The character of the UTF-8 sequence of `len` bytes at `at`.
inline char32_t utf8At(std::string_view s, std::size_t at, std::size_t len)
{
    const auto b = [&s](std::size_t k) { return char32_t(static_cast<unsigned char>(s[k])); };
    switch (len) {
    case 1:
        return b(at);
    case 2:
        return ((b(at) & 0x1F) << 6) | (b(at + 1) & 0x3F);
    case 3:
        return ((b(at) & 0x0F) << 12) | ((b(at + 1) & 0x3F) << 6) | (b(at + 2) & 0x3F);
    default:
        return ((b(at) & 0x07) << 18) | ((b(at + 1) & 0x3F) << 12) | ((b(at + 2) & 0x3F) << 6)
                | (b(at + 3) & 0x3F);
    }
}

// UTF-8 text to GBK, the bytes text::utf8ToGbk gives for the same text. Most of an export is
// digits and commas: ASCII bytes are copied, and each other character is looked up in a table
// filled from the code-page module as characters first appear (GBK codes every character on its
// own, so this gives the bytes of a whole conversion). One per thread of work.
class GbkWriter
{
public:
    template <typename Out>
    void append(Out &file, std::string_view utf8)
    {
        using Size = decltype(file.size());
        const auto put = [&file](const char *p, std::size_t n) { file.append(p, Size(n)); };
        std::size_t i = 0;
        while (i < utf8.size()) {
            std::size_t ascii = i;
            while (ascii < utf8.size() && (utf8[ascii] & 0x80) == 0)
                ++ascii;
            put(utf8.data() + i, ascii - i);
            i = ascii;
            if (i == utf8.size())
                break;
            const std::size_t len =
                    std::min(utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
            const char32_t cp = utf8At(utf8, i, len);
            if (len == 3 || len == 2) {
                Code &c = m_codes[cp & 0xFFFF];
                if (c.size == 0) {
                    const std::string b = text::utf8ToGbk(utf8.substr(i, len));
                    if (b.size() <= 2) {
                        c.size = char(b.size());
                        std::copy(b.begin(), b.end(), c.bytes);
                    } else {
                        put(b.data(), b.size());
                        i += len;
                        continue;
                    }
                }
                put(c.bytes, std::size_t(c.size));
            } else {
                const std::string b = text::utf8ToGbk(utf8.substr(i, len));
                put(b.data(), b.size());
            }
            i += len;
        }
    }

private:
    struct Code
    {
        char bytes[2] = {};
        char size = 0; // 0: not looked up yet
    };
    std::vector<Code> m_codes = std::vector<Code>(0x10000);
};

} // namespace pgcopy
