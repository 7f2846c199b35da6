#pragma once
// The recognition records of one recognition data file (aipluinfo rows of one filenr): the
// import of a recognition text, the look-alike binding, the clearing of bindings, the shelf
// levels and the export. No message boxes here: results are returned for the screens to show.
//
// Every command runs in one transaction. The import undoes a line that fails alone under a
// SAVEPOINT; the other commands roll back as a whole on an error.

#include "smartscale/data/RecognitionText.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <array>
#include <functional>

namespace smartscale::data {

// --- import ---------------------------------------------------------------------------------

struct ImportOptions
{
    // The file's records are deleted first, inside the import's transaction once the text is
    // in hand, and every line is inserted without a look-up: the same PLU number twice gives
    // two rows. When no line is stored the old records stay.
    bool clearFirst = false;
    // A file brought in by a person may be UTF-8 (see looksUtf8); received texts are GBK.
    bool detectUtf8 = false;
    // Called after every line handled with the progress line's text; stored tells whether the
    // line was stored (the screen then lets the window process its messages).
    std::function<void(const QString &status, bool stored)> progress;
    // Asked between runs of lines, every 20 ms while a run is being read, and between the pieces
    // of a person's file while its code is probed: true stops the import and undoes it whole, so
    // the file keeps its old records. (A screen lets its window process messages here.)
    std::function<bool()> stop;
};

struct [[nodiscard]] ImportResult
{
    bool ok = false; // the file was read and no line failed
    bool opened = false;
    int stored = 0; // lines stored and committed
    int failed = 0;
    QString status; // the last progress line
    QString error; // why the file or the transaction failed, else empty
    bool stopped = false; // stop answered true: nothing was stored
};

// Reads the recognition text at path into file fileNr: a line whose PLU number the file holds
// (also from an earlier line) updates those rows, any other is inserted. Committed when at least
// one line was stored, else rolled back. The time grows with the number of lines alone, also
// when one PLU number repeats throughout the text. The text is read as a stream and parsed on a
// thread of its own, a run of lines at a time, so the memory does not grow with the file.
ImportResult ImportRecognitionText(QSqlDatabase db, const QString &path, qint64 fileNr,
                                   const ImportOptions &options = {});

// "AI数据导入成功,已导入n条商品！" and "AI数据导入失败！Err:" lines of the progress label.
QString importedLine(int pluNr, const QString &name, int count);
QString failedLine(int pluNr, const QString &name, const QString &message);

// --- binding --------------------------------------------------------------------------------

inline constexpr int MaxBindMembers = 10;
inline constexpr int ShelfOnLevel = 10;
inline constexpr int ShelfOffLevel = 9;

// For member j of a binding group: the member index whose name goes into slots 2..10, the
// indexes 0..9 other than j in ascending order.
std::array<int, SlotCount - 1> bindingSlots(int j);
// A product's recognition name: its trimmed name followed by "_AI", empty for a blank name.
QString recognitionName(const QString &name1);

struct BindMember
{
    int pluNr = 0;
    QString name1;
};

// Binds 2..10 members to each other (in the order of the list). Only slot 1's name and the
// names and frequencies of slots 2..10 are written, by filenr and PluNr. False with *error on
// a database error (nothing changed) or a group size outside 2..10 (nothing done).
[[nodiscard]] bool BindLookAlikes(QSqlDatabase db, qint64 fileNr, const QList<BindMember> &members,
                                  QSqlError *error = nullptr);
// Empties slots 2..10 (name "" and frequency 0) of the rows with these PLU numbers, or of
// every row of the file.
[[nodiscard]] bool ClearBindings(QSqlDatabase db, qint64 fileNr, const QList<int> &pluNrs,
                                 QSqlError *error = nullptr);
[[nodiscard]] bool ClearAllBindings(QSqlDatabase db, qint64 fileNr, QSqlError *error = nullptr);

// --- shelf ----------------------------------------------------------------------------------

// A slot's frequency after the on-shelf (on) or off-shelf command. Slot 1 (first) is raised to
// 10 or lowered to 9 whatever its name; a look-alike slot with a blank name gets 0.
int shelfFrequency(int frequency, bool firstSlot, bool blankName, bool on);

// Applies the shelf command to the rows with these ids (in this order); progress(pluNr, i, n)
// after each row. Rolled back on an error, and when ids is empty.
[[nodiscard]] bool
SetShelf(QSqlDatabase db, const QList<int> &ids, bool on,
         const std::function<void(int pluNr, int done, int total)> &progress = {},
         QSqlError *error = nullptr);
// "正在处理:" + PluNr + TAB + "(i/n)".
QString shelfLine(int pluNr, int done, int total);

// --- the record dialog ----------------------------------------------------------------------

// Writes the ten recognition names and frequencies of the rows of file fileNr with this PLU
// number, nothing else. False with *error on a database error.
[[nodiscard]] bool UpdateSlotNames(QSqlDatabase db, qint64 fileNr, int pluNr,
                                   const std::array<QString, SlotCount> &names,
                                   const std::array<int, SlotCount> &frequencies,
                                   QSqlError *error = nullptr);

// --- export ---------------------------------------------------------------------------------

// The text of the records, one line each with CR LF, in GBK. Characters GBK lacks become '?'.
QByteArray exportText(const QList<RecognitionRecord> &records);

} // namespace smartscale::data
