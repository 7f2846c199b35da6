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
bool replaceFile(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                 std::optional<QFileDevice::Permissions> newPerms = std::nullopt);

} // namespace safesave
