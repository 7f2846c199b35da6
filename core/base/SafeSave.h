#pragma once
// Replacing a file the suite rewrites (ini files, .Label files, solutions, small exports): the
// new bytes go to a temporary file beside it, are written out, synced to the disk and checked,
// and only then renamed over the old file. A full disk shows as a failure here; Qt's buffered
// files report it at a flush whose result a commit does not look at.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace safesave {

// Replaces `path` by `bytes`. An existing file keeps its permissions; a new one gets `newPerms`
// when given, else the usual ones for a new file. On failure the old file is untouched, the
// temporary file is gone and *error (when given) says what failed.
[[nodiscard]] bool replaceFile(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                               std::optional<QFileDevice::Permissions> newPerms = std::nullopt);

// The same for a file written in pieces (a large export): each piece goes to the temporary file
// as it comes, commit() syncs it and renames it over `path`. Until the commit the old file is
// untouched; an object dropped without one removes its temporary file.
class FileWriter
{
public:
    explicit FileWriter(const QString &path,
                        std::optional<QFileDevice::Permissions> newPerms = std::nullopt);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Creates the temporary file; false (and *error) when it cannot be made.
    [[nodiscard]] bool open(QString *error = nullptr);
    // Appends bytes; false once a write has failed (commit then reports why).
    [[nodiscard]] bool write(QByteArrayView bytes);
    // Puts the file in place; false (and *error) when anything on the way failed.
    [[nodiscard]] bool commit(QString *error = nullptr);
    // The errno of the first failure (0: none), for a caller that words its own message.
    int errorNumber() const { return m_err; }

private:
    void discard();

    QString m_path;
    std::optional<QFileDevice::Permissions> m_newPerms;
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    int m_err = 0;
};

} // namespace safesave
