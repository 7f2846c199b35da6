#pragma once
// The files around a layout: the pictures of its folder, the index of pictures a scale reads
// and the two texts a scale writes when its layout is received.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

namespace layouts::data {

// The names of the plain files of a folder that match one of the masks ("*.jpg"), letter case
// ignored in masks and in the order. Sub-folders never count, whatever their names.
QStringList ListPictures(const QString &folder, const QStringList &masks);

// The picture index: the names one a line, each line ended by CR LF, GBK, no byte-order mark.
QByteArray PicListBytes(const QStringList &names);
// Writes the index as folder/pic.lst, replacing an older one; false when it cannot be written.
[[nodiscard]] bool WritePicList(const QString &folder, const QStringList &names);

// One line of the received group text.
struct ReceivedGroup
{
    int groupNo = 0;
    int position = 0;
    QString name;
};
// One line of the received key text.
struct ReceivedKey
{
    int groupNo = 0;
    int subgroupNo = 0;
    int position = 0;
    int recType = 1;
    int pluNr = 0;
    QString name;
};

// A field that is missing counts as empty (an empty caption, a number 0); a caption longer than
// its column is cut to it at a whole character.
// A group line with its line end; nullopt when the line is skipped (too short, place below 1).
[[nodiscard]] std::optional<ReceivedGroup> LayoutGroupText(const QByteArray &line);
// A key line with its line end; nullopt when the line is too short.
[[nodiscard]] std::optional<ReceivedKey> LayoutKeyText(const QByteArray &line);

// The lines of a received text as the scale's reader takes them: each up to and including its
// LF, a line longer than 511 bytes cut into pieces of 511.
QList<QByteArray> ReceivedLines(const QByteArray &text);

// Replaces the groups and keys of a file with the two received texts: 18 places, the ones the
// group text names in use with its numbers and captions, then the keys as they come. Both
// files are read before anything is deleted, and the whole replacement is one transaction, so
// a missing file keeps the old layout. A line whose statement the database refuses is left out
// alone (under its own savepoint, named in the log) and counted in *failedLines; the other lines
// are stored. False with *error (invalid when a file is missing) when the replacement itself
// fails: then the old layout stays.
[[nodiscard]] bool ParseReceivedLayout(QSqlDatabase db, const QString &groupPath,
                                       const QString &keyPath, qint64 fileNr, QSqlError *error,
                                       int *failedLines = nullptr);

} // namespace layouts::data
