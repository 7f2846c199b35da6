#pragma once
// Standard PLU text files: export of one data file's PLU records, import of a file into one data
// file, and the import log of the PLU data files screen. Files are GBK with CR LF line ends. No
// message boxes here: results and log lines are returned for the screen to show.

#include "core/exchange/PluText.h"
#include "products/data/PluRecord.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Writes every PLU record of data file `fileNr`, ordered by PLU number, to `path` (replaced
// atomically: a failed export leaves an existing file as it was). True when the file was written,
// also when the data file holds no record (an empty file).
[[nodiscard]] bool ExportStandardText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                      QString *error = nullptr);

struct PluImportProgress
{
    enum Phase { Reading, Storing };
    Phase phase = Reading;
    int line = 0; // lines read so far (Reading) or handled so far (Storing)
    int stored = 0;
    int failed = 0;
    QString status; // the progress label's text for the last line handled
};

struct PluImportOptions
{
    // Replace the data file's records: they are deleted inside the import's transaction once the
    // file has been read, so a failed, cancelled or empty import keeps them.
    bool emptyFirst = false;
    // Called every 50 lines (the screen updates its label and processes pending events).
    std::function<void(const PluImportProgress &)> progress;
    // Polled with the progress; when it turns true the import stops and stores nothing.
    const bool *cancel = nullptr;
    // Fills empty date fields; today when not set.
    QDate today;
};

struct PluImportFailure
{
    int line = 0; // line number in the file, from 1
    QString pluNr; // the PLU number as it stands in the line
    QString name1; // the name as read
    QString message; // field and reason, or the database's message
    QString logLine() const; // the line the log memo shows for it
};

struct [[nodiscard]] PluImportResult
{
    bool ok = false; // the file was read and every line stored
    bool opened = false; // the file could be opened
    bool cancelled = false;
    bool emptied = false; // the data file's old records were replaced
    int stored = 0; // lines stored (committed)
    int failed = 0; // lines that failed
    QString error; // why the import as a whole failed (file, database), else empty
    QString status; // the progress label's last text
    QList<PluImportFailure> failures; // in file order
    QStringList memLog; // failure lines as the log memo shows them, newest on top
};

// Reads `path` into the PLU records of data file `fileNr` in one transaction: a line whose PLU
// number the data file already holds (or an earlier line of the file stored) updates that
// record, any other inserts one. A line that cannot be read or stored is reported and left out;
// the other lines are stored. When no line could be stored nothing changes.
PluImportResult ImportStandardText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                   const PluImportOptions &options = {});

// The import log of the PLU data files screen: lines of "MM-dd hh:mm:ss", three blanks and the
// text; emptied before an append once it holds more than 300 lines.
class PluImportLog
{
public:
    static constexpr int MaxLines = 300;

    void AppendImportLog(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

    static QString formatLine(const QString &text, const QDateTime &now);

private:
    QStringList m_lines;
};
