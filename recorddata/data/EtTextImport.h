#pragma once
// Loading an extra-text exchange text (received from a scale or converted by an import
// solution) into the records of one extra-text file.
//
// Lines are read as the received table texts are (ReceivedText.h): CR LF, a lone CR or LF ends
// a line; a line of 2 bytes or less with its line end is skipped; a line over 1023 bytes or not
// valid GBK fails as a whole. A line is taken apart by the exchange codec: a first field that is
// not a whole number is record 0, "[<pr>]" and the escapes match in any letter case, and
// apostrophes are stored as U+2019.
//
// One transaction: the lines go in batches, each batch under a savepoint; when a batch fails it
// is undone and its lines are stored one by one under their own savepoints, so only the failing
// lines are left out and each is named in the log with the database's message.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace recorddata::data {

struct EtImportOptions
{
    // Replace the file's records: they are deleted inside the load's transaction (also when
    // the text holds no record or cannot be opened) and every line is inserted. Otherwise a
    // line replaces the texts of the record with its number, or is inserted.
    bool clearFirst = false;
    // The progress label's text after each stored or failed line (or batch of lines).
    std::function<void(const QString &status)> progress;
    // Lines per batch.
    int batchSize = 500;
};

struct [[nodiscard]] EtImportResult
{
    bool ok = false; // no line failed (also when the text could not be opened or held no line)
    int stored = 0;
    int failed = 0;
    QString status; // the progress label's last text
    QStringList errLines; // "<number> 号ET Err:<message>", the newest first
    QString error; // the transaction could not start or commit; nothing was stored
};

EtImportResult ImportEtText(QSqlDatabase db, const QString &path, qint64 fileNr,
                            const EtImportOptions &options = {});

} // namespace recorddata::data
