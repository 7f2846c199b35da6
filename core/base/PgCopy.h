#pragma once
// COPY ... FROM STDIN through libpq, for the imports that store many rows at once: the text form
// of a value and the run of the command. Header only, like PgHandle.h; its users link libpq.

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <cstddef>

namespace pgcopy {

// Appends a text in COPY's text form (UTF-8, backslash escapes) to `out` (a std::string or a
// QByteArray).
template <typename Out>
void appendText(Out &out, const QString &text)
{
    for (const char c : text.toUtf8()) {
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
            out += c;
        }
    }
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
    PGresult *res = PQexec(pg, sql);
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        QString e = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
        // Drain whatever else the command produced.
        while ((res = PQgetResult(pg)))
            PQclear(res);
        return fail(e.isEmpty() ? QStringLiteral("COPY refused") : e);
    }
    PQclear(res);
    bool sent = true;
    constexpr std::size_t Chunk = 1 << 20;
    for (std::size_t at = 0; at < size && sent; at += Chunk)
        sent = PQputCopyData(pg, data + at, int(std::min(Chunk, size - at))) == 1;
    PQputCopyEnd(pg, sent ? nullptr : "client stopped");
    QString message;
    bool stored = sent;
    while ((res = PQgetResult(pg))) {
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

} // namespace pgcopy
