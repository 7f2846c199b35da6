#pragma once
// The PLUs of a photo folder (table plupicinfo) and the auto-match that gives them photos from
// the picture library PicLib by keywords of its index metadata-classify.csv.

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

namespace smartscale::data {

// Whether PLU data file pluFileNr holds any PLU.
bool DataFileHasPlus(QSqlDatabase db, qint64 pluFileNr);
// Replaces the PLUs of photo folder folderNr by the PLUs of data file pluFileNr (number, first
// name and first unit price, in PLU order) in one transaction: a failure, or a data file
// without PLUs, keeps the old rows. The number of rows copied, or -1 with *error.
[[nodiscard]] int ImportFolderPlus(QSqlDatabase db, qint64 folderNr, qint64 pluFileNr,
                                   QString *error);
// The PLU numbers of a folder in PLU order.
QList<qint64> FolderPluNrs(QSqlDatabase db, qint64 folderNr);

// --- the library index -------------------------------------------------------------------

// The lines of the index as they are read: pieces of at most 4095 bytes, each ending at its LF
// or where the piece is full. Every piece counts, empty ones too.
QList<QByteArray> IndexPieces(const QByteArray &bytes);
// A piece without leading and trailing blanks and control characters, as UTF-8 text.
QString IndexLine(const QByteArray &piece);

// One entry of the index (any line but the first).
struct IndexEntry
{
    QString class1; // field 2
    QString class2; // field 3
    QString keyword; // field 4 up to its first "/"
    QStringList exclusions; // between the first and the second "/", up to the first empty item
    QString keyword2; // field 5
    QString picture; // field 6, relative to the library
};
IndexEntry ParseIndexEntry(const QString &line);
// The words of the first line that mark PLUs as done: the "(word)" items of field 4 between
// its first and second "/".
QStringList HeaderWords(const QString &line);
// The file that a picture path of the index names inside the library, letter case ignored
// and "\" read as "/"; empty when there is none, or when the path is absolute or leaves the
// library, also through a symbolic link.
QString LibraryFile(const QString &picLib, const QString &relative);

// A word as the database's LIKE reads it in the pattern "%" word "%": letter case counts, "%"
// stands for any run of characters, "_" for any one character, and "\" takes the character after
// it as it stands (so a word ending in a lone "\" fits only names that end in the rest of the word
// followed by "%").
class NameWord
{
public:
    explicit NameWord(const QString &word);
    bool foundIn(const QString &name) const;
    bool foundIn(std::u32string_view name) const;

    // One pattern character: a code point, or any one character.
    struct Unit
    {
        char32_t c = 0;
        bool any = false;
    };
    // The pieces between the pattern's free "%" signs, in order (at least one).
    const QList<QList<Unit>> &segments() const { return m_segments; }

private:
    QList<QList<Unit>> m_segments;
};

// The auto-match over one folder's PLUs with the pieces of the index (the first non-empty
// line being the header). stop is asked before each piece; lineDone after each entry whose
// picture is there. Every run starts from the reset of all marks. The folder's PLUs are read
// once and matched in memory; a PLU is marked only once its photo is copied (under a work name
// beside it). When the index ends or stop answers true, the photos are put in place and on the
// disk, and then the reset and the new marks, photo names and classes are stored in one
// transaction, so the old marks stand until then. A picture that cannot be copied (a full disk)
// ends the run with nothing changed: old photos and marks stay. Only the photos written and the
// folder are synced to the disk. Work files a killed run left in the photo folder are removed
// when the next run starts. The library's folders are listed once per run. Returns false with
// *error (a text for the user) on a failed copy or database statement.
struct MatchRun
{
    QSqlDatabase db;
    qint64 folderNr = 0;
    QString photoDir; // ending with "/"
    QString picLib; // the library folder
    std::function<bool()> stop;
    std::function<void()> lineDone;
};
[[nodiscard]] bool ResetMatches(QSqlDatabase db, qint64 folderNr, QString *error);
[[nodiscard]] bool AutoMatch(const MatchRun &run, const QList<QByteArray> &pieces, QString *error);

} // namespace smartscale::data
